// The Drawing workspace joins the page: its overlay over the viewport's region,
// the ribbon's tools and choices, Escape and Delete on the sheet, the test
// hook's store, and the renders that follow the document.
import { useAssistantStore } from "../assistant/assistantStore";
import { fillRibbonPanel } from "../ribbon/panelSlots";
import { registerTools, type WorkspaceTool } from "../ribbon/toolRecords";
import { commandsChanged, registerCommands } from "../registry/commands";
import { hasDocument } from "../session";
import { mainState, shownDocument, useMainStore } from "../store";
import { SHEET_TOOLS, type SheetTool } from "./sheetTools";
import { joinSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { drawingState, useDrawingStore } from "./drawingStore";
import { chosenDrawing, keepChoice, partsListOn } from "./drawingChoice";
import { initialViewBox } from "./sheetGeometry";
import { chunk, fromChunk, lazyAction, lazyComponent, lazyOverlay } from "../ui/lazy";
import { watchFields } from "../base/watchFields";

// What the sheet does (renders, operations, exports) loads with the first render or tool.
const sheet = chunk("the Drawing workspace's actions", () => import("./sheetActions"));
const renderSheet = lazyAction(sheet, (m) => m.renderSheet);
const deleteSelected = lazyAction(sheet, (m) => m.deleteSelected);
const togglePartsList = lazyAction(sheet, (m) => m.togglePartsList);
const addRevision = lazyAction(sheet, (m) => m.addRevision);
const exportDrawing = lazyAction(sheet, (m) => m.exportDrawing);
/** No preview waits before the sheet's code has loaded. */
const cancelPreview = () => sheet.current()?.cancelPreview();

// The sheet editor and the ribbon's choices: a chunk loaded when the workspace is first shown.
const drawn = chunk("the Drawing workspace", () => import("./DrawingWorkspace"));
const DrawingWorkspace = lazyOverlay(
  fromChunk(drawn, (m) => m.DrawingWorkspace),
  () => useMainStore((s) => s.workspace === "Drawing" && s.docId !== null),
  { card: false },
);
const OrientationChoice = lazyComponent(fromChunk(drawn, (m) => m.OrientationChoice));
const DimensionTypeChoice = lazyComponent(fromChunk(drawn, (m) => m.DimensionTypeChoice));

const inDrawing = () => mainState().workspace === "Drawing" && mainState().docId !== null;

function chooseTool(tool: SheetTool): void {
  if (!inDrawing()) mainState().setWorkspace("Drawing");
  cancelPreview();
  drawingState().chooseTool(tool);
}

/** Without a drawing in the document only New Drawing and the annotation tools that need no view can be pressed. */
const hasDrawing = () => hasDocument() && (shownDocument(mainState())?.drawings?.length ?? 0) > 0;

/** Tools that place a view: they need a drawing to place it on. */
const VIEW_TOOLS: readonly SheetTool[] = ["base", "projected", "section", "detail", "flat"];

function drawingTools(): WorkspaceTool[] {
  const tool = (
    id: string,
    texts: { label: string; hint: string; icon?: string },
    run: () => unknown,
    enabled: () => boolean = hasDocument,
  ): WorkspaceTool => ({ id, ...texts, enabled, run });
  const exportTool = (format: "pdf" | "dxf" | "svg") =>
    tool(
      "export_" + format,
      { label: format.toUpperCase(), hint: "Export the drawing as " + format.toUpperCase() },
      () => exportDrawing(format),
      hasDrawing,
    );
  return [
    tool("new_drawing", { label: "New Drawing", hint: "New drawing of this model" }, () => {
      if (!inDrawing()) mainState().setWorkspace("Drawing");
      drawingState().set({ sheetDialog: "new" });
    }),
    tool(
      "sheet",
      { label: "Sheet", hint: "Sheet, scale, projection method, title block" },
      () => chosenDrawing() && drawingState().set({ sheetDialog: "edit" }),
      hasDrawing,
    ),
    ...(Object.entries(SHEET_TOOLS) as [SheetTool, { label: string; hint: string; icon?: string }][]).map(
      ([name, texts]) =>
        tool(name, texts, () => chooseTool(name), VIEW_TOOLS.includes(name) ? hasDrawing : hasDocument),
    ),
    {
      ...tool(
        "parts_list",
        { label: "Parts List", hint: "Parts list (bill of materials) above the title block" },
        () => togglePartsList(),
        hasDrawing,
      ),
      selected: partsListOn,
    },
    tool(
      "revision",
      {
        label: "Revision",
        hint: "Add a revision (a row of the revision table; the title block shows the latest)",
      },
      () => addRevision(),
    ),
    exportTool("pdf"),
    exportTool("dxf"),
    exportTool("svg"),
  ];
}

function keyCommands() {
  const free = () => inDrawing() && drawingState().sheetDialog === null;
  return [
    {
      id: "drawing.cancel",
      label: "Cancel",
      keys: [{ chord: "Escape", tier: "document" as const }],
      enabled: () => {
        const s = drawingState();
        return free() && (s.tool !== "select" || s.noteDraft !== null || s.selection !== null);
      },
      run: () => {
        const s = drawingState();
        cancelPreview();
        if (s.noteDraft) s.set({ noteDraft: null });
        else if (s.tool !== "select") s.cancelTool();
        else s.set({ selection: null });
      },
    },
    {
      id: "drawing.deleteSelected",
      label: "Delete",
      keys: [
        { chord: "Delete", tier: "document" as const },
        { chord: "Backspace", tier: "document" as const },
      ],
      enabled: () => free() && drawingState().selection !== null,
      run: () => deleteSelected(),
    },
  ];
}

let installed = false;

export function installDrawing(): () => void {
  if (installed) return () => {};
  installed = true;
  registerCommands(keyCommands());
  extendTestHook({ drawingStore: useDrawingStore });
  const rerender = () => {
    keepChoice();
    if (inDrawing()) void renderSheet();
  };
  const stops = [
    joinSlot("viewportOverlays", DrawingWorkspace),
    fillRibbonPanel("Drawing", "Views", OrientationChoice),
    fillRibbonPanel("Drawing", "Annotate", DimensionTypeChoice),
    registerTools("Drawing", drawingTools()),
    watchFields(useMainStore, ["docId", "document", "branchDocument", "revision", "workspace"], (s, was) => {
      if (s.docId !== was.docId) {
        cancelPreview();
        drawingState().reset();
      }
      if (s.document !== was.document || s.branchDocument !== was.branchDocument) commandsChanged();
      if (
        s.docId !== was.docId ||
        s.document !== was.document ||
        s.branchDocument !== was.branchDocument ||
        s.revision !== was.revision ||
        (s.workspace !== was.workspace && s.workspace === "Drawing")
      )
        rerender();
      if (s.workspace !== was.workspace && was.workspace === "Drawing") {
        cancelPreview();
        drawingState().cancelTool();
      }
    }),
    watchFields(useDrawingStore, ["previewOps", "drawingId", (s) => s.layout?.sheet], (s, was) => {
      // A preview that goes (a new tool, an add, nothing under the pointer) leaves the sheet as it is.
      if (s.previewOps === null && was.previewOps !== null && s.drawingId === was.drawingId && inDrawing())
        void renderSheet();
      if (s.drawingId !== was.drawingId) {
        commandsChanged();
        if (inDrawing()) void renderSheet();
      }
      // A new sheet size shows whole again.
      const size = s.layout?.sheet;
      const before = was.layout?.sheet;
      if (size && (size.width !== before?.width || size.height !== before?.height))
        drawingState().set({ viewBox: initialViewBox(size) });
    }),
    // A viewed branch keeps its own drawing choice: the one chosen before comes back when the view goes.
    (() => {
      let remembered: string | null = null;
      return watchFields(
        useAssistantStore,
        [(s) => s.branchView?.branch ?? null, (s) => s.branchView?.revision],
        (s, was) => {
          const now = s.branchView?.branch ?? null;
          const before = was.branchView?.branch ?? null;
          if (now !== null && before === null) remembered = drawingState().drawingId;
          if (now === null && before !== null && remembered !== null) {
            drawingState().set({ drawingId: remembered });
            remembered = null;
          }
          rerender();
        },
      );
    })(),
  ];
  return () => {
    installed = false;
    stops.forEach((stop) => stop());
  };
}
