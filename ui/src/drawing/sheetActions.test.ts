// The sheet's actions against a scripted session: the operations a tool sends,
// dimensions whose type the backend confirms, the preview after 150 ms, only
// the newest render kept, and exports saved under a safe name.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type BackendSession, setCurrentSession } from "../session";
import { initialDocFields, mainState } from "../store";
import type { Drawing, Op } from "./drawingModel";
import { drawingState, initialDrawingState, type SheetPick } from "./drawingStore";
import {
  addRevision,
  createDrawing,
  dropView,
  exportDrawing,
  renderSheet,
  schedulePreview,
  sheetClick,
} from "./sheetActions";
import { newSheetForm } from "./drawingModel";

const saved = vi.hoisted(() => [] as unknown[][]);
vi.mock("../files/exchange", () => ({
  FILTERS: {
    pdf: { name: "PDF", extensions: ["pdf"] },
    dxf: { name: "DXF", extensions: ["dxf"] },
    svg: { name: "SVG", extensions: ["svg"] },
  },
  saveFile: async (...args: unknown[]) => {
    saved.push(args);
    return "/home/u/" + String(args[0]);
  },
}));

type Answer = (method: string, params: Record<string, unknown>) => Promise<unknown>;

/** A session whose renders answer from the script and whose operations are recorded and accepted. */
function scripted(answer: Answer) {
  const requests: [string, Record<string, unknown>][] = [];
  const ops: Op[] = [];
  const session = {
    client: {
      request: (method: string, params: Record<string, unknown>) => {
        requests.push([method, params]);
        return answer(method, params);
      },
    },
    run: async (op: Op) => {
      ops.push(op);
      return true;
    },
  };
  setCurrentSession(session as unknown as BackendSession);
  return { requests, ops };
}

/** Two views: the base at (100, 80) drawn at half scale, and a projected one to its right. */
const LAYOUT = {
  sheet: { width: 420, height: 297 },
  views: [
    { id: "d-base", box: [60, 50, 140, 110], position: [100, 80], scale: 0.5, center: [0, 0] },
    { id: "d-right", box: [180, 50, 240, 110], position: [210, 80], scale: 0.5, center: [0, 0] },
  ],
  annotations: [],
  svg: '<svg xmlns="http://www.w3.org/2000/svg"><g data-id="d-base"><path data-ref="f1/edge[1]" data-kind="edge" class="pick" d="M0 0"/></g><g data-id="d-base#marker"/></svg>',
};

const DRAWING: Drawing = {
  id: "d",
  name: "D",
  views: [
    { id: "d-base", kind: "base" },
    { id: "d-right", kind: "projected" },
  ],
  annotations: [],
};

const pick = (name: string, kind: "edge" | "face" = "edge"): SheetPick => ({ view: "d-base", name, kind });
const at = (paper: [number, number], p: SheetPick | null = null) => ({ paper, pick: p, group: null });

beforeEach(async () => {
  saved.length = 0;
  mainState().set({
    ...initialDocFields("doc-1"),
    document: { schema_version: 1, id: "doc-1", name: "Bracket", drawings: [DRAWING] } as never,
    revision: 4,
    toasts: [],
  });
  drawingState().set({ ...initialDrawingState(), drawingId: "d" });
  scripted(async () => LAYOUT);
  await renderSheet();
});

afterEach(() => {
  vi.useRealTimers();
  setCurrentSession(null);
});

const toasts = () => mainState().toasts.map((t) => [t.kind, t.text]);

describe("tools", () => {
  it("places a detail in view coordinates rounded to 0.01, then returns to select", async () => {
    const { ops } = scripted(async () => LAYOUT);
    drawingState().chooseTool("detail");
    await sheetClick(at([110.004, 90.001]));
    expect(drawingState().points[0].map((v) => Math.round(v * 1000) / 1000)).toEqual([20.008, 20.002]);
    await sheetClick(at([111, 90]));
    expect(ops).toHaveLength(1);
    expect(ops[0]).toMatchObject({
      op: "drawing.add_view",
      drawing_id: "d",
      view: { kind: "detail", parent: "d-base", center: [20.01, 20], radius: 1.99, scale: "2:1" },
    });
    expect(drawingState().tool).toBe("select");
  });

  it("places a projected view on the side of the click, the parent staying chosen", async () => {
    const { ops } = scripted(async () => LAYOUT);
    drawingState().chooseTool("projected");
    await sheetClick(at([100, 80]));
    expect(drawingState().parentView).toBe("d-base");
    await sheetClick(at([170.123, 20]));
    await sheetClick(at([100, 200]));
    expect(ops.map((o) => (o.view as Record<string, unknown>).direction)).toEqual(["below_right", "above"]);
    expect((ops[0].view as Record<string, unknown>).position).toEqual([170.12, 20]);
    expect(drawingState().tool).toBe("projected");
  });

  it.each([
    ["linear error, angular ok", ["error", "ok"], "angular", []],
    [
      "none ok",
      ["error", "error", "dangling"],
      null,
      [["error", "No dimension fits these elements in this view"]],
    ],
  ])("Auto with two picks: %s", async (_, statuses, added, shown) => {
    const tried: string[] = [];
    const { ops } = scripted(async (_method, params) => {
      const preview = (params.preview as Op[] | undefined)?.[0];
      if (params.format !== "json" || !preview) return LAYOUT;
      const type = String((preview.item as Record<string, unknown>).type);
      tried.push(type);
      return { ...LAYOUT, annotations: [{ id: "preview", status: statuses[tried.length - 1] }] };
    });
    drawingState().chooseTool("dimension");
    await sheetClick(at([90, 70], pick("f1/edge[1]")));
    expect(ops).toEqual([]);
    await sheetClick(at([95, 70], pick("f1/edge[2]")));
    expect(tried).toEqual(["linear", "angular", "aligned"].slice(0, statuses.length));
    expect(ops.map((o) => (o.item as Record<string, unknown>).type)).toEqual(added ? [added] : []);
    if (added)
      expect(ops[0].item).toMatchObject({
        kind: "dimension",
        view: "d-base",
        a: { ref: { feature_id: "f1", role: "edge[1]", kind: "edge" } },
        b: { ref: { feature_id: "f1", role: "edge[2]", kind: "edge" } },
      });
    expect(toasts()).toEqual(shown);
    expect(drawingState().picks).toEqual([]);
  });

  it("gives the datum option the next free letter after a datum", async () => {
    scripted(async () => LAYOUT);
    drawingState().chooseTool("datum");
    await sheetClick(at([90, 70], pick("f1/face[3]", "face")));
    expect(drawingState().symbol.letter).toBe("B");
  });
});

describe("renders", () => {
  it("keeps the newer of two renders answered out of order", async () => {
    const answers: ((layout: unknown) => void)[] = [];
    scripted(() => new Promise((resolve) => answers.push(resolve)));
    const first = renderSheet();
    const second = renderSheet();
    answers[1]({ ...LAYOUT, svg: "<svg/>", sheet: { width: 297, height: 210 } });
    answers[0](LAYOUT);
    await Promise.all([first, second]);
    expect(drawingState().layout?.sheet).toEqual({ width: 297, height: 210 });
  });

  it("renders the preview 150 ms after the last move, and clears it when nothing would be added", async () => {
    vi.useFakeTimers();
    const { requests } = scripted(async () => LAYOUT);
    drawingState().chooseTool("base");
    schedulePreview(at([10, 10]));
    schedulePreview(at([20.004, 30]));
    await vi.advanceTimersByTimeAsync(149);
    expect(requests).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(requests).toHaveLength(1);
    expect(requests[0][1]).toMatchObject({
      format: "svg",
      text: true,
      interactive: true,
      preview: [{ op: "drawing.add_view", view: { id: "preview", kind: "base", position: [20, 30] } }],
    });
    schedulePreview(null);
    await vi.advanceTimersByTimeAsync(500);
    expect(drawingState().previewOps).toBeNull();
    expect(requests).toHaveLength(1);
  });
});

describe("moves, revisions, creation and exports", () => {
  it.each([
    [[0.3, 0.25], []],
    [
      [10.004, -3.333],
      [{ op: "drawing.edit_view", drawing_id: "d", view_id: "d-base", set: { position: [110, 76.67] } }],
    ],
  ])("a view dragged by %j sends %j", async (moved, sent) => {
    const { ops } = scripted(async () => LAYOUT);
    await dropView("d-base", moved as [number, number]);
    expect(ops).toEqual(sent);
  });

  it("adds the first revision and selects the table", async () => {
    const { ops } = scripted(async () => LAYOUT);
    await addRevision(new Date(Date.UTC(2026, 11, 15, 1)));
    expect(ops[0].item).toMatchObject({ kind: "revision_table", rows: [{ rev: "A", date: "2026-12-15" }] });
    expect(drawingState().selection).toEqual({ kind: "annotation", id: (ops[0].item as { id: string }).id });
  });

  it("creates a drawing through the session's operations and chooses it", async () => {
    const { ops } = scripted(async () => LAYOUT);
    const zero = () => 0.7;
    expect(await createDrawing(newSheetForm("Bracket"), zero)).toBe(true);
    expect(ops.map((o) => o.op)).toEqual(["drawing.create", ...Array(4).fill("drawing.add_view")]);
    expect(ops[0].drawing_id).toBe("dwg-bbbbbbbb");
    expect(drawingState().drawingId).toBe("dwg-bbbbbbbb");
  });

  it.each([
    [{ filename: "D1.pdf", mime: "application/pdf" }, "D1.pdf", "application/pdf"],
    [{ filename: "../x.pdf" }, "x.pdf", "application/octet-stream"],
  ])("saves the export %j as %s", async (answer, name, mime) => {
    const { requests } = scripted(async () => ({ ...answer, data: btoa("%PDF") }));
    await exportDrawing("pdf");
    expect(requests[0]).toEqual([
      "drawing.render",
      { doc_id: "doc-1", drawing_id: "d", format: "pdf", width: 3000 },
    ]);
    const [savedName, bytes, savedMime, filters] = saved[0];
    expect([savedName, new TextDecoder().decode(bytes as Uint8Array), savedMime, filters]).toEqual([
      name,
      "%PDF",
      mime,
      [{ name: "PDF", extensions: ["pdf"] }],
    ]);
    expect(toasts()).toEqual([["info", "Exported /home/u/" + name]]);
  });

  it("shows a failed export", async () => {
    scripted(async () => {
      throw new Error("no views");
    });
    await exportDrawing("dxf");
    expect(saved).toEqual([]);
    expect(toasts()).toEqual([["error", "Export failed: no views"]]);
  });
});
