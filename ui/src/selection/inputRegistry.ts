// Every selection input on screen, and which one is armed. While one is armed,
// viewport clicks (and selections made elsewhere) go to it instead of the
// selection.

import { create } from "zustand";
import type { BodyFilter } from "./targets";
import type { HighlightLayer, PickMode, PickRef, Point3 } from "./types";

export interface InputEntry {
  id: string;
  /** Pick targets. */
  kinds: string[];
  /** Picks that show the input's current values. */
  refs: PickRef[];
  onPick(pick: PickRef | null, mode: PickMode, point: Point3 | null): void;
  acceptsBody?: BodyFilter;
  /** Takes one value and disarms itself after it. */
  single?: boolean;
}

export interface InputRegistryState {
  inputs: Record<string, InputEntry>;
  active: string | null;
  emphasis: PickRef[];
  extra: Record<string, HighlightLayer[]>;
}

export interface InputRegistryActions {
  register(entry: InputEntry): void;
  update(id: string, partial: Partial<Omit<InputEntry, "id">>): void;
  unregister(id: string): void;
  activate(id: string | null): void;
  setEmphasis(picks: readonly PickRef[]): void;
  setExtra(layer: string, layers: readonly HighlightLayer[] | null): void;
}

export type InputRegistry = InputRegistryState & InputRegistryActions;

export const initialRegistry = (): InputRegistryState => ({
  inputs: {},
  active: null,
  emphasis: [],
  extra: {},
});

export const useInputRegistry = create<InputRegistry>()((set, get) => ({
  ...initialRegistry(),
  register: (entry) => set({ inputs: { ...get().inputs, [entry.id]: entry } }),
  update: (id, partial) => {
    const inputs = get().inputs;
    if (!Object.hasOwn(inputs, id)) return;
    set({ inputs: { ...inputs, [id]: { ...inputs[id], ...partial, id } } });
  },
  unregister: (id) => {
    const { inputs, active } = get();
    if (!Object.hasOwn(inputs, id)) return;
    const rest = { ...inputs };
    delete rest[id];
    set(active === id ? { inputs: rest, active: null, emphasis: [] } : { inputs: rest });
  },
  activate: (id) => set({ active: id !== null && Object.hasOwn(get().inputs, id) ? id : null }),
  setEmphasis: (picks) => set({ emphasis: [...picks] }),
  setExtra: (layer, layers) => {
    const extra = { ...get().extra };
    if (!layers || layers.length === 0) delete extra[layer];
    else extra[layer] = [...layers];
    set({ extra });
  },
}));

export const registryState = (): InputRegistry => useInputRegistry.getState();

/**
 * Disarms the armed input and answers true, or answers false when none is
 * armed. Escape handlers call it first and close only on false.
 */
export function deactivateActiveInput(): boolean {
  const registry = registryState();
  if (registry.active === null) return false;
  useInputRegistry.setState({ active: null, emphasis: [] });
  return true;
}

/** The registry's highlight layers, later ones drawn over earlier ones. */
export function highlightSets(registry: InputRegistryState): HighlightLayer[] {
  const layers: HighlightLayer[] = [];
  for (const entry of Object.values(registry.inputs))
    if (entry.id !== registry.active && entry.refs.length > 0)
      layers.push({ refs: entry.refs, style: "tool-dim" });
  const armed = registry.active !== null ? registry.inputs[registry.active] : undefined;
  if (armed && armed.refs.length > 0) layers.push({ refs: armed.refs, style: "tool" });
  for (const list of Object.values(registry.extra)) layers.push(...list);
  if (registry.emphasis.length > 0) layers.push({ refs: registry.emphasis, style: "emphasis" });
  return layers;
}
