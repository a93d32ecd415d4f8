// The sketch palette: one record per tool and action of the sketch editor's ribbon.
// Its single-letter shortcuts fire through the window's dispatcher while a sketch is edited. The
// records hold no sketcher code: their actions reach the session through the sketcher's chunk.
import { loadedSketchSession, withSketchSession } from "./sketcher";
import { sketchState } from "./store";
import { CONSTRAINT_GLYPHS, CREATION_TOOL_LABELS, MODIFY_TOOLS, type ModifyToolId } from "./palette";
import { hintWithKeys } from "../registry/keyboard";
import type { WorkspaceTool } from "../ribbon/toolRecords";
import type { KeyBinding } from "../registry/commandTypes";

const editing = () => sketchState().sketchId !== null && sketchState().readOnly === null;

const keyOf = (letter?: string): KeyBinding[] | undefined =>
  letter ? [{ chord: letter.toLowerCase(), tier: "sketch" }] : undefined;

const DIMENSION_KEYS = keyOf("D");
const CONSTRUCTION_KEYS = keyOf("X");

/** Creation tools: id, palette text, icon character, shortcut. */
const CREATION: readonly [keyof typeof CREATION_TOOL_LABELS, string, string, string?][] = [
  ["line", "Line", "╱", "L"],
  ["rect2", "2P Rect", "▭", "R"],
  ["circle", "Circle", "◯", "C"],
  ["arc3", "3P Arc", "⌒", "A"],
  ["spline", "Fit Spline", "∿", "S"],
  ["point", "Point", "•", "P"],
  ["rect3", "3P Rect", "▱"],
  ["rectc", "Ctr Rect", "⊡"],
  ["circle2", "2P Circle", "⦶"],
  ["circle3", "3P Circle", "◌"],
  ["polygon", "Polygon", "⬡", "O"],
  ["slot", "Slot", "⊂⊃"],
  ["arcc", "Ctr Arc", "◠"],
  ["arct", "Tan Arc", "↪"],
  ["ellipse", "Ellipse", "⬭"],
  ["ellarc", "Ell. Arc", "◜"],
  ["cpspline", "CP Spline", "⌇"],
  ["conic", "Conic", "⌓"],
];

/** Modify tools: id, icon character, shortcut; the text is the tool's label without "Sketch ". */
const MODIFY: readonly [ModifyToolId, string, string?][] = [
  ["trim", "✂", "T"],
  ["extend", "⇥", "E"],
  ["break", "⌇"],
  ["offset", "⧉"],
  ["mirror", "⇋"],
  ["fillet", "╭"],
  ["chamfer", "◸"],
  ["transform", "✥", "M"],
  ["pattern", "⣿"],
  ["include", "⎘"],
  ["text", "A"],
];

const scaling = () => {
  const s = sketchState();
  return s.tool === "transform" && (s.edit as { mode?: string } | null)?.mode === "scale";
};

function toolRecord(
  id: string,
  text: string,
  icon: string,
  ariaLabel: string,
  letter?: string,
): WorkspaceTool {
  const keys = keyOf(letter);
  return {
    id: id,
    label: text,
    ariaLabel,
    hint: hintWithKeys(ariaLabel, keys),
    icon,
    keys,
    enabled: editing,
    selected: () => sketchState().tool === id,
    run: () => withSketchSession((session) => session.chooseTool(id)),
  };
}

function toggle(
  id: string,
  text: string,
  icon: string,
  hint: string,
  on: () => boolean,
  run: () => void,
  extra: Partial<WorkspaceTool> = {},
): WorkspaceTool {
  return {
    id: id,
    label: text,
    hint,
    icon,
    enabled: editing,
    selected: on,
    run,
    ...extra,
  };
}

export function sketchTools(): WorkspaceTool[] {
  return [
    ...CREATION.map(([id, text, icon, letter]) =>
      toolRecord(id, text, icon, CREATION_TOOL_LABELS[id], letter),
    ),
    ...MODIFY.map(([id, icon, letter]) => {
      const label = MODIFY_TOOLS[id].label;
      return toolRecord(id, label.replace(/^Sketch /, ""), icon, label, letter);
    }),
    {
      id: "scale",
      label: "Scale",
      hint: "Scale the selection about a point (Move/Copy, Scale)",
      icon: "⤢",
      enabled: editing,
      selected: scaling,
      // Move/Copy on its Scale tab.
      run: () =>
        withSketchSession((session) => {
          if (scaling()) return session.setTool("select");
          session.setTool("transform");
          session.modify.setEdit({ mode: "scale" });
        }),
    },
    ...Object.entries(CONSTRAINT_GLYPHS).map(([type, { label, glyph }]) =>
      toolRecord("constraint:" + type, label, glyph, label),
    ),
    {
      id: "dimension",
      label: "Dimension",
      hint: hintWithKeys("Dimension", DIMENSION_KEYS),
      icon: "↔",
      keys: DIMENSION_KEYS,
      enabled: editing,
      selected: () => sketchState().tool === "dimension",
      run: () => withSketchSession((session) => session.chooseTool("dimension")),
    },
    {
      id: "auto_dimension",
      label: "Auto Dim",
      ariaLabel: "Auto Dimension",
      hint: "Suggest dimensions that fully constrain the sketch",
      icon: "⇔",
      enabled: editing,
      run: () => withSketchSession((session) => session.autoDimension()),
    },
    {
      id: "intersect",
      label: "Intersect",
      ariaLabel: "Intersect bodies",
      hint: "Intersection curves of the bodies with the sketch plane (projected geometry)",
      icon: "⧈",
      enabled: editing,
      run: () => withSketchSession((session) => session.intersect()),
    },
    {
      id: "break_link",
      label: "Break Link",
      ariaLabel: "Break link",
      hint: "Projected geometry is locked to its source; break the link to edit it",
      icon: "⛓",
      enabled: () => editing() && (loadedSketchSession()?.projectedSelection().length ?? 0) > 0,
      run: () => withSketchSession((session) => session.breakLink()),
    },
    toggle(
      "construction",
      "Construction",
      "┄",
      hintWithKeys(
        "Draw construction geometry; with a selection, toggle it between construction and normal",
        CONSTRUCTION_KEYS,
      ),
      () => sketchState().construction,
      () => withSketchSession((session) => session.toggleConstruction()),
      { keys: CONSTRUCTION_KEYS },
    ),
    toggle(
      "grid_snap",
      "Grid Snap",
      "⊞",
      "Snap picked points to the grid",
      () => sketchState().gridSnap,
      () => withSketchSession((session) => session.setGridSnap(!sketchState().gridSnap)),
      { ariaLabel: "Grid snap" },
    ),
    toggle(
      "slice",
      "Slice",
      "◫",
      "Cut away the bodies in front of the sketch plane",
      () => sketchState().slice,
      () => withSketchSession((session) => session.setSlice(!sketchState().slice)),
    ),
    {
      id: "finish_sketch",
      label: "Finish Sketch",
      hint: "Finish the sketch (Esc with no tool)",
      icon: "✓",
      enabled: () => sketchState().sketchId !== null,
      run: () => withSketchSession((session) => session.exit()),
    },
  ];
}
