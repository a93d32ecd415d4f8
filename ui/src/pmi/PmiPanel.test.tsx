// @vitest-environment jsdom
// 3D annotations in a document: a label's hostile markup runs nothing, and the
// panel's Add of a datum moves the letter on.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { BackendSession } from "../session/backendSession";
import { setCurrentSession } from "../session/current";
import { initialDocFields, mainState } from "../store/mainStore";
import { LabelDrawing } from "./PmiOverlay";
import { closePmiPanel, PmiPanel } from "./PmiPanel";
import { newDraft } from "./pmiModel";
import { pmiState } from "./pmiStore";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const HOSTILE =
  '<script>window.__pwned=1</script><rect onload="window.__pwned=1" width="1" height="1"/>' +
  '<foreignObject><iframe xmlns="http://www.w3.org/1999/xhtml" src="javascript:window.__pwned=1"></iframe></foreignObject>' +
  '<a href="javascript:window.__pwned=1"><text>go</text></a><image href="javascript:window.__pwned=1"/>';

type Op = Record<string, unknown>;
let root: Root;
let container: HTMLElement;
let ops: Op[];

beforeEach(() => {
  ops = [];
  setCurrentSession({
    client: { request: async () => ({ items: [] }) },
    run: async (op: Op) => {
      ops.push(op);
      return true;
    },
  } as unknown as BackendSession);
  mainState().set({
    ...initialDocFields("doc-1"),
    document: { schema_version: 1, id: "doc-1", name: "Part" },
  });
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  setCurrentSession(null);
  delete (window as { __pwned?: unknown }).__pwned;
});

const settle = () => act(async () => {});

describe("3D labels", () => {
  it("draws a hostile 3D label without running anything", () => {
    act(() =>
      root.render(
        <LabelDrawing
          svg={
            '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 5">' + HOSTILE + "<text>A</text></svg>"
          }
        />,
      ),
    );
    expect((window as { __pwned?: unknown }).__pwned).toBeUndefined();
    const label = container.querySelector("svg")!;
    expect(label.getAttribute("viewBox")).toBe("0 0 10 5");
    expect(label.querySelector("script, foreignObject, iframe, image, a")).toBeNull();
    expect(label.querySelector("[onload]")).toBeNull();
    expect(label.textContent).toContain("A");
  });
});

describe("the 3D annotation panel", () => {
  it("adds datum A with pmi.add and moves the letter on to B", async () => {
    mainState().set({ workspace: "Solid" });
    pmiState().set({
      panel: true,
      draft: { ...newDraft([], null), targets: [{ feature_id: "f1", role: "face[2]", kind: "face" }] },
    });
    act(() => root.render(<PmiPanel />));
    const add = [...container.ownerDocument.querySelectorAll("button")].find((b) => b.textContent === "Add")!;
    expect(add.disabled).toBe(false);
    act(() => add.click());
    await settle();
    expect(ops).toEqual([
      {
        op: "pmi.add",
        item: {
          id: expect.stringMatching(/^pmi-/),
          kind: "datum",
          letter: "A",
          targets: [{ ref: { feature_id: "f1", role: "face[2]", kind: "face" } }],
        },
      },
    ]);
    expect(pmiState().draft?.letter).toBe("B");
    expect(pmiState().draft?.targets).toEqual([]);
    act(() => closePmiPanel());
  });
});
