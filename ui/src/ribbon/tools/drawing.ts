// The Drawing workspace's tools; the drawing part of the page performs them.
// Without a drawing in the document only New Drawing and the annotation tools
// that need no view can be pressed.
import { hasDocument } from "../../session/commandContext";
import { mainState, shownDocument } from "../../store/mainStore";
import { toolCommandId } from "../toolMap";
import { tool, type ToolCommand, type ToolSpec } from "./tool";

export const drawingToolId = (name: string) => toolCommandId("Drawing", name);

const hasDrawing = () => hasDocument() && (shownDocument(mainState())?.drawings?.length ?? 0) > 0;

/** The sheet tools a person uses on the sheet editor, with the hint the hint bar shows while one is chosen. */
export const SHEET_TOOLS = {
  base: { label: "Base View", hint: "Place a view of the model (orientation below)" },
  projected: { label: "Projected", hint: "Click a view, then where the projected view goes" },
  section: { label: "Section", hint: "Click a view, then the two ends of the cut line" },
  detail: { label: "Detail", hint: "Click a view at the centre, then at the radius" },
  flat: {
    icon: "flat_pattern",
    label: "Flat Pattern",
    hint: "Place the flat pattern of a sheet-metal body (body on the left): bend lines, bend table, size",
  },
  dimension: {
    label: "Dimension",
    hint: "Pick one or two edges / faces in a view (click the paper to finish)",
  },
  centerline: { label: "Centerline", hint: "Pick a cylinder side-on or two parallel edges" },
  note: { label: "Note", hint: "Click where the text goes" },
  balloon: { label: "Balloon", hint: "Pick a part in a view" },
  fcf: {
    label: "Tolerance",
    hint: "Feature control frame: pick a face / edge in a view, or a size dimension for its axis (options on the left)",
  },
  datum: {
    label: "Datum",
    hint: "Datum feature symbol: pick the datum face / edge, or a size dimension for its axis",
  },
  surface: { label: "Surface", hint: "Surface texture symbol (ISO 1302): pick the surface" },
  weld: { label: "Weld", hint: "Welding symbol (ISO 2553 / AWS A2.4): pick the joint" },
  ordinate: {
    label: "Ordinate",
    hint: "Ordinate dimensions: pick the origin, then the elements; click the paper to place",
  },
  hole_table: {
    label: "Hole Table",
    hint: "Hole table: pick the origin (a circle / vertex / edge-on face) in a view with holes seen end-on",
  },
} as const;

export type SheetTool = keyof typeof SHEET_TOOLS;

/** Tools that place a view: they need a drawing to place it on. */
const VIEW_TOOLS: readonly SheetTool[] = ["base", "projected", "section", "detail", "flat"];

const drawing = (name: string, spec: ToolSpec, enabled?: () => boolean): ToolCommand => {
  const record = tool(drawingToolId(name), spec);
  return enabled ? { ...record, enabled } : record;
};

const exportTool = (format: string) =>
  drawing(
    "export_" + format,
    { label: format.toUpperCase(), hint: "Export the drawing as " + format.toUpperCase() },
    hasDrawing,
  );

export const DRAWING_TOOL_COMMANDS: ToolCommand[] = [
  drawing("new_drawing", { label: "New Drawing", hint: "New drawing of this model" }),
  drawing("sheet", { label: "Sheet", hint: "Sheet, scale, projection method, title block" }, hasDrawing),
  ...(Object.entries(SHEET_TOOLS) as [SheetTool, { label: string; hint: string; icon?: string }][]).map(
    ([name, spec]) => drawing(name, spec, VIEW_TOOLS.includes(name) ? hasDrawing : undefined),
  ),
  drawing(
    "parts_list",
    { label: "Parts List", hint: "Parts list (bill of materials) above the title block", toggle: true },
    hasDrawing,
  ),
  drawing("revision", {
    label: "Revision",
    hint: "Add a revision (a row of the revision table; the title block shows the latest)",
  }),
  exportTool("pdf"),
  exportTool("dxf"),
  exportTool("svg"),
];
