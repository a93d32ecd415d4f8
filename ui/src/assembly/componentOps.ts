// The component commands' rules as plain functions: the ops they send and the
// names they choose, from the document, the shown bodies and the selection.

import type { BodyMeta } from "../mesh/qovr";
import type { Document, Occurrence } from "../schema";
import { instances, occurrenceByPath } from "../store";
import type { PickRef } from "../selection";
import { linkedText } from "../browser/componentCommands";

export type AssemblyOp = { op: string; [key: string]: unknown };

export const COMPONENT_TEXTS = {
  bodiesOfComponents:
    "New Component from bodies takes bodies of the root's timeline; these belong to a component. Create an empty component instead (nothing selected).",
  selectFreeBodies: "Select bodies that are not part of a component yet",
  linked: linkedText,
  grounded: (name: string) => name + " is grounded",
  selectToGround: "Select a component to ground or unground",
  selectTwo: "Select at least two components for a rigid group",
  selectJoint: "Select a joint in the browser first",
  externalised: (name: string, path: string) => name + " saved to " + path + " and linked",
  insertFailed: (text: string) => "Insert failed: " + text,
  externaliseFailed: (text: string) => "Externalise failed: " + text,
  breakLinkFailed: (text: string) => "Break link failed: " + text,
  editLinkedFailed: (text: string) => "Edit linked failed: " + text,
  dragFailed: (text: string) => "Drag: " + text,
  animateFailed: (text: string) => "Animate: " + text,
} as const;

const lastSegment = (path: string) => path.slice(path.lastIndexOf("/") + 1);

/** "Component" + the first free number from the component count + 1. */
export function newComponentName(doc: Pick<Document, "components">): string {
  const names = new Set((doc.components ?? []).map((c) => c.name));
  let n = (doc.components ?? []).length + 1;
  while (names.has("Component" + n)) n++;
  return "Component" + n;
}

/** The distinct occurrence paths of the selected bodies. */
export function selectedPaths(selection: readonly PickRef[], metas: readonly BodyMeta[]): string[] {
  const occurrenceOf = new Map(metas.map((m) => [m.id, m.occurrence_id]));
  const paths: string[] = [];
  for (const pick of selection) {
    const path = occurrenceOf.get(pick.bodyId);
    if (path && !paths.includes(path)) paths.push(path);
  }
  return paths;
}

export type Outcome = { op: AssemblyOp; clearsSelection: boolean } | { info: string };

const isModel = (m: BodyMeta) => m.kind === undefined && m.preview === undefined;

/**
 * "New Component": with components made from root-timeline features (model 2 or
 * more), the features of the selected root bodies; older documents make them from
 * bodies not yet in a component.
 */
export function newComponentOp(
  doc: Document,
  selection: readonly PickRef[],
  metas: readonly BodyMeta[],
  parent: string | null,
): Outcome {
  const byId = new Map(metas.map((m) => [m.id, m]));
  const picked = [...new Set(selection.map((p) => p.bodyId))].flatMap((id) => {
    const meta = byId.get(id);
    return meta && isModel(meta) ? [meta] : [];
  });
  const grounded = (doc.occurrences ?? []).length === 0;
  const name = newComponentName(doc);
  if ((doc.component_model ?? 2) >= 2) {
    const root = picked.filter((m) => m.occurrence_id === undefined);
    if (picked.length > 0 && root.length === 0) return { info: COMPONENT_TEXTS.bodiesOfComponents };
    const features = [...new Set(root.flatMap((m) => (m.feature_id ? [m.feature_id] : [])))];
    return {
      op: {
        op: "component.create",
        name,
        place: true,
        grounded,
        ...(features.length > 0 ? { features } : {}),
        parent,
      },
      clearsSelection: features.length > 0,
    };
  }
  const free = picked.filter((m) => m.occurrence_id === undefined && !m.id.includes("@"));
  if (free.length === 0) return { info: COMPONENT_TEXTS.selectFreeBodies };
  const bodies = free.map((m) => {
    const slash = m.id.indexOf("/");
    return {
      feature_id: slash < 0 ? (m.feature_id ?? m.id) : m.id.slice(0, slash),
      role: slash < 0 ? m.id : m.id.slice(slash + 1),
      kind: "body",
    };
  });
  return { op: { op: "component.create", name, bodies, place: true, grounded }, clearsSelection: false };
}

const DOCUMENT_EXTENSIONS = /\.(json|talvo|kelda|sqlite|db)$/i;

/** A linked component's name from its file: the file name without a document extension, or "Linked". */
export function insertedName(path: string): string {
  const file = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
  const name = file.replace(DOCUMENT_EXTENSIONS, "");
  return name === "" ? "Linked" : name;
}

/**
 * The file a component is externalised to: its name with each run of characters
 * other than letters, digits, "_", "." and "-" replaced by "_" (or "component"),
 * numbered "-2", "-3" … while the folder holds the name.
 */
export function externalFileName(componentName: string, taken: ReadonlySet<string>): string {
  const base = componentName.replace(/[^\p{L}\p{N}_.-]+/gu, "_") || "component";
  let name = base + ".sqlite";
  for (let n = 2; taken.has(name); n++) name = base + "-" + n + ".sqlite";
  return name;
}

/** The names in a `doc.browse` answer's folder. */
export function browsedNames(answer: unknown): { folder: string; names: Set<string> } {
  const a = (typeof answer === "object" && answer !== null ? answer : {}) as Record<string, unknown>;
  const folder = typeof a.path === "string" ? a.path : typeof a.folder === "string" ? a.folder : "";
  const entries = Array.isArray(a.entries) ? a.entries : Array.isArray(a.files) ? a.files : [];
  const names = new Set(
    entries.flatMap((e) => {
      if (typeof e === "string") return [e.slice(Math.max(e.lastIndexOf("/"), e.lastIndexOf("\\")) + 1)];
      const name = (e as { name?: unknown } | null)?.name;
      return typeof name === "string" ? [name] : [];
    }),
  );
  return { folder, names };
}

export const joinPath = (folder: string, name: string) =>
  folder === "" ? name : folder.endsWith("/") || folder.endsWith("\\") ? folder + name : folder + "/" + name;

function translationOf(occurrence: Occurrence): [number, number, number] {
  const t = (occurrence.transform as { translation?: unknown } | null | undefined)?.translation;
  return Array.isArray(t) && t.length === 3 && t.every((n) => typeof n === "number")
    ? (t as [number, number, number])
    : [0, 0, 0];
}

/** The largest X extent of the bodies at or below the occurrence, or none. */
export function largestXExtent(
  bodies: readonly { meta: BodyMeta; positions: ArrayLike<number> }[],
  path: string,
): number | null {
  let largest: number | null = null;
  for (const body of bodies) {
    const at = body.meta.occurrence_id;
    if (at === undefined || (at !== path && !at.startsWith(path + "/")) || body.meta.kind !== undefined)
      continue;
    let lo = Infinity;
    let hi = -Infinity;
    for (let i = 0; i < body.positions.length; i += 3) {
      lo = Math.min(lo, body.positions[i]);
      hi = Math.max(hi, body.positions[i]);
    }
    if (hi >= lo) largest = Math.max(largest ?? 0, hi - lo);
  }
  return largest;
}

/** A new occurrence beside the given one: (largest X extent, or 40) + 10 along X at the root, along Y below it. */
export function newInstanceOp(
  doc: Document,
  path: string,
  bodies: readonly { meta: BodyMeta; positions: ArrayLike<number> }[],
): AssemblyOp | null {
  const occurrence = occurrenceByPath(doc, path);
  if (!occurrence) return null;
  const offset = (largestXExtent(bodies, path) ?? 40) + 10;
  const [x, y, z] = translationOf(occurrence);
  const nested = path.includes("/");
  return {
    op: "component.add_occurrence",
    component_id: occurrence.component_id,
    parent_component: occurrence.parent_component ?? null,
    transform: {
      kind: "quat",
      rotation: [1, 0, 0, 0],
      translation: nested ? [x, y + offset, z] : [x + offset, y, z],
    },
  };
}

/** Deleting an occurrence: only it while its component has other occurrences, else the component. */
export function deleteOp(doc: Document, path: string): AssemblyOp | null {
  const occurrence = occurrenceByPath(doc, path);
  if (!occurrence) return null;
  const others = (doc.occurrences ?? []).some(
    (o) => o.component_id === occurrence.component_id && o.id !== occurrence.id,
  );
  return others
    ? { op: "component.delete_occurrence", occurrence_id: occurrence.id, cascade: true }
    : { op: "component.delete", component_id: occurrence.component_id, cascade: true };
}

/**
 * The occurrences isolating one hides: every root occurrence not on its path, and
 * every occurrence whose parent lies on the path but which is neither on it nor below it.
 */
export function isolateTargets(doc: Document, path: string): string[] {
  const onPath = (p: string) => path === p || path.startsWith(p + "/");
  const below = (p: string) => p.startsWith(path + "/");
  return instances(doc)
    .filter(({ path: p, parentPath }) => {
      if (onPath(p) || below(p)) return false;
      return parentPath === null || onPath(parentPath);
    })
    .map(({ path: p }) => "occurrence:" + p);
}

/** Ground or unground each selected occurrence: the opposite of what it is. */
export function groundOps(doc: Document, paths: readonly string[]): AssemblyOp[] {
  return paths.flatMap((path) => {
    const occurrence = occurrenceByPath(doc, path);
    return occurrence
      ? [
          {
            op: "component.move_occurrence",
            occurrence_id: occurrence.id,
            grounded: occurrence.grounded !== true,
          },
        ]
      : [];
  });
}

export const rigidGroupOp = (paths: readonly string[]): AssemblyOp => ({
  op: "assembly.rigid_group",
  occurrence_ids: paths.map(lastSegment),
});
