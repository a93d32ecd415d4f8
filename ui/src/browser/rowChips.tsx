// Chips another part of the page draws on the tree's rows (the material chip):
// registered by that part, so the tree does not depend on it.
import { createElement, type ComponentType } from "react";
import { create } from "zustand";

export interface BodyChipProps {
  /** The row's shown name. */
  name: string;
  bodyId: string;
}

export interface OccurrenceChipProps {
  name: string;
  /** The occurrence's path; its bodies are the model bodies at or below it. */
  path: string;
}

interface RowChips {
  body: ComponentType<BodyChipProps> | null;
  occurrence: ComponentType<OccurrenceChipProps> | null;
}

export const useRowChips = create<RowChips>()(() => ({ body: null, occurrence: null }));

export function registerRowChips(chips: Partial<RowChips>): () => void {
  useRowChips.setState(chips);
  return () =>
    useRowChips.setState((state) => ({
      body: state.body === chips.body ? null : state.body,
      occurrence: state.occurrence === chips.occurrence ? null : state.occurrence,
    }));
}

/** Where a body row draws the registered chip, if any. */
export function BodyChip(props: BodyChipProps) {
  const chip = useRowChips((s) => s.body);
  return chip ? createElement(chip, props) : null;
}

export function OccurrenceChip(props: OccurrenceChipProps) {
  const chip = useRowChips((s) => s.occurrence);
  return chip ? createElement(chip, props) : null;
}
