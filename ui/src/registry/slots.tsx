// Named slots of the frame. A part of the page fills a slot with its component
// (`fillSlot("browser", BrowserTree)`), or joins a shared slot beside the other
// parts there (`joinSlot("viewportOverlays", SketchLayer)`); the frame renders
// what is there and never reaches into it. A slot no part fills renders its
// fallback, most often nothing.
import { createElement, type ComponentType, type ReactNode } from "react";
import { create } from "zustand";
import type { DialogKind } from "../store";

/** The slots one part fills. */
export const SINGLE_SLOTS = [
  "viewport",
  "browser",
  // The assembly's joints, a folder of the browser tree under the root.
  "browserJoints",
  // The document's routes, a section of the browser tree under the root.
  "browserRoutes",
  // The reports the backend keeps, the browser tree's last section under the root.
  "browserReports",
  "studyBrowser",
  "printBrowser",
  "tabs",
  "timeline",
  "reportPane",
  "ribbon",
  "featureDialog",
  "panel.changeSets",
  "panel.notes",
  "panel.assistant",
  "panel.versions",
  "panel.optimisation",
  "panel.plugins",
  "menus",
] as const;

/** The slots every part that has something there joins: overlays over the viewport, dialogs over the frame. */
export const SHARED_SLOTS = ["viewportOverlays", "dialogs"] as const;

export type SingleSlotName = (typeof SINGLE_SLOTS)[number];
export type SharedSlotName = (typeof SHARED_SLOTS)[number];
export type SlotName = SingleSlotName | SharedSlotName;

/** Dialogs by the kind of the main store's dialog request ("dialog.params"); the feature dialog has a slot of its own. */
export type DialogSlot = `dialog.${Exclude<DialogKind, "feature">}`;

export function dialogSlot(kind: DialogKind): "featureDialog" | DialogSlot {
  return kind === "feature" ? "featureDialog" : `dialog.${kind}`;
}

interface SlotStore {
  slots: Partial<Record<SingleSlotName | DialogSlot, ComponentType>>;
  /** The components of each shared slot, drawn in joining order. */
  shared: Partial<Record<SharedSlotName, readonly ComponentType[]>>;
}

const NONE: readonly ComponentType[] = [];

const useSlotStore = create<SlotStore>()(() => ({ slots: {}, shared: {} }));

export function fillSlot(name: SingleSlotName | DialogSlot, component: ComponentType): () => void {
  useSlotStore.setState((state) => ({ slots: { ...state.slots, [name]: component } }));
  return () =>
    useSlotStore.setState((state) => {
      if (state.slots[name] !== component) return state;
      const slots = { ...state.slots };
      delete slots[name];
      return { slots };
    });
}

/** Adds a component to a shared slot beside those already there: several parts draw there at once. */
export function joinSlot(name: SharedSlotName, component: ComponentType): () => void {
  useSlotStore.setState((state) => ({
    shared: { ...state.shared, [name]: [...(state.shared[name] ?? NONE), component] },
  }));
  return () =>
    useSlotStore.setState((state) => ({
      shared: { ...state.shared, [name]: (state.shared[name] ?? NONE).filter((c) => c !== component) },
    }));
}

const isShared = (name: string): name is SharedSlotName => (SHARED_SLOTS as readonly string[]).includes(name);

/** Whether something fills the slot now: its component, or for a shared slot at least one. */
export function slotFilled(name: SlotName | DialogSlot): boolean {
  const state = useSlotStore.getState();
  return isShared(name) ? (state.shared[name] ?? NONE).length > 0 : state.slots[name] !== undefined;
}

export function Slot({ name, fallback = null }: { name: SlotName | DialogSlot; fallback?: ReactNode }) {
  // The components are module-level components registered once, not made here.
  const own = useSlotStore((state) => (isShared(name) ? undefined : state.slots[name]));
  const shared = useSlotStore((state) => (isShared(name) ? (state.shared[name] ?? NONE) : NONE));
  if (own) return createElement(own);
  if (shared.length === 0) return <>{fallback}</>;
  return <>{shared.map((component, i) => createElement(component, { key: i }))}</>;
}
