// @vitest-environment jsdom
// 3D annotations in a document: a label's hostile markup runs nothing, and the
// panel's Add of a datum moves the letter on, and the labels over the viewport
// take their size, status and selection.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { type BackendSession, setCurrentSession } from "../session";
import { initialDocFields, mainState } from "../store";
import { registryState } from "../selection";
import { type ViewportController, setCurrentViewport } from "../viewport";
import { installPmi } from "./install";
import { LabelDrawing, PmiOverlay } from "./PmiOverlay";
import { closePmiPanel, PmiPanel } from "./PmiPanel";
import { newDraft, readLayoutItems } from "./pmiModel";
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

describe("the labels over the viewport", () => {
  const item = (id: string, status: string) => ({
    id,
    kind: "geometric_tolerance",
    status,
    anchor: [0, 0, 0],
    at: [10, 0, 0],
    svg: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 5"><text>0.05</text></svg>',
    width: 10,
    height: 5,
    text: "⏥ 0.05",
    message: status === "ok" ? "" : "face lost",
    warnings: [],
    highlight: [{ body: "f1/body[0]", kind: "face", name: "f1/face[2]" }],
  });

  it("draws each label at its size with its status, and a click selects it and highlights its faces", () => {
    let frame: (() => void) | null = null;
    setCurrentViewport({
      screenProjector: () => ({ project: (p: number[]) => ({ x: 100 + p[0] * 10, y: 50 }) }),
      onRender: (listener: () => void) => {
        frame = listener;
        return () => (frame = null);
      },
    } as unknown as ViewportController);
    const stop = installPmi();
    try {
      mainState().set({ workspace: "Solid" });
      pmiState().set({
        show: true,
        items: readLayoutItems({ items: [item("p1", "ok"), item("p2", "dangling")] }),
      });
      act(() => root.render(<PmiOverlay />));
      const labels = [...container.querySelectorAll<HTMLElement>(".pmi-label")];
      expect(labels.map((l) => [l.className, l.style.width, l.style.height, l.style.left])).toEqual([
        ["pmi-label ok", "32px", "16px", "200px"],
        ["pmi-label dangling", "32px", "16px", "200px"],
      ]);
      expect(labels[1].getAttribute("aria-label")).toBe("geometric tolerance ⏥ 0.05");
      expect(labels[1].title).toBe("⏥ 0.05\nface lost");
      expect(frame).not.toBeNull();
      act(() => labels[0].click());
      expect(pmiState().selected).toBe("p1");
      expect(registryState().extra.pmi).toEqual([
        { refs: [{ bodyId: "f1/body[0]", kind: "face", name: "f1/face[2]" }], style: "highlight" },
      ]);
      act(() => mainState().set({ workspace: "Drawing" }));
      expect(container.querySelector(".pmi-label")).toBeNull();
    } finally {
      stop();
      setCurrentViewport(null);
      pmiState().set({ items: [], selected: null });
    }
  });
});
