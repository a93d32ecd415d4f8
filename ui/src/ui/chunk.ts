// A chunk of the page loaded on first use (see lazy.tsx): asked for once, its value kept once it
// came, a failed load told in a toast and asked for again on the next use.
import { createElement, useEffect, useSyncExternalStore, type ComponentType, type ReactNode } from "react";
import { errorText } from "../base/errors";
import { mainState } from "../store";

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

/**
 * Calls on a chunk's module that answer what the work answers: at once when the module has
 * loaded and no earlier call waits for it, else once it came, after the calls made before
 * (undefined when it failed to load; the chunk tells the failure and the next call asks again).
 */
export function callsOn<M>(from: Chunk<M>): <R>(work: (module: M) => R) => R | Promise<R | undefined> {
  let waiting = 0;
  return <R>(work: (module: M) => R) => {
    const loaded = from.current();
    if (loaded !== undefined && waiting === 0) return work(loaded);
    waiting += 1;
    return from.load().then(
      (module) => {
        waiting -= 1;
        return work(module);
      },
      () => {
        waiting -= 1;
        return undefined;
      },
    );
  };
}

export interface LazyOptions<P> {
  /**
   * Whether the component is wanted now, a hook over its properties and the stores it reads:
   * until it first says so, nothing is loaded or drawn. Absent: wanted whenever drawn.
   */
  useWanted?: (props: P) => boolean;
  /** What stands in while the chunk loads or after it failed: a panel's frame with a spinner. */
  placeholder?: (props: P, state: { failure: string | null }) => ReactNode;
}

/** A component from a chunk, drawn where the real one is once it came. */
export function lazyComponent<P extends object>(
  from: Chunk<ComponentType<P>>,
  options: LazyOptions<P> = {},
): ComponentType<P> {
  const { useWanted = () => true, placeholder } = options;
  function Lazy(props: P) {
    const loaded = useSyncExternalStore(from.subscribe, from.current, from.current);
    const failure = useSyncExternalStore(from.subscribe, from.failure, from.failure);
    const wanted = useWanted(props);
    useEffect(() => {
      // A failed chunk is asked for again when the part is next shown or wanted, not on every redraw.
      if (wanted && from.current() === undefined) void from.load().catch(() => undefined);
    }, [wanted]);
    if (loaded) return createElement(loaded, props);
    if (!wanted || !placeholder) return null;
    return placeholder(props, { failure });
  }
  Lazy.displayName = "Lazy(" + from.what + ")";
  return Lazy;
}

/** A component of a module that is a chunk of its own: one chunk may give several components. */
export function fromChunk<M, P extends object>(
  from: Chunk<M>,
  pick: (module: M) => ComponentType<P>,
): Chunk<ComponentType<P>> {
  let picked: ComponentType<P> | undefined;
  return {
    what: from.what,
    current: () => {
      const module = from.current();
      if (module === undefined) return undefined;
      picked ??= pick(module);
      return picked;
    },
    failure: from.failure,
    load: () => from.load().then((module) => (picked ??= pick(module))),
    subscribe: from.subscribe,
  };
}
