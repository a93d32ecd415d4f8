// A tool's picks: a selection input registered while the tool is open and armed
// at once, taking up to a number of picks of its kinds (no toggling; a pick
// past the limit pushes out the oldest). A tool may turn a click into a pick of
// its own (the measure tool's snapped points).

import { useCallback, useEffect, useId, useMemo, useRef, useState } from "react";
import { useMainStore } from "../store";
import { registryState, useInputRegistry, type PickRef, type Point3 } from "../selection";
import { isPointPick, pickLabel, toolPickKey, type ToolPick } from "./entitySpecs";

export interface ToolPicksOptions {
  kinds: readonly string[];
  max: number;
  /** Armed as soon as registered (and again when the kinds change). */
  armed?: boolean;
  /** The tool's own reading of a click; null falls back to the entity. */
  resolve?: (pick: PickRef, point: Point3 | null) => ToolPick | null;
  /** A fixed id ("inspect:distance:a"), else "pick:" and a unique suffix. */
  id?: string;
}

export interface ToolPicks {
  id: string;
  picks: ToolPick[];
  active: boolean;
  activate(): void;
  remove(index: number): void;
  clear(): void;
}

export function withPick(picks: readonly ToolPick[], pick: ToolPick, max: number): ToolPick[] {
  const key = toolPickKey(pick);
  if (picks.some((p) => toolPickKey(p) === key)) return [...picks];
  return [...picks, pick].slice(-Math.max(1, max));
}

function bodyName(bodyId: string): string | undefined {
  const meta = (useMainStore.getState().qovr?.bodies ?? []).find((b) => b.meta.id === bodyId)?.meta;
  return typeof meta?.name === "string" ? meta.name : undefined;
}

export function useToolPicks(options: ToolPicksOptions): ToolPicks {
  const unique = useId();
  const id = options.id ?? "pick:" + unique;
  const kindsKey = JSON.stringify(options.kinds);
  // Picks made under other kinds are dropped with them.
  const [held, setHeld] = useState<{ kinds: string; picks: ToolPick[] }>({ kinds: kindsKey, picks: [] });
  const picks = useMemo(() => (held.kinds === kindsKey ? held.picks : []), [held, kindsKey]);
  const setPicks = useCallback(
    (next: ToolPick[] | ((p: ToolPick[]) => ToolPick[])) =>
      setHeld((h) => {
        const current = h.kinds === kindsKey ? h.picks : [];
        return { kinds: kindsKey, picks: typeof next === "function" ? next(current) : next };
      }),
    [kindsKey],
  );
  const latest = useRef({ options, picks, setPicks });
  useEffect(() => {
    latest.current = { options, picks, setPicks };
  });
  const active = useInputRegistry((s) => s.active === id);
  const armed = options.armed ?? true;

  useEffect(() => {
    const registry = registryState();
    registry.register({
      id,
      kinds: JSON.parse(kindsKey) as string[],
      refs: [],
      onPick: (pick, _mode, point) => {
        if (pick === null) return;
        const { options: o, picks: current, setPicks: store } = latest.current;
        const own = o.resolve?.(pick, point) ?? { ref: pick, label: pickLabel(pick, bodyName) };
        const next = withPick(current, own, o.max);
        latest.current = { ...latest.current, picks: next };
        store(next);
      },
    });
    if (armed) registry.activate(id);
    return () => registryState().unregister(id);
  }, [id, kindsKey, armed]);

  useEffect(() => {
    const refs = picks.flatMap((p) => (isPointPick(p) ? [] : [p.ref]));
    registryState().update(id, { refs });
  }, [id, picks]);

  return {
    id,
    picks,
    active,
    activate: useCallback(() => registryState().activate(id), [id]),
    remove: useCallback((index: number) => setPicks((p) => p.filter((_, i) => i !== index)), [setPicks]),
    clear: useCallback(() => setPicks([]), [setPicks]),
  };
}
