// A chunk of the page loaded on first use (see lazy.tsx): asked for once, its value kept once it
// came, a failed load told in a toast and asked for again on the next use.
import { errorText } from "../base/errors";
import { mainState } from "../store/mainStore";

export const LAZY_TEXTS = {
  failed: (what: string, error: string) => `Could not load ${what}: ${error}`,
  loading: (what: string) => `Loading ${what}…`,
} as const;

/** One chunk's module, asked for at most once at a time, its value kept once it came. */
export interface Chunk<T> {
  /** What the chunk holds, as the failure toast names it ("the Optimise panel"). */
  readonly what: string;
  /** The value once loaded. */
  current(): T | undefined;
  /** The last failure's text since the last attempt, or null. */
  failure(): string | null;
  /** Loads the chunk (once; again after a failure) and answers its value. */
  load(): Promise<T>;
  subscribe(listener: () => void): () => void;
}

export function chunk<T>(what: string, load: () => Promise<T>): Chunk<T> {
  let value: T | undefined;
  let loaded = false;
  let pending: Promise<T> | null = null;
  let failure: string | null = null;
  const listeners = new Set<() => void>();
  const changed = () => listeners.forEach((listener) => listener());
  return {
    what,
    current: () => value,
    failure: () => failure,
    load() {
      if (loaded) return Promise.resolve(value as T);
      pending ??= load().then(
        (result) => {
          value = result;
          loaded = true;
          failure = null;
          pending = null;
          changed();
          return result;
        },
        (error: unknown) => {
          pending = null;
          failure = errorText(error);
          mainState().toast("error", LAZY_TEXTS.failed(what, failure));
          changed();
          throw error;
        },
      );
      return pending;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
