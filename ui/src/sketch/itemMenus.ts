// What a right click in the sketch does: on a dimension label it selects the dimension and
// opens its menu; elsewhere the geometry under the pointer joins the menu's targets. Also which
// menu an open request shows, and when menus may open at all.

import { dimensionMenu, elementMenu, type SketchMenu } from "./contextMenus";
import type { SketchDimension, SketchEntity } from "./sketchRecord";
import { itemClick, type SketchSelection } from "./selectTool";

/** An open menu: where it stands (client pixels) and, for the dimension menu, its dimension. */
export type MenuRequest = { x: number; y: number; dimension?: string };

/** Menus open only in the select tool, with no value box open and nothing dragged or boxed. */
export function menusAllowed(s: { tool: string; dimInput: unknown; drag: unknown; box: unknown }): boolean {
  return s.tool === "select" && s.dimInput === null && s.drag === null && s.box === null;
}

/**
 * A right click on a dimension's label: the dimension becomes the only selected item, and its
 * menu opens when it is a driving dimension with an expression.
 */
export function dimensionMenuStep(
  s: SketchSelection,
  dimension: SketchDimension | undefined,
  x: number,
  y: number,
): SketchSelection & { menu: MenuRequest | null } {
  if (!dimension) return { ...s, menu: null };
  const selected = itemClick(s, dimension.id, {});
  return { ...selected, menu: dimensionMenu(dimension) ? { x, y, dimension: dimension.id } : null };
}

/**
 * A right click elsewhere: geometry under the pointer that may change its construction flag and
 * is not selected yet becomes the selection; the element menu opens when the selection holds
 * such geometry. No menu means the click acts as Escape.
 */
export function elementMenuStep(
  selection: readonly string[],
  hit: string | null,
  targetsOf: (ids: readonly string[]) => string[],
  x: number,
  y: number,
): { selection: string[]; menu: MenuRequest | null } {
  const take = hit !== null && !selection.includes(hit) && targetsOf([hit]).length > 0;
  const next = take ? [hit] : [...selection];
  return { selection: next, menu: targetsOf(next).length > 0 ? { x, y } : null };
}

/** The menu an open request shows, from the sketch as it is now. */
export function requestedMenu(
  request: MenuRequest | null,
  dimensions: readonly SketchDimension[],
  targets: readonly SketchEntity[],
): SketchMenu | null {
  if (!request) return null;
  if (request.dimension === undefined) return elementMenu(targets);
  const d = dimensions.find((x) => x.id === request.dimension);
  return d ? dimensionMenu(d) : null;
}
