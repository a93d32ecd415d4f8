import { useRef, useSyncExternalStore } from "react";
import { useShallow } from "zustand/react/shallow";
import { commandsVersion, subscribeCommands } from "../registry/commands";
import { useFrameStore, type FrameStore, useMainStore, type MainStore } from "../store";
import { useTabsStore } from "../session";
import { watchFields } from "../base/watchFields";

// What a command's enabled rule or label may read, besides the command table: these fields of
// the stores. A change of any of them may change what a command control shows.
const MAIN_FIELDS = ["docId", "selectedFeatureId", "schema", "theme", "connection", "menu"] as const;
const mainFields = (s: MainStore) => MAIN_FIELDS.map((field) => s[field]);
const frameFields = (s: FrameStore) => s.fileBusy;

/**
 * Re-renders when anything a command's enabled rule or label may read
 * changes: the stores and the command table.
 */
export function useCommandState(): void {
  useSyncExternalStore(subscribeCommands, commandsVersion);
  useMainStore(useShallow(mainFields));
  useFrameStore(frameFields);
  useTabsStore((s) => s.tabs.length);
}

const listeners = new Set<() => void>();
let stopFollowing: (() => void) | null = null;

/** Tells the listeners whenever what useCommandState follows changes; follows the stores while any listens. */
function subscribeCommandState(listener: () => void): () => void {
  listeners.add(listener);
  if (stopFollowing === null) {
    const tell = () => {
      for (const each of [...listeners]) each();
    };
    const stops = [
      subscribeCommands(tell),
      watchFields(useMainStore, MAIN_FIELDS, tell),
      watchFields(useFrameStore, [frameFields], tell),
      watchFields(useTabsStore, [(s) => s.tabs.length], tell),
    ];
    stopFollowing = () => stops.forEach((stop) => stop());
  }
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0) {
      stopFollowing?.();
      stopFollowing = null;
    }
  };
}

/** The same flat record: every field the same by Object.is. */
export function sameFields<T extends object>(a: T, b: T): boolean {
  const keys = Object.keys(a) as (keyof T)[];
  return keys.length === Object.keys(b).length && keys.every((key) => Object.is(a[key], b[key]));
}

/**
 * What a command control shows, read by `read` (from the command table and the stores) whenever
 * useCommandState would re-render, but re-rendering the control only when that changed: a
 * control redraws when its own command's state changes, not with every other command's.
 */
export function useCommandValue<T extends object>(read: () => T): T {
  const last = useRef<T | null>(null);
  const snapshot = () => {
    const now = read();
    if (last.current !== null && sameFields(last.current, now)) return last.current;
    last.current = now;
    return now;
  };
  return useSyncExternalStore(subscribeCommandState, snapshot, snapshot);
}
