// The browser tree as plain data: the root and its occurrences, each with its
// sections, filtered. Components render this; revealing and the folders'
// open state work on its keys.

import type { Produces, Component, Document, Feature, Occurrence } from "../schema";
import { activeFeatureIds, occurrenceChildren, type ComponentId } from "../store";
import type { BodyRow } from "./bodyRows";
import { matches, normalFilter } from "./filter";

export const SECTIONS = [
  "Bodies",
  "Surface Bodies",
  "Sketches",
  "Construction",
  "Mesh references",
  "Other",
] as const;
export type SectionLabel = (typeof SECTIONS)[number];

export const ROOT_SUFFIX = " (root component)";
export const DOCUMENT_FALLBACK = "Document";
export const NO_MATCHES = "no matches";
export const UNPLACED = "Unplaced components";
export const UNPLACED_KEY = "folder:" + UNPLACED;

export type SectionRow =
  { kind: "body"; row: BodyRow } | { kind: "feature"; feature: Feature; inactive: boolean };

export interface Section {
  label: SectionLabel;
  /** The folder's key for its open state. */
  key: string;
  rows: SectionRow[];
}

export interface LevelNode {
  /** Null for the root. */
  path: string | null;
  occurrence: Occurrence | null;
  component: Component | null;
  name: string;
  linked: boolean;
  key: string;
  children: LevelNode[];
  sections: Section[];
}

export interface BrowserTree {
  root: LevelNode;
  /** Components without an occurrence, matching the filter. */
  unplaced: Component[];
  /** Filtering, and nothing under the root matches. */
  noMatches: boolean;
}

type TreeDoc = Pick<
  Document,
  "name" | "features" | "components" | "occurrences" | "rollback_index" | "timeline_groups"
>;

/** Where a feature's type puts it; "Bodies" features show through their bodies. */
export function sectionOf(produces: readonly Produces[] | undefined): SectionLabel {
  const made = produces ?? [];
  if (made.includes("sketch")) return "Sketches";
  if (made.some((p) => p === "plane" || p === "axis" || p === "point" || p === "csys")) return "Construction";
  if (made.includes("body")) return "Bodies";
  if (made.includes("mesh")) return "Mesh references";
  return "Other";
}

export const occurrenceKey = (path: string) => "occurrence:" + path;
export function folderKey(path: string | null, label: string): string {
  return (path === null ? "" : occurrenceKey(path) + "/") + "folder:" + label;
}

export const rootName = (doc: Pick<Document, "name"> | null) =>
  (doc?.name?.trim() ? doc.name : DOCUMENT_FALLBACK) as string;

export interface TreeInput {
  doc: TreeDoc;
  bodies: readonly BodyRow[];
  filter: string;
  /** Feature type -> what it produces, from the schema's catalogue. */
  produces: (type: string) => readonly Produces[] | undefined;
}

export function browserTree({ doc, bodies, filter: raw, produces }: TreeInput): BrowserTree {
  const filter = normalFilter(raw);
  const components = new Map((doc.components ?? []).map((c) => [c.id, c]));
  const children = occurrenceChildren(doc);
  const active = activeFeatureIds(doc);
  const bodiesAt = new Map<string | null, BodyRow[]>();
  for (const row of bodies) {
    const list = bodiesAt.get(row.occurrenceId);
    if (list) list.push(row);
    else bodiesAt.set(row.occurrenceId, [row]);
  }

  const sectionsOf = (path: string | null, component: ComponentId, linked: boolean): Section[] => {
    const rows = new Map<SectionLabel, SectionRow[]>(SECTIONS.map((s) => [s, []]));
    for (const row of bodiesAt.get(path) ?? []) {
      if (matches(filter, row.name, row.sourceName))
        rows.get(row.surface ? "Surface Bodies" : "Bodies")!.push({ kind: "body", row });
    }
    if (!linked) {
      for (const feature of doc.features ?? []) {
        const owner = typeof feature.component === "string" ? feature.component : null;
        if (owner !== component) continue;
        const section = sectionOf(produces(feature.inputs.type));
        if (section === "Bodies" || !matches(filter, feature.name)) continue;
        rows.get(section)!.push({ kind: "feature", feature, inactive: !active.has(feature.id) });
      }
    }
    return SECTIONS.filter((label) => rows.get(label)!.length > 0).map((label) => ({
      label,
      key: folderKey(path, label),
      rows: rows.get(label)!,
    }));
  };

  const visiting = new Set<string>();
  const level = (occurrence: Occurrence, parentPath: string | null): LevelNode | null => {
    if (visiting.has(occurrence.component_id)) return null;
    const path = parentPath === null ? occurrence.id : parentPath + "/" + occurrence.id;
    const component = components.get(occurrence.component_id) ?? null;
    const linked = component?.source != null;
    visiting.add(occurrence.component_id);
    const kids = (children.get(occurrence.component_id) ?? []).flatMap((o) => level(o, path) ?? []);
    visiting.delete(occurrence.component_id);
    const sections = sectionsOf(path, occurrence.component_id, linked);
    const self = matches(filter, occurrence.name, component?.name);
    if (filter !== "" && !self && kids.length === 0 && sections.length === 0) return null;
    return {
      path,
      occurrence,
      component,
      name: occurrence.name,
      linked,
      key: occurrenceKey(path),
      children: kids,
      sections,
    };
  };

  const rootChildren = (children.get(null) ?? []).flatMap((o) => level(o, null) ?? []);
  const root: LevelNode = {
    path: null,
    occurrence: null,
    component: null,
    name: rootName(doc),
    linked: false,
    key: "root",
    children: rootChildren,
    sections: sectionsOf(null, null, false),
  };
  const placed = new Set((doc.occurrences ?? []).map((o) => o.component_id));
  const unplaced = (doc.components ?? []).filter((c) => !placed.has(c.id) && matches(filter, c.name));
  const noMatches =
    filter !== "" && root.children.length === 0 && root.sections.length === 0 && unplaced.length === 0;
  return { root, unplaced, noMatches };
}

/** Every folder and occurrence key of the tree: what opens while filtering. */
export function treeKeys(node: LevelNode, out: string[] = []): string[] {
  if (node.path !== null) out.push(node.key);
  for (const section of node.sections) out.push(section.key);
  for (const child of node.children) treeKeys(child, out);
  return out;
}

/** The keys to open so that a feature's row shows: its occurrences, then its folder. */
export function revealKeys(tree: BrowserTree, featureId: string): string[] {
  const walk = (node: LevelNode, trail: string[]): string[] | null => {
    const here = node.path === null ? trail : [...trail, node.key];
    for (const section of node.sections) {
      const hit = section.rows.some(
        (r) =>
          (r.kind === "feature" && r.feature.id === featureId) ||
          (r.kind === "body" && r.row.featureId === featureId),
      );
      if (hit) return [...here, section.key];
    }
    for (const child of node.children) {
      const found = walk(child, here);
      if (found) return found;
    }
    return null;
  };
  return walk(tree.root, []) ?? [];
}
