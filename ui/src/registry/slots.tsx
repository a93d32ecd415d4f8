// Named slots of the frame. A part of the page fills a slot with its component
// (`fillSlot("browser", BrowserTree)`); the frame renders what is there and never
// reaches into it. A slot no part fills renders its fallback, most often nothing.
import { createElement, type ComponentType, type ReactNode } from "react";
import { create } from "zustand";

export type SlotName =
  | "viewport"
  | "viewportOverlays"
  | "browser"
  | "studyBrowser"
  | "printBrowser"
  | "tabs"
  | "timeline"
  | "reportPane"
  | "ribbon"
  | "featureDialog"
  | "panel.changeSets"
  | "panel.notes"
  | "panel.assistant"
  | "panel.versions"
  | "panel.optimisation"
  | "panel.plugins"
  | "menus"
  | "dialogs";

/** A dialog, named by the kind of the main store's dialog request: `dialog.<kind>`. */
export type DialogSlot = `dialog.${string}`;

interface SlotStore {
  slots: Partial<Record<SlotName | DialogSlot, ComponentType>>;
  /** Components that share a slot with whatever fills it, drawn after it in joining order. */
  shared: Partial<Record<SlotName, readonly ComponentType[]>>;
}

const NONE: readonly ComponentType[] = [];

const useSlotStore = create<SlotStore>()(() => ({ slots: {}, shared: {} }));

export function fillSlot(name: SlotName | DialogSlot, component: ComponentType): () => void {
  useSlotStore.setState((state) => ({ slots: { ...state.slots, [name]: component } }));
  return () =>
    useSlotStore.setState((state) => {
      if (state.slots[name] !== component) return state;
      const slots = { ...state.slots };
      delete slots[name];
      return { slots };
    });
}

/** Adds a component beside the slot's own (overlays, dialogs): several parts draw there at once. */
export function joinSlot(name: SlotName, component: ComponentType): () => void {
  useSlotStore.setState((state) => ({
    shared: { ...state.shared, [name]: [...(state.shared[name] ?? NONE), component] },
  }));
  return () =>
    useSlotStore.setState((state) => ({
      shared: { ...state.shared, [name]: (state.shared[name] ?? NONE).filter((c) => c !== component) },
    }));
}

export function useSlot(name: SlotName | DialogSlot): ComponentType | undefined {
  return useSlotStore((state) => state.slots[name]);
}

export function Slot({ name, fallback = null }: { name: SlotName | DialogSlot; fallback?: ReactNode }) {
  const Filled = useSlot(name);
  const shared = useSlotStore((state) =>
    name.startsWith("dialog.") ? NONE : (state.shared[name as SlotName] ?? NONE),
  );
  // The filled components are module-level components registered once, not made here.
  const own = Filled ? createElement(Filled) : <>{fallback}</>;
  if (shared.length === 0) return own;
  return (
    <>
      {own}
      {shared.map((component, i) => createElement(component, { key: i }))}
    </>
  );
}
