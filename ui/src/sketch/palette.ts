// The sketch palette's names: the creation, modify and constraint tools with their labels and
// glyphs. The ribbon's records, the keyboard and the editor's modes read them before the
// sketcher itself has loaded, so they stand apart from the tools' code.

/** Each creation tool's id and its full label, in the palette's order. */
export const CREATION_TOOL_LABELS = {
  line: "Line",
  rect2: "2-Point Rectangle",
  rect3: "3-Point Rectangle",
  rectc: "Center Rectangle",
  circle: "Center Diameter Circle",
  circle2: "2-Point Circle",
  circle3: "3-Point Circle",
  arc3: "3-Point Arc",
  arcc: "Center Point Arc",
  arct: "Tangent Arc",
  polygon: "Polygon",
  slot: "Center to Center Slot",
  spline: "Fit Point Spline",
  cpspline: "Control Point Spline",
  ellipse: "Ellipse",
  ellarc: "Elliptical Arc",
  conic: "Conic Curve",
  point: "Point",
} as const satisfies Record<string, string>;

export function isCreationTool(id: string): boolean {
  return Object.hasOwn(CREATION_TOOL_LABELS, id);
}

export type ModifyToolId =
  | "trim"
  | "extend"
  | "break"
  | "offset"
  | "mirror"
  | "fillet"
  | "chamfer"
  | "transform"
  | "pattern"
  | "include"
  | "text";

export const MODIFY_TOOLS: Readonly<Record<ModifyToolId, { label: string; prompt: string }>> = {
  trim: { label: "Trim", prompt: "Click the part of a curve to remove" },
  extend: { label: "Extend", prompt: "Click near the end of a line or arc to extend" },
  break: { label: "Break", prompt: "Click a curve where to break it (Shift: at all intersections)" },
  offset: { label: "Offset", prompt: "Pick a curve (its connected chain is offset) or pre-select curves" },
  mirror: { label: "Mirror", prompt: "Select the objects, then the mirror line" },
  fillet: { label: "Sketch Fillet", prompt: "Pick a corner point or two curves" },
  chamfer: { label: "Sketch Chamfer", prompt: "Pick a corner point or two curves" },
  transform: { label: "Move/Copy", prompt: "Select geometry, then drag in the view or type values" },
  pattern: {
    label: "Sketch Pattern",
    prompt: "Select the objects to pattern, set count and spacing (circular: click the centre)",
  },
  include: { label: "Include", prompt: "Pick a source sketch and its geometry" },
  text: { label: "Text", prompt: "Click to place the text (Shift+click a curve: text on the curve)" },
};

export function isModifyTool(id: string): id is ModifyToolId {
  return Object.hasOwn(MODIFY_TOOLS, id);
}

/** Each constraint type's label and the glyph drawn for it. */
export const CONSTRAINT_GLYPHS: Readonly<Record<string, { label: string; glyph: string }>> = {
  coincident: { label: "Coincident", glyph: "●" },
  horizontal: { label: "Horizontal", glyph: "H" },
  vertical: { label: "Vertical", glyph: "V" },
  parallel: { label: "Parallel", glyph: "∥" },
  perpendicular: { label: "Perpendicular", glyph: "⊥" },
  tangent: { label: "Tangent", glyph: "T" },
  curvature: { label: "Curvature (G2)", glyph: "G2" },
  smooth: { label: "Smooth (C1)", glyph: "C1" },
  equal_curvature: { label: "Equal Curvature", glyph: "κ=" },
  equal: { label: "Equal", glyph: "=" },
  concentric: { label: "Concentric", glyph: "◎" },
  midpoint: { label: "Midpoint", glyph: "M" },
  collinear: { label: "Collinear", glyph: "⋯" },
  symmetric: { label: "Symmetric", glyph: "⇹" },
  fix: { label: "Fix", glyph: "F" },
  point_on_curve: { label: "Point on Curve", glyph: "◦" },
};

export const glyphOf = (type: string) => CONSTRAINT_GLYPHS[type]?.glyph ?? "?";
export const constraintLabel = (type: string) => CONSTRAINT_GLYPHS[type]?.label ?? type.replace(/_/g, " ");

export type ConstraintType =
  | "coincident"
  | "horizontal"
  | "vertical"
  | "parallel"
  | "perpendicular"
  | "tangent"
  | "curvature"
  | "smooth"
  | "equal_curvature"
  | "equal"
  | "concentric"
  | "midpoint"
  | "collinear"
  | "symmetric"
  | "fix"
  | "point_on_curve";

/** The constraint palette in its order; labels and glyphs come from the overlay's glyph table. */
export const CONSTRAINT_PALETTE: readonly { type: ConstraintType; label: string; glyph: string }[] = (
  [
    "coincident",
    "horizontal",
    "vertical",
    "parallel",
    "perpendicular",
    "tangent",
    "curvature",
    "smooth",
    "equal_curvature",
    "equal",
    "concentric",
    "midpoint",
    "collinear",
    "symmetric",
    "fix",
    "point_on_curve",
  ] as const
).map((type) => ({ type, label: constraintLabel(type), glyph: glyphOf(type) }));

export const CONSTRAINT_TOOL_PREFIX = "constraint:";

export function constraintToolId(type: ConstraintType): string {
  return CONSTRAINT_TOOL_PREFIX + type;
}

/** The constraint type of a palette tool id, or null for another tool. */
export function constraintToolType(toolId: string): ConstraintType | null {
  if (!toolId.startsWith(CONSTRAINT_TOOL_PREFIX)) return null;
  const type = toolId.slice(CONSTRAINT_TOOL_PREFIX.length);
  return CONSTRAINT_PALETTE.some((c) => c.type === type) ? (type as ConstraintType) : null;
}
