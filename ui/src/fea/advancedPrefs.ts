// Which sections of the study dialog show their advanced settings, remembered
// in local storage as a JSON object of section id -> boolean.

export const ADVANCED_KEY = "kelda.fea.advanced";

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export function pageStorage(): KeyValueStorage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/** The open sections; entries that are not booleans are ignored, and so is text that is no JSON object. */
export function readAdvanced(storage: KeyValueStorage | null): Record<string, boolean> {
  let parsed: unknown;
  try {
    parsed = JSON.parse(storage?.getItem(ADVANCED_KEY) ?? "{}");
  } catch {
    return {};
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return {};
  return Object.fromEntries(Object.entries(parsed).filter(([, v]) => typeof v === "boolean")) as Record<
    string,
    boolean
  >;
}

export function writeAdvanced(storage: KeyValueStorage | null, section: string, open: boolean): void {
  const next = { ...readAdvanced(storage), [section]: open };
  try {
    storage?.setItem(ADVANCED_KEY, JSON.stringify(next));
  } catch {
    // A full or refused storage only forgets the choice.
  }
}
