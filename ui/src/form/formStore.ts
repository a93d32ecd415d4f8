// The one store of form and freeform editing: which feature is open, the
// picked cage elements, the tool, display and gizmo choices, a running gizmo
// drag, and the status the backend last reported.

import { create } from "zustand";
import type { Vec3 } from "../base/vec3";
import type { PickRef } from "../selection";
import type { GizmoMode, Handle } from "./gizmo";

export type FormTool = "select" | "loop";
export type FormDisplay = "smooth" | "box";

export interface GizmoDrag {
  handle: Handle;
  /** The translation the drag shows so far, in component coordinates. */
  translate: Vec3;
  /** The drag's value: millimetres, degrees or a factor. */
  distance: number;
}

export interface FormState {
  featureId: string | null;
  selection: PickRef[];
  tool: FormTool;
  display: FormDisplay;
  loopPosition: number;
  drag: GizmoDrag | null;
  status: Record<string, unknown> | null;
  error: string | null;
  gizmo: GizmoMode;
  falloff: number;
  freeformStatus: Record<string, unknown> | null;
  deviation: boolean;
}

export interface FormActions {
  set(partial: Partial<FormState>): void;
  setSelection(selection: PickRef[]): void;
}

export type FormStore = FormState & FormActions;

export const initialFormState = (): FormState => ({
  featureId: null,
  selection: [],
  tool: "select",
  display: "smooth",
  loopPosition: 0.5,
  drag: null,
  status: null,
  error: null,
  gizmo: "move",
  falloff: 0,
  freeformStatus: null,
  deviation: false,
});

export const useFormStore = create<FormStore>()((set) => ({
  ...initialFormState(),
  set: (partial) => set(partial),
  setSelection: (selection) => set({ selection }),
}));

export const formState = (): FormStore => useFormStore.getState();
