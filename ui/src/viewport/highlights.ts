/**
 * Highlight states per body, built from the permanent highlights, the
 * selection, the tool highlight sets and the hover, in that order.
 */
import { FACE_STATE } from "./materials";
import type { HighlightStates } from "./bodyView";
import { emptyStates } from "./bodyView";

export interface PickRef {
  bodyId: string;
  kind: "face" | "edge" | "vertex" | "body";
  name: string;
}

export type HighlightStyle = "highlight" | "selected" | "tool-dim" | "tool" | "emphasis";

export interface HighlightSet {
  id?: string;
  style: HighlightStyle;
  refs: PickRef[];
}

/** Later styles overwrite earlier ones. */
export const HIGHLIGHT_STYLE_ORDER: readonly HighlightStyle[] = [
  "highlight",
  "selected",
  "tool-dim",
  "tool",
  "emphasis",
];

export interface StateColors {
  hover: string;
  selected: string;
  highlight: string;
  tool: string;
  toolDim: string;
  emphasis: string;
}

const STYLE: Record<HighlightStyle, { code: number; color: keyof StateColors }> = {
  highlight: { code: FACE_STATE.highlighted, color: "highlight" },
  selected: { code: FACE_STATE.selected, color: "selected" },
  "tool-dim": { code: FACE_STATE.toolDim, color: "toolDim" },
  tool: { code: FACE_STATE.tool, color: "tool" },
  emphasis: { code: FACE_STATE.emphasis, color: "emphasis" },
};

/** What a body knows of its entity names. */
export interface NamedEntities {
  faceIndex: ReadonlyMap<string, number>;
  edgeIndex: ReadonlyMap<string, number>;
  vertexIndex: ReadonlyMap<string, number>;
}

export interface HighlightInputs {
  permanent: readonly PickRef[];
  selection: readonly PickRef[];
  sets: readonly HighlightSet[];
  hover: PickRef | null;
}

const sameRef = (a: PickRef, b: PickRef) => a.bodyId === b.bodyId && a.kind === b.kind && a.name === b.name;

/** The states of every body named in the inputs; names a body lacks are ignored. */
export function buildStates(
  bodies: ReadonlyMap<string, NamedEntities>,
  inputs: HighlightInputs,
  colors: StateColors,
): Map<string, HighlightStates> {
  const out = new Map<string, HighlightStates>();
  const stateOf = (id: string) => {
    let s = out.get(id);
    if (!s) out.set(id, (s = emptyStates()));
    return s;
  };
  const put = (ref: PickRef, code: number, color: string) => {
    const body = bodies.get(ref.bodyId);
    if (!body) return;
    if (ref.kind === "body") {
      const s = stateOf(ref.bodyId);
      s.body = Math.max(s.body, code);
      return;
    }
    const index = (
      ref.kind === "face" ? body.faceIndex : ref.kind === "edge" ? body.edgeIndex : body.vertexIndex
    ).get(ref.name);
    if (index === undefined) return;
    const s = stateOf(ref.bodyId);
    if (ref.kind === "face") s.faces.set(index, code);
    else if (ref.kind === "edge") s.edges.set(index, color);
    else s.vertices.set(index, color);
  };

  for (const ref of inputs.permanent) put(ref, FACE_STATE.highlighted, colors.highlight);
  for (const ref of inputs.selection) put(ref, FACE_STATE.selected, colors.selected);
  const sets = [...inputs.sets].sort(
    (a, b) => HIGHLIGHT_STYLE_ORDER.indexOf(a.style) - HIGHLIGHT_STYLE_ORDER.indexOf(b.style),
  );
  for (const set of sets)
    for (const ref of set.refs) put(ref, STYLE[set.style].code, colors[STYLE[set.style].color]);

  const hover = inputs.hover;
  if (hover && !inputs.selection.some((r) => sameRef(r, hover))) {
    const body = bodies.get(hover.bodyId);
    if (body) {
      if (hover.kind === "body") {
        const s = stateOf(hover.bodyId);
        s.body = Math.max(s.body, FACE_STATE.hovered);
      } else if (hover.kind === "face") {
        const index = body.faceIndex.get(hover.name);
        if (index !== undefined) stateOf(hover.bodyId).hoverFace = index;
      } else put(hover, 0, colors.hover);
    }
  }
  return out;
}

/** A body's state as text, compared with the last one so only changed bodies redraw. */
export function stateSignature(s: HighlightStates): string {
  return JSON.stringify([s.body, s.hoverFace, [...s.faces], [...s.edges], [...s.vertices]]);
}
