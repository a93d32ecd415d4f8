// The timeline as plain data, and the rules of its marker, reordering and
// grouping. "Not rolled back" is always sent as index null, never as the
// feature count, so a feature added while at the end lands before the marker.

import type { Document, Feature } from "../schema";
import { featuresOf, rollbackPosition, type ComponentId, type TimelineGroup } from "../store";

export type TimelineItem =
  | { kind: "feature"; feature: Feature; index: number; active: boolean; group: TimelineGroup | null }
  | { kind: "group"; group: TimelineGroup; count: number }
  | { kind: "marker"; position: number };

type TimelineDoc = Pick<Document, "features" | "components" | "rollback_index" | "timeline_groups">;

export const EMPTY_TIMELINE = "Timeline is empty. Start with Create Sketch.";

/** The component's features in order, each group's header before its first feature, and the marker. */
export function timelineItems(doc: TimelineDoc, component: ComponentId): TimelineItem[] {
  const features = featuresOf(doc, component);
  const position = rollbackPosition(doc, component);
  const groupOf = new Map<string, TimelineGroup>();
  for (const group of doc.timeline_groups ?? []) {
    for (const id of group.feature_ids ?? []) groupOf.set(id, group);
  }
  const items: TimelineItem[] = [];
  const headed = new Set<TimelineGroup>();
  features.forEach((feature, index) => {
    if (index === position) items.push({ kind: "marker", position });
    const group = groupOf.get(feature.id) ?? null;
    if (group && !headed.has(group)) {
      headed.add(group);
      const count = features.filter((f) => groupOf.get(f.id) === group).length;
      items.push({ kind: "group", group, count });
    }
    if (!group?.collapsed) items.push({ kind: "feature", feature, index, active: index < position, group });
  });
  if (position >= features.length) items.push({ kind: "marker", position });
  return items;
}

/** The value a rollback op sends for a marker position: null once it is at the end. */
export function rollbackValue(position: number, count: number): number | null {
  return position >= count ? null : Math.max(0, position);
}

/** Where a key moves the marker: the rollback value, or undefined when it stays. */
export function markerKeyTarget(key: string, position: number, count: number): number | null | undefined {
  let next: number;
  switch (key) {
    case "ArrowLeft":
      next = position - 1;
      break;
    case "ArrowRight":
      next = position + 1;
      break;
    case "Home":
      next = 0;
      break;
    case "End":
      next = count;
      break;
    default:
      return undefined;
  }
  next = Math.max(0, Math.min(next, count));
  return next === position ? undefined : rollbackValue(next, count);
}

export interface StepButtons {
  start: boolean;
  back: boolean;
  forward: boolean;
  end: boolean;
}

export function stepButtons(position: number, count: number): StepButtons {
  return { start: position > 0, back: position > 0, forward: position < count, end: position < count };
}

export function markerValueText(position: number, count: number): string {
  return position >= count
    ? "end of timeline"
    : "after " + position + " " + (position === 1 ? "feature" : "features");
}

/**
 * The index a dragged feature is sent to when dropped on a target's half; the
 * target's own index shifts down by one when the feature moves right.
 */
export function reorderIndex(from: number, target: number, after: boolean): number {
  const place = after ? target + 1 : target;
  return from < place ? place - 1 : place;
}

/** Dropped on the empty end: last. */
export const reorderToEnd = (count: number) => count - 1;

/** Alt+Left / Alt+Right: the feature one place earlier or later, or undefined at its end. */
export function nudgeIndex(from: number, direction: -1 | 1, count: number): number | undefined {
  const to = from + direction;
  return to < 0 || to >= count ? undefined : to;
}

/** The ids from the anchor to the clicked feature, in timeline order. */
export function featureRange(features: readonly Feature[], anchor: string, clicked: string): string[] {
  const a = features.findIndex((f) => f.id === anchor);
  const b = features.findIndex((f) => f.id === clicked);
  if (a < 0 || b < 0) return b < 0 ? [] : [clicked];
  const [lo, hi] = a <= b ? [a, b] : [b, a];
  return features.slice(lo, hi + 1).map((f) => f.id);
}

/** "Group features" needs a selection none of whose features is grouped already. */
export function canGroup(selected: readonly string[], groups: readonly TimelineGroup[] | undefined): boolean {
  if (selected.length === 0) return false;
  const grouped = new Set((groups ?? []).flatMap((g) => g.feature_ids ?? []));
  return selected.every((id) => !grouped.has(id));
}

export const nextGroupName = (groups: readonly TimelineGroup[] | undefined) =>
  "Group" + ((groups?.length ?? 0) + 1);

export function groupLabel(group: TimelineGroup, count: number): string {
  return "Group " + group.name + " (" + count + " features), " + (group.collapsed ? "collapsed" : "expanded");
}

/** A feature's state with its first "_" as a blank ("upstream error"). */
export function stateText(state: string | undefined): string {
  return (state ?? "pending").replace("_", " ");
}
