// Where the lettered callouts of the markers go on screen: each 56 px out from
// the model's centre beyond its anchor, at least 22 px from its neighbours on
// the same side, and inside the canvas.

import { clamp } from "../base/numbers";

export const LEADER_PX = 56;
export const LABEL_GAP_PX = 22;
const MARGIN_PX = 12;

export interface CalloutInput {
  id: string;
  /** The anchor on screen. */
  x: number;
  y: number;
}

export interface Callout extends CalloutInput {
  labelX: number;
  labelY: number;
  side: "left" | "right";
}

/** Lays the labels out; `centre` is the model centre on screen. */
export function layoutCallouts(
  anchors: readonly CalloutInput[],
  centre: { x: number; y: number },
  width: number,
  height: number,
): Callout[] {
  const placed: Callout[] = anchors.map((a) => {
    let dx = a.x - centre.x;
    let dy = a.y - centre.y;
    const n = Math.hypot(dx, dy);
    if (n < 1e-6) {
      dx = 1;
      dy = 0;
    } else {
      dx /= n;
      dy /= n;
    }
    return {
      ...a,
      labelX: clamp(a.x + dx * LEADER_PX, MARGIN_PX, width - MARGIN_PX),
      labelY: a.y + dy * LEADER_PX,
      side: dx < 0 ? "left" : "right",
    };
  });
  for (const side of ["left", "right"] as const) {
    const column = placed.filter((c) => c.side === side).sort((a, b) => a.labelY - b.labelY);
    // Push down to keep the gap, then back up from the bottom edge where the column ran out of room.
    for (let i = 0; i < column.length; i++) {
      const floor = i === 0 ? MARGIN_PX : column[i - 1].labelY + LABEL_GAP_PX;
      column[i].labelY = Math.max(column[i].labelY, floor);
    }
    for (let i = column.length - 1; i >= 0; i--) {
      const ceiling = i === column.length - 1 ? height - MARGIN_PX : column[i + 1].labelY - LABEL_GAP_PX;
      column[i].labelY = Math.min(column[i].labelY, ceiling);
    }
    for (const c of column) c.labelY = clamp(c.labelY, MARGIN_PX, height - MARGIN_PX);
  }
  return placed;
}
