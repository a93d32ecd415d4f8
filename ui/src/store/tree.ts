// Readers of a document's component and occurrence tree. A missing list counts
// as empty; the component null is the root. Results that depend only on the
// occurrence list are computed once per list object and kept while it is the same.

import { unitDimensions } from "../expr/units";
import type { Component, Document, Feature, Occurrence } from "../schema";

export type ComponentId = string | null;

type TreeDoc = Pick<
  Document,
  "features" | "components" | "occurrences" | "joints" | "parameters" | "rollback_index" | "timeline_groups"
>;

export interface Instance {
  /** Occurrence ids joined with "/". */
  path: string;
  occurrence: Occurrence;
  /** The parent's path, null for an occurrence of the root. */
  parentPath: string | null;
}

/** Occurrences below the root are listed this many levels deep at most. */
export const MAX_INSTANCE_DEPTH = 33;
export const ROOT_LABEL = "Root";

const ownerOf = (item: { component?: unknown }): ComponentId =>
  typeof item.component === "string" ? item.component : null;

const parentOf = (occurrence: Occurrence): ComponentId =>
  typeof occurrence.parent_component === "string" ? occurrence.parent_component : null;

export function featuresOf(doc: TreeDoc, component: ComponentId): Feature[] {
  return (doc.features ?? []).filter((f) => ownerOf(f) === component);
}

export function componentById(doc: TreeDoc, id: ComponentId): Component | null {
  if (id === null) return null;
  return (doc.components ?? []).find((c) => c.id === id) ?? null;
}

/** How many of the component's features are rolled forward. */
export function rollbackPosition(doc: TreeDoc, component: ComponentId): number {
  const count = featuresOf(doc, component).length;
  const own = component === null ? doc.rollback_index : componentById(doc, component)?.rollback_index;
  if (typeof own !== "number" || !Number.isFinite(own)) return count;
  return Math.max(0, Math.min(Math.floor(own), count));
}

/** Features before their component's rollback position, across all components. */
export function activeFeatureIds(doc: TreeDoc): Set<string> {
  const positions = new Map<ComponentId, number>();
  const counts = new Map<ComponentId, number>();
  const active = new Set<string>();
  for (const feature of doc.features ?? []) {
    const component = ownerOf(feature);
    if (!positions.has(component)) positions.set(component, rollbackPosition(doc, component));
    const seen = counts.get(component) ?? 0;
    counts.set(component, seen + 1);
    if (seen < positions.get(component)!) active.add(feature.id);
  }
  return active;
}

export type TimelineGroup = NonNullable<Document["timeline_groups"]>[number];

/** The component's timeline groups, keyed by the id of their first feature. */
export function timelineGroupsOf(doc: TreeDoc, component: ComponentId): Map<string, TimelineGroup> {
  const owner = new Map((doc.features ?? []).map((f) => [f.id, ownerOf(f)]));
  const groups = new Map<string, TimelineGroup>();
  for (const group of doc.timeline_groups ?? []) {
    const first = group.feature_ids?.[0];
    if (first !== undefined && owner.has(first) && owner.get(first) === component) groups.set(first, group);
  }
  return groups;
}

const EMPTY: Occurrence[] = [];

interface OccurrenceIndex {
  children: Map<ComponentId, Occurrence[]>;
  instances?: Instance[];
  counts?: Map<string, number>;
}

const indexes = new WeakMap<readonly Occurrence[], OccurrenceIndex>();

function indexOf(occurrences: readonly Occurrence[] = EMPTY): OccurrenceIndex {
  let index = indexes.get(occurrences);
  if (!index) {
    const children = new Map<ComponentId, Occurrence[]>();
    for (const occurrence of occurrences) {
      const parent = parentOf(occurrence);
      const list = children.get(parent);
      if (list) list.push(occurrence);
      else children.set(parent, [occurrence]);
    }
    index = { children };
    indexes.set(occurrences, index);
  }
  return index;
}

/** Occurrences grouped by the component that holds them. */
export function occurrenceChildren(doc: TreeDoc): Map<ComponentId, Occurrence[]> {
  return indexOf(doc.occurrences).children;
}

/**
 * The occurrence tree flattened depth first. A component that contains itself is
 * not entered again, and the walk ends MAX_INSTANCE_DEPTH levels below the root.
 */
export function instances(doc: TreeDoc): Instance[] {
  const index = indexOf(doc.occurrences);
  if (index.instances) return index.instances;
  const out: Instance[] = [];
  const onPath = new Set<string>();
  const walk = (component: ComponentId, parentPath: string | null, depth: number) => {
    for (const occurrence of index.children.get(component) ?? []) {
      if (onPath.has(occurrence.component_id)) continue;
      const path = parentPath === null ? occurrence.id : parentPath + "/" + occurrence.id;
      out.push({ path, occurrence, parentPath });
      if (depth < MAX_INSTANCE_DEPTH) {
        onPath.add(occurrence.component_id);
        walk(occurrence.component_id, path, depth + 1);
        onPath.delete(occurrence.component_id);
      }
    }
  };
  walk(null, null, 1);
  index.instances = out;
  return out;
}

/** How many instances of each component the occurrence tree holds. */
export function instanceCounts(doc: TreeDoc): Map<string, number> {
  const index = indexOf(doc.occurrences);
  if (!index.counts) {
    const counts = new Map<string, number>();
    for (const { occurrence } of instances(doc)) {
      counts.set(occurrence.component_id, (counts.get(occurrence.component_id) ?? 0) + 1);
    }
    index.counts = counts;
  }
  return index.counts;
}

export function occurrenceByPath(doc: TreeDoc, path: string): Occurrence | null {
  const children = occurrenceChildren(doc);
  let component: ComponentId = null;
  let found: Occurrence | null = null;
  for (const segment of path.split("/")) {
    found = (children.get(component) ?? []).find((o) => o.id === segment) ?? null;
    if (!found) return null;
    component = found.component_id;
  }
  return found;
}

/** Whether each segment of the path is an occurrence held by the previous segment's component. */
export function resolvesPath(doc: TreeDoc, path: string): boolean {
  return path !== "" && occurrenceByPath(doc, path) !== null;
}

export function pathLabels(doc: TreeDoc, path: string | null, rootLabel = ROOT_LABEL): string[] {
  const labels = [rootLabel];
  if (!path) return labels;
  const children = occurrenceChildren(doc);
  let component: ComponentId = null;
  for (const segment of path.split("/")) {
    const occurrence: Occurrence | undefined = (children.get(component) ?? []).find((o) => o.id === segment);
    labels.push(occurrence?.name ?? segment);
    component = occurrence ? occurrence.component_id : null;
  }
  return labels;
}

/** Whether an occurrence is inside the component being edited in context. */
export function inScope(
  path: string,
  component: ComponentId,
  activePath: string | null,
  activeComponent: ComponentId,
): boolean {
  if (activeComponent === null) return true;
  if (activePath !== null) return path === activePath || path.startsWith(activePath + "/");
  return component === activeComponent;
}

/** Length and angle exponents of a unit name; "mm" when none, zero for a unit outside the table. */
export function unitExponents(unit?: string | null): { length: number; angle: number } {
  const { L, A } = unitDimensions(unit ?? "mm");
  return { length: L, angle: A };
}

/** From a component up to the root, through the first instance of each; ends with null. */
export function componentChain(doc: TreeDoc, component: ComponentId): ComponentId[] {
  const chain: ComponentId[] = [];
  const seen = new Set<string>();
  const list = instances(doc);
  let current = component;
  while (current !== null && !seen.has(current)) {
    seen.add(current);
    chain.push(current);
    const first = list.find((i) => i.occurrence.component_id === current);
    current = first ? parentOf(first.occurrence) : null;
  }
  chain.push(null);
  return chain;
}

export type ParameterChange =
  | { name: string; kind: "added"; after: string }
  | { name: string; kind: "changed"; before: string; after: string }
  | { name: string; kind: "removed"; before: string };

/** What a list of operations does to the document's parameter expressions. */
export function parameterDiff(ops: readonly Record<string, unknown>[], doc: TreeDoc): ParameterChange[] {
  const before = new Map<string, string>();
  for (const p of doc.parameters ?? []) before.set(p.name, p.expression);
  const after = new Map(before);
  for (const op of ops) {
    const name = typeof op.name === "string" ? op.name : null;
    if (name === null) continue;
    if ((op.op === "param.create" || op.op === "param.set") && typeof op.expression === "string") {
      after.set(name, op.expression);
    } else if (op.op === "param.delete") {
      after.delete(name);
    }
  }
  const changes: ParameterChange[] = [];
  for (const [name, expression] of after) {
    const old = before.get(name);
    if (old === undefined) changes.push({ name, kind: "added", after: expression });
    else if (old !== expression) changes.push({ name, kind: "changed", before: old, after: expression });
  }
  for (const [name, expression] of before) {
    if (!after.has(name)) changes.push({ name, kind: "removed", before: expression });
  }
  return changes;
}
