// A selection input on screen: registered while shown, armed on request, and
// turning picks into its values through a codec.

import { useCallback, useEffect, useMemo, useRef } from "react";
import { useMainStore } from "../store";
import type { PickCodec } from "./codecs";
import { registryState, useInputRegistry } from "./inputRegistry";
import { meshIndex } from "./meshIndex";
import { bodyMetaFor, chipsOf, receivePick, type Chip } from "./selectionInput";
import type { PickMode, PickRef, Point3 } from "./types";

export interface SelectionInputOptions<V> {
  id: string;
  /** Pick targets. */
  kinds: string[];
  values: V[];
  codec: PickCodec<V>;
  multiple: boolean;
  onChange: (values: V[], point: Point3 | null) => void;
  resolve?: (pick: PickRef) => V | null;
  toggle?: boolean;
  max?: number;
  autoActivate?: boolean;
}

export interface SelectionInputHandle<V> {
  id: string;
  active: boolean;
  activate(): void;
  deactivate(): void;
  toggleActive(): void;
  chips: Chip<V>[];
  remove(index: number): void;
  clear(): void;
  hoverChip(index: number | null): void;
}

export function useSelectionInput<V>(options: SelectionInputOptions<V>): SelectionInputHandle<V> {
  const { id, kinds, values, codec } = options;
  const mesh = useMainStore((s) => s.qovr ?? s.mesh);
  const features = useMainStore((s) => s.document?.features);
  const index = meshIndex(mesh);
  const names = useCallback(
    (featureId: string) => (features ?? []).find((f) => f.id === featureId)?.name ?? featureId,
    [features],
  );
  const chips = useMemo(() => chipsOf(values, codec, index, names), [values, codec, index, names]);
  const refs = useMemo(() => chips.flatMap((chip) => chip.refs), [chips]);
  const active = useInputRegistry((s) => s.active === id);

  // Picks can arrive several at once, before the values come back through a render.
  const latest = useRef({ options, values, index, features });
  useEffect(() => {
    latest.current = { options, values, index, features };
  });

  const onPick = useCallback((pick: PickRef | null, _mode: PickMode, point: Point3 | null) => {
    if (pick === null) return;
    const { options: o, values: current, index: ix, features: fs } = latest.current;
    const meta = bodyMetaFor(pick.bodyId, ix, (fid) => (fs ?? []).find((f) => f.id === fid));
    const outcome = receivePick(o, current, pick, meta, point);
    if (outcome.kind === "ignored") return;
    latest.current = { ...latest.current, values: outcome.values };
    o.onChange(outcome.values, outcome.point);
    if (outcome.disarm && registryState().active === o.id) registryState().activate(null);
  }, []);

  // Registered once per id, kinds and body filter: a codec made again with each render
  // must not re-register the input, which would disarm it.
  const kindsKey = JSON.stringify(kinds);
  const acceptsBody = codec.acceptsBody;
  useEffect(() => {
    const registry = registryState();
    registry.register({
      id,
      kinds: JSON.parse(kindsKey) as string[],
      refs: [],
      onPick,
      single: !latest.current.options.multiple,
      ...(acceptsBody ? { acceptsBody } : {}),
    });
    if (latest.current.options.autoActivate) registry.activate(id);
    return () => registryState().unregister(id);
  }, [id, kindsKey, acceptsBody, onPick]);

  useEffect(() => {
    registryState().update(id, { refs, single: !options.multiple });
  }, [id, refs, options.multiple, kindsKey, acceptsBody]);

  return {
    id,
    active,
    chips,
    activate: () => registryState().activate(id),
    deactivate: () => {
      if (registryState().active === id) registryState().activate(null);
    },
    toggleActive: () => registryState().activate(registryState().active === id ? null : id),
    remove: (at) => {
      registryState().setEmphasis([]);
      options.onChange(
        values.filter((_, i) => i !== at),
        null,
      );
    },
    clear: () => options.onChange([], null),
    hoverChip: (at) => registryState().setEmphasis(at === null ? [] : (chips[at]?.refs ?? [])),
  };
}
