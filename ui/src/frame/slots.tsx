// Named slots of the frame. A later part of the page fills a slot with its
// component (`fillSlot("viewport", Viewport)`); the frame renders what is
// there and never reaches into it.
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

/** Dialogs by the kind of the main store's dialog request ("params", "configurations", …). */
export type DialogSlot = `dialog.${string}`;

interface SlotStore {
  slots: Partial<Record<SlotName | DialogSlot, ComponentType>>;
}

const useSlotStore = create<SlotStore>()(() => ({ slots: {} }));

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

export function useSlot(name: SlotName | DialogSlot): ComponentType | undefined {
  return useSlotStore((state) => state.slots[name]);
}

export function Slot({ name, fallback = null }: { name: SlotName | DialogSlot; fallback?: ReactNode }) {
  const Filled = useSlot(name);
  // The filled component is a module-level component registered once, not made here.
  return Filled ? createElement(Filled) : <>{fallback}</>;
}
