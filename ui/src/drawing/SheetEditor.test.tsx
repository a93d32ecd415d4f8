// @vitest-environment jsdom
// The sheet editor in a document: drags below the threshold send nothing, a
// wheel step zooms about the pointer, and hostile markup in a sheet runs
// nothing while picks still work.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { type BackendSession, setCurrentSession } from "../session";
import { initialDocFields, mainState } from "../store";
import type { Op } from "./drawingModel";
import { drawingState, initialDrawingState } from "./drawingStore";
import { SheetEditor } from "./SheetEditor";
import { readLayout } from "./sheetGeometry";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// The image comes last: in HTML it ends the SVG, and what follows would be dropped unread.
const HOSTILE =
  "<script>window.__pwned=1</script>" +
  '<foreignObject><iframe xmlns="http://www.w3.org/1999/xhtml" src="javascript:window.__pwned=1"></iframe></foreignObject>' +
  '<a href="javascript:window.__pwned=1"><text>go</text></a>' +
  '<use href="https://evil.example/x.svg#a"/><use href="#local"/>' +
  '<rect onload="window.__pwned=1" style="fill:url(javascript:1)" width="1" height="1"/>' +
  '<img src="x" onerror="window.__pwned=1"/>';

const SHEET =
  '<svg xmlns="http://www.w3.org/2000/svg" onload="window.__pwned=1">' +
  '<g data-id="d-base" class="view"><path class="pick" data-ref="f1/edge[1]" data-kind="edge" data-occ="o1" d="M90 200 L120 200" stroke="black"/></g>' +
  '<g data-id="d-base#marker"><text>A</text></g>' +
  HOSTILE +
  "</svg>";

const LAYOUT = readLayout({
  sheet: { width: 420, height: 297 },
  views: [{ id: "d-base", box: [60, 50, 140, 110], position: [100, 80], scale: 0.5, center: [0, 0] }],
  svg: SHEET,
});

let root: Root;
let container: HTMLElement;
let ops: Op[];
const requests: [string, unknown][] = [];

function session() {
  ops = [];
  requests.length = 0;
  setCurrentSession({
    client: {
      request: async (method: string, params: unknown) => {
        requests.push([method, params]);
        return method === "pmi.layout" ? { items: [] } : LAYOUT;
      },
    },
    run: async (op: Op) => {
      ops.push(op);
      return true;
    },
  } as unknown as BackendSession);
}

beforeEach(() => {
  session();
  // One pixel is one millimetre of the sheet: the view box [-6, -6, 432, 309] fills the element.
  Element.prototype.getBoundingClientRect = function () {
    return { left: 0, top: 0, width: 432, height: 309, right: 432, bottom: 309, x: 0, y: 0, toJSON() {} };
  };
  mainState().set({
    ...initialDocFields("doc-1"),
    workspace: "Drawing",
    document: {
      schema_version: 1,
      id: "doc-1",
      name: "Bracket",
      drawings: [{ id: "d", name: "D", views: [{ id: "d-base", kind: "base" }], annotations: [] }],
    } as never,
  });
  drawingState().set({ ...initialDrawingState(), drawingId: "d", layout: LAYOUT, svg: LAYOUT.svg });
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

/** The client point of a paper point (y up). */
const client = (x: number, y: number) => ({ clientX: x + 6, clientY: 297 - y + 6 });

function pointer(target: Element, type: string, at: { clientX: number; clientY: number }, extra = {}) {
  act(() => {
    target.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0, ...at, ...extra }));
  });
}

const settle = () => act(async () => {});

describe("the sheet editor", () => {
  it.each([
    ["0.4 mm", [0.4, 0], []],
    ["10 mm right and 3.333 down", [10, -3.333], [[110, 76.67]]],
  ])("a view dragged %s sends %j", async (_, moved, positions) => {
    act(() => root.render(<SheetEditor />));
    const sheet = container.querySelector("svg.drawing-sheet")!;
    pointer(sheet, "pointerdown", client(100, 80));
    expect(drawingState().selection).toEqual({ kind: "view", id: "d-base" });
    pointer(sheet, "pointermove", client(100 + moved[0], 80 + moved[1]));
    pointer(sheet, "pointerup", client(100 + moved[0], 80 + moved[1]));
    await settle();
    expect(ops.map((o) => (o.set as { position: unknown }).position)).toEqual(positions);
  });

  it("a click near a view's top edge takes the view", () => {
    act(() => root.render(<SheetEditor />));
    pointer(container.querySelector("svg.drawing-sheet")!, "pointerdown", client(100, 112));
    expect(drawingState().selection).toEqual({ kind: "view", id: "d-base" });
  });

  it("a wheel step scales the view box by 1.15 about the pointer", () => {
    act(() => root.render(<SheetEditor />));
    const sheet = container.querySelector("svg.drawing-sheet")!;
    act(() => {
      sheet.dispatchEvent(new WheelEvent("wheel", { bubbles: true, deltaY: 100, clientX: 106, clientY: 56 }));
    });
    const [x, y, w, h] = drawingState().viewBox;
    expect([x, y, w, h].map((v) => Math.round(v * 1000) / 1000)).toEqual([-21.9, -14.4, 496.8, 355.35]);
  });

  it("inserts a hostile sheet without running anything, and its picks still work", async () => {
    act(() => root.render(<SheetEditor />));
    await settle();
    const content = container.querySelector("svg.drawing-sheet g")!;
    expect((window as { __pwned?: unknown }).__pwned).toBeUndefined();
    expect(content.querySelector("script, foreignObject, iframe, img, a")).toBeNull();
    const attributes = [...content.querySelectorAll("*")].flatMap((e) =>
      [...e.attributes].map((a) => a.name + "=" + a.value),
    );
    expect(attributes.filter((a) => /^on|^style|javascript|evil/.test(a))).toEqual([]);
    expect([...content.querySelectorAll("use")].map((u) => u.getAttribute("href"))).toEqual([null, "#local"]);
    drawingState().chooseTool("dimension");
    const edge = content.querySelector('[data-ref="f1/edge[1]"]')!;
    pointer(edge, "pointerdown", client(100, 97));
    expect(drawingState().picks).toEqual([
      { view: "d-base", name: "f1/edge[1]", kind: "edge", occurrence: "o1" },
    ]);
    expect(edge.classList.contains("drawing-highlight")).toBe(true);
  });
});
