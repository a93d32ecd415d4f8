// The sheet tools of the Drawing workspace's ribbon with their texts: the ribbon
// shows the label and hint, and the hint bar the hint while one is chosen.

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
