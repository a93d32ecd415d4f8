// The sketch's right-click menus: one on a driving dimension's label, one on geometry.

import type { SketchDimension, SketchEntity } from "./sketchRecord";

export type MenuEntry =
  | {
      kind: "item";
      id: "vary" | "deleteDimension" | "reference" | "deleteElements";
      label: string;
      danger?: boolean;
      disabled?: boolean;
    }
  | { kind: "separator" };

export type SketchMenu = { title: string; entries: MenuEntry[] };

export const MENU_TEXTS = {
  dimension: "Sketch dimension",
  element: "Sketch element",
  vary: "Vary... (promote to parameter)",
  deleteDimension: "Delete dimension",
  makeNormal: "Make normal geometry (X)",
  makeReference: "Make reference geometry (X)",
} as const;

/** The dimension menu, for a driving dimension with an expression only. */
export function dimensionMenu(d: SketchDimension): SketchMenu | null {
  if (d.driving === false || typeof d.expression !== "string" || d.expression.trim() === "") return null;
  return {
    title: MENU_TEXTS.dimension,
    entries: [
      { kind: "item", id: "vary", label: MENU_TEXTS.vary },
      { kind: "separator" },
      { kind: "item", id: "deleteDimension", label: MENU_TEXTS.deleteDimension, danger: true },
    ],
  };
}

export function deleteElementsLabel(count: number): string {
  return "Delete " + (count === 1 ? "element" : count + " elements");
}

/** The geometry menu over the reference targets; null without any (the right click then escapes). */
export function elementMenu(targets: readonly SketchEntity[]): SketchMenu | null {
  if (targets.length === 0) return null;
  const allConstruction = targets.every((t) => t.construction === true);
  return {
    title: MENU_TEXTS.element,
    entries: [
      {
        kind: "item",
        id: "reference",
        label: allConstruction ? MENU_TEXTS.makeNormal : MENU_TEXTS.makeReference,
      },
      { kind: "separator" },
      { kind: "item", id: "deleteElements", label: deleteElementsLabel(targets.length), danger: true },
    ],
  };
}
