/**
 * The view-only section cut of each document, and the display style and
 * hidden-edge switch of the navigation bar.
 */
import { create } from "zustand";
import { add, scale, unit, type Vec3 } from "../base/vec3";
import type { DisplayStyle } from "./bodyView";

export type SectionAxis = "x" | "y" | "z" | "plane";

export interface SectionCut {
  axis: SectionAxis;
  offset: number;
  flip: boolean;
  base?: { origin: [number, number, number]; normal: [number, number, number]; label?: string };
}

/** Where a cut lies, as plain numbers: the page's stores and feeds read it without three.js. */
export interface SectionPlane {
  origin: Vec3;
  normal: Vec3;
}

const AXIS_NORMALS: Record<Exclude<SectionAxis, "plane">, Vec3> = {
  x: [1, 0, 0],
  y: [0, 1, 0],
  z: [0, 0, 1],
};

/** The cut's plane; a normal shorter than 1e-12 means there is no cut. */
export function sectionPlane(cut: SectionCut): SectionPlane | null {
  let normal: Vec3;
  let origin: Vec3;
  if (cut.axis === "plane") {
    const n = unit(cut.base ? [...cut.base.normal] : [0, 0, 1]);
    if (!n) return null;
    normal = n;
    origin = add(cut.base ? cut.base.origin : [0, 0, 0], scale(normal, cut.offset));
  } else {
    normal = AXIS_NORMALS[cut.axis];
    origin = scale(normal, cut.offset);
  }
  return { origin, normal: cut.flip ? scale(normal, -1) : [...normal] };
}

export interface SectionState {
  sections: Record<string, SectionCut | null>;
  caps: boolean;
  displayStyle: DisplayStyle;
  hiddenEdges: boolean;
  setSection(docId: string, cut: SectionCut | null): void;
  setCaps(on: boolean): void;
  setDisplayStyle(style: DisplayStyle): void;
  setHiddenEdges(on: boolean): void;
}

export const useSectionStore = create<SectionState>((set) => ({
  sections: {},
  caps: true,
  displayStyle: "shadedEdges",
  hiddenEdges: false,
  setSection: (docId, cut) => set((s) => ({ sections: { ...s.sections, [docId]: cut } })),
  setCaps: (caps) => set({ caps }),
  setDisplayStyle: (displayStyle) => set({ displayStyle }),
  setHiddenEdges: (hiddenEdges) => set({ hiddenEdges }),
}));
