/** Material ids, new records and duplicates. */
import type { Material, MaterialScope } from "./types";

/** scope + ":" + a name part of 63 characters at most. */
export const MATERIAL_ID_RULE = /^(builtin|user|doc):[a-z0-9][a-z0-9._-]{0,62}$/;
const NAME_PART_MAX = 63;
/** Leaves room for a "-n" suffix when the plain id is taken. */
const NAME_PART_BASE = 58;

export function nameSlug(name: string): string {
  const slug = name
    .toLowerCase()
    .replace(/[^a-z0-9.]+/g, "-")
    .replace(/^[-.]+|[-.]+$/g, "");
  return (slug === "" ? "material" : slug).slice(0, NAME_PART_MAX).slice(0, NAME_PART_BASE);
}

/** The id a new record of that name gets: the plain one, else the first free "-2", "-3", ... */
export function materialIdFor(scope: MaterialScope, name: string, taken: Iterable<string> = []): string {
  const used = new Set(taken);
  const base = scope + ":" + nameSlug(name);
  if (!used.has(base)) return base;
  for (let n = 2; ; n += 1) {
    const id = base + "-" + n;
    if (!used.has(id)) return id;
  }
}

export function scopeOf(id: string): MaterialScope | null {
  const scope = id.slice(0, id.indexOf(":"));
  return scope === "builtin" || scope === "user" || scope === "doc" ? scope : null;
}

/** The part after the scope. */
export function namePart(id: string): string {
  return id.slice(id.indexOf(":") + 1);
}

export function newMaterial(id: string, name: string, category?: string[]): Material {
  const material: Material = { id, name };
  if (category !== undefined) material.category = category;
  material.sources = { user: { tag: "USER" } };
  material.physical = { density: { value: 1, unit: "g/cm^3", source: "user" } };
  return material;
}

/** A copy under a new id; what the backend keeps for its own bookkeeping stays behind. */
export function duplicateMaterial(
  material: Material,
  id: string,
  name = material.name + " (copy)",
): Material {
  const copy: Material = structuredClone({ ...material, id, name });
  delete copy.legacy_keys;
  delete copy.version;
  return copy;
}
