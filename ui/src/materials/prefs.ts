/** Remembered preferences and import column mappings, kept in the page's local storage. */

export const PREFS_KEY = "kelda.materials.prefs";
export const MAPPINGS_KEY = "kelda.materials.mappings";
export const RECENT_KEPT = 8;
export const MAPPINGS_KEPT = 30;

export interface MaterialPrefs {
  favourites: string[];
  recent: string[];
  /** Display unit per property path: a Map, since the keys come from storage. */
  units: Map<string, string>;
  appearance: boolean;
}

/** The part of Storage the preferences use; tests hand in a plain one. */
export type KeyValueStorage = Pick<Storage, "getItem" | "setItem">;

export const emptyPrefs = (): MaterialPrefs => ({
  favourites: [],
  recent: [],
  units: new Map(),
  appearance: false,
});

const texts = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];

function readJson(storage: KeyValueStorage | null, key: string): unknown {
  try {
    const text = storage?.getItem(key);
    return text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

function writeJson(storage: KeyValueStorage | null, key: string, value: unknown): void {
  try {
    storage?.setItem(key, JSON.stringify(value));
  } catch (error) {
    console.warn("could not store " + key, error);
  }
}

export function loadPrefs(storage: KeyValueStorage | null): MaterialPrefs {
  const data = readJson(storage, PREFS_KEY);
  if (typeof data !== "object" || data === null) return emptyPrefs();
  const record = data as Record<string, unknown>;
  const units = new Map<string, string>();
  if (typeof record.units === "object" && record.units !== null && !Array.isArray(record.units)) {
    for (const [path, unit] of Object.entries(record.units))
      if (typeof unit === "string") units.set(path, unit);
  }
  return {
    favourites: texts(record.favourites),
    recent: texts(record.recent).slice(0, RECENT_KEPT),
    units,
    appearance: record.appearance === true,
  };
}

export function savePrefs(storage: KeyValueStorage | null, prefs: MaterialPrefs): void {
  writeJson(storage, PREFS_KEY, {
    favourites: prefs.favourites,
    recent: prefs.recent,
    units: Object.fromEntries(prefs.units),
    appearance: prefs.appearance,
  });
}

/** The id first, then the earlier ones without it, eight at most. */
export function withRecent(recent: readonly string[], id: string): string[] {
  return [id, ...recent.filter((r) => r !== id)].slice(0, RECENT_KEPT);
}

/** The header cells trimmed, lower-cased, blanks collapsed, joined by U+0001. */
export function headerSignature(cells: readonly unknown[]): string {
  return cells
    .map((cell) =>
      String(cell ?? "")
        .trim()
        .toLowerCase()
        .replace(/\s+/g, " "),
    )
    .join("\u0001");
}

/** Mappings by header signature; a Map keeps a header "__proto__" an ordinary key. */
export function loadMappings(storage: KeyValueStorage | null): Map<string, unknown> {
  const data = readJson(storage, MAPPINGS_KEY);
  if (typeof data !== "object" || data === null || Array.isArray(data)) return new Map();
  return new Map(Object.entries(data).slice(-MAPPINGS_KEPT));
}

/** Remembers a mapping as the newest entry, dropping the oldest beyond thirty. */
export function rememberMapping(
  mappings: ReadonlyMap<string, unknown>,
  signature: string,
  mapping: unknown,
): Map<string, unknown> {
  const next = new Map(mappings);
  next.delete(signature);
  next.set(signature, mapping);
  while (next.size > MAPPINGS_KEPT) next.delete(next.keys().next().value as string);
  return next;
}

export function saveMappings(storage: KeyValueStorage | null, mappings: ReadonlyMap<string, unknown>): void {
  // Object.fromEntries defines own properties, so "__proto__" is written as a key, not a prototype.
  writeJson(storage, MAPPINGS_KEY, Object.fromEntries(mappings));
}
