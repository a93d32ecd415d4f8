/**
 * The view-only section cut of each document, and the display style and
 * hidden-edge switch of the navigation bar.
 */
import { Plane, Vector3 } from "three";
import { create } from "zustand";
import type { DisplayStyle } from "./bodyView";

export type SectionAxis = "x" | "y" | "z" | "plane";

export interface SectionCut {
  axis: SectionAxis;
  offset: number;
  flip: boolean;
  base?: { origin: [number, number, number]; normal: [number, number, number]; label?: string };
}

export interface SectionPlane {
  origin: Vector3;
  normal: Vector3;
}

/** The cut's plane; a normal shorter than 1e-12 means there is no cut. */
export function sectionPlane(cut: SectionCut): SectionPlane | null {
  let normal: Vector3;
  let origin: Vector3;
  if (cut.axis === "plane") {
    const n = cut.base ? new Vector3(...cut.base.normal) : new Vector3(0, 0, 1);
    if (n.length() < 1e-12) return null;
    normal = n.normalize();
    origin = (cut.base ? new Vector3(...cut.base.origin) : new Vector3()).addScaledVector(normal, cut.offset);
  } else {
    normal = new Vector3().setComponent({ x: 0, y: 1, z: 2 }[cut.axis], 1);
    origin = normal.clone().multiplyScalar(cut.offset);
  }
  if (cut.flip) normal.negate();
  return { origin, normal };
}

/** The clipping plane keeping the side opposite the normal: normal -n, constant n·origin. */
export function clippingPlane(section: SectionPlane): Plane | null {
  if (section.normal.length() < 1e-12) return null;
  const n = section.normal.clone().normalize();
  return new Plane(n.clone().negate(), n.dot(section.origin));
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
