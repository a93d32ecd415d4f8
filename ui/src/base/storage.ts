// The page's local storage, where settings and layouts are remembered on this computer.

/** The part of the Storage interface the page uses, so tests can hand in a map. */
export type KeyValueStore = Pick<Storage, "getItem" | "setItem" | "removeItem">;

/** The page's local storage, or none where the environment has none or refuses it. */
export function pageStorage(): KeyValueStore | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}
