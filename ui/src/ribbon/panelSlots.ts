// Controls a workspace's part puts inside one of its ribbon panels (a choice
// beside the panel's tools), registered by that part since the ribbon cannot
// import it.
import type { ComponentType } from "react";
import { create } from "zustand";
import type { RibbonWorkspace } from "./catalogue";

type PanelSlots = Partial<Record<RibbonWorkspace, Readonly<Record<string, ComponentType>>>>;

const NONE: Readonly<Record<string, ComponentType>> = {};

export const useRibbonPanelSlots = create<{ slots: PanelSlots }>()(() => ({ slots: {} }));

/** Shows `component` in the workspace's panel of that label, after its tools. */
export function fillRibbonPanel(
  workspace: RibbonWorkspace,
  panel: string,
  component: ComponentType,
): () => void {
  const set = (value: ComponentType | null) =>
    useRibbonPanelSlots.setState((state) => {
      const own = { ...(state.slots[workspace] ?? NONE) };
      if (value) own[panel] = value;
      else if (own[panel] === component) delete own[panel];
      return { slots: { ...state.slots, [workspace]: own } };
    });
  set(component);
  return () => set(null);
}

export const panelSlotsOf = (slots: PanelSlots, workspace: RibbonWorkspace) => slots[workspace] ?? NONE;
