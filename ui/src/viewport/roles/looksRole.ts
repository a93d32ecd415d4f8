// How the bodies look: shown or hidden, colour, placement, dimming, highlights and the
// selection's marks, display options and the section cut.
import type { Vector3 } from "three";
import type { Rgba } from "../../mesh/qovr";
import type { DisplayOptions } from "../bodyView";
import type { HighlightSet, PickRef } from "../highlights";
import type { SectionPlane } from "../sectionStore";
import type { ControllerParts } from "./parts";

export interface LooksRole {
  setVisibility(id: string, visible: boolean): void;
  hiddenBodies(): string[];
  setAppearance(id: string, color: Rgba | null): void;
  setBodyMatrix(id: string, matrix: number[] | null): void;
  setOnTop(ids: readonly string[]): void;
  setDimmed(on: boolean): void;
  setDimmedBodies(ids: ReadonlySet<string> | readonly string[] | null): void;
  setGroundGrid(on: boolean): void;
  /** Permanent highlights: pick references, or bare entity names found in any body. */
  highlight(items: readonly (PickRef | string)[]): void;
  setHighlightSets(sets: readonly HighlightSet[]): void;
  getHighlightSets(): HighlightSet[];
  /** The selection and the hovered entity, from the selection store. */
  setSelectionState(selection: readonly PickRef[], hover: PickRef | null): void;
  setDisplay(display: DisplayOptions): void;
  getDisplay(): DisplayOptions;
  setSectionPlane(
    section: { origin: Vector3 | readonly number[]; normal: Vector3 | readonly number[] } | null,
  ): void;
  getSectionPlane(): SectionPlane | null;
  setSectionCaps(on: boolean): void;
  sectionBounds(): { lo: [number, number, number]; hi: [number, number, number] } | null;
}

export function looksRole({ looks }: ControllerParts): LooksRole {
  return {
    setVisibility: (id, visible) => looks.setVisibility(id, visible),
    hiddenBodies: () => looks.hiddenBodies(),
    setAppearance: (id, color) => looks.setAppearance(id, color),
    setBodyMatrix: (id, matrix) => looks.setBodyMatrix(id, matrix),
    setOnTop: (ids) => looks.setOnTop(ids),
    setDimmed: (on) => looks.setDimmed(on),
    setDimmedBodies: (ids) => looks.setDimmedBodies(ids),
    setGroundGrid: (on) => looks.setGroundGrid(on),
    highlight: (items) => looks.highlight(items),
    setHighlightSets: (sets) => looks.setHighlightSets(sets),
    getHighlightSets: () => looks.getHighlightSets(),
    setSelectionState: (selection, hover) => looks.setSelectionState(selection, hover),
    setDisplay: (display) => looks.setDisplay(display),
    getDisplay: () => looks.getDisplay(),
    setSectionPlane: (section) => looks.setSectionPlane(section),
    getSectionPlane: () => looks.getSectionPlane(),
    setSectionCaps: (on) => looks.setSectionCaps(on),
    sectionBounds: () => looks.sectionBounds(),
  };
}
