// What the overlay tells the sketch session on every draw (its scale, its map between sketch
// points and pixels, the glyphs it placed) and what follows from it: the pick tolerance and
// the grid step.

import { glyphPart, type ScreenItem } from "./boxSelect";
import type { Vec2 } from "./geometry";
import type { GlyphGroup } from "./glyphs";
import { gridStep } from "./snap";
import { sketchState } from "./store";

export const PICK_PX = 8;
export const TOUCH_PICK_PX = 16;

/** The overlay's last drawn map between sketch points and overlay pixels, and the glyphs it placed. */
export type OverlayScreen = {
  toScreen: (p: Vec2) => Vec2;
  toSketch: (p: Vec2) => Vec2 | null;
  items: ScreenItem[];
};

/** What a glyph group occupies on screen, one item per constraint. */
export function glyphItems(groups: readonly GlyphGroup[]): ScreenItem[] {
  return groups.flatMap((g) =>
    g.glyphs.map((glyph) => ({ id: glyph.constraintId, parts: [glyphPart(glyph.at)] })),
  );
}

export class OverlayScale {
  /** Millimetres per overlay pixel, set by the overlay on every draw. */
  mmPerPx = 0.25;
  /** Whether the last press came from a finger: picks then reach twice as far. */
  touch = false;
  /** The overlay's map and glyphs on its last draw, for the selection box and the value box. */
  screen: OverlayScreen | null = null;

  tolerancePx(): number {
    return this.touch ? TOUCH_PICK_PX : PICK_PX;
  }

  /** The pick tolerance in sketch millimetres. */
  tolerance(): number {
    return this.tolerancePx() * this.mmPerPx;
  }

  gridStep(): number | null {
    return sketchState().gridSnap ? gridStep(this.mmPerPx) : null;
  }
}
