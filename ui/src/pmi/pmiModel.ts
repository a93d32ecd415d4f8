// 3D annotations as the document keeps them and the backend lays them out,
// and the new-annotation draft with the rule that builds an item from it.
import {
  DEFAULT_ROW,
  DEFAULT_TEXTURE,
  nextDatumLetter,
  normaliseRow,
  cleanTexture,
  type SizeTolerance,
  type SurfaceTexture,
  type ToleranceRow,
} from "../drawing/symbols";
import { asText, asNumber } from "../base/json";

export type PmiKind = "datum" | "geometric_tolerance" | "dimension" | "surface_finish" | "datum_system";
export type PmiStatus = "ok" | "repaired" | "dangling" | "error";
export type Vec3 = [number, number, number];

export interface ModelRef {
  feature_id: string;
  role: string;
  kind: string;
}

export interface PmiItem {
  id: string;
  kind: PmiKind;
  label?: string;
  letter?: string;
  targets?: { ref: ModelRef }[];
  rows?: ToleranceRow[];
  above?: string;
  texture?: SurfaceTexture;
  type?: "distance" | "angle" | "diameter" | "radius";
  a?: { ref: ModelRef };
  b?: { ref: ModelRef };
  tolerance?: SizeTolerance;
  datums?: string[];
  csys?: string;
  offset?: Vec3 | null;
}

export interface PmiLayoutItem {
  id: string;
  kind: string;
  status: PmiStatus;
  anchor: Vec3 | null;
  at: Vec3 | null;
  svg: string;
  width: number;
  height: number;
  text: string;
  message: string;
  warnings: string[];
  highlight: { body: string; kind: string; name: string }[];
}

export const PMI_TEXTS = {
  panel: "3D annotations",
  list: "Annotations",
  empty: "No 3D annotations yet.",
  selected: "Selected annotation",
  newAnnotation: "New annotation",
  add: "Add",
  autoPosition: "Auto position",
  autoPositionTip: "Place the label along the face normal",
  noCsys:
    "Add a coordinate system first (Construct > Coordinate System): its origin and axes are the datum reference frame.",
  datumsLabel: "Datums (primary | secondary | tertiary)",
  remove: (name: string) => "Delete " + name,
} as const;

export const PMI_KINDS = [
  ["datum", "Datum feature"],
  ["geometric_tolerance", "Geometric tolerance"],
  ["dimension", "Dimension"],
  ["surface_finish", "Surface texture"],
  ["datum_system", "Datum system (coordinate system)"],
] as const;

export const DIMENSION_TYPES = [
  ["distance", "distance (two faces)"],
  ["angle", "angle (two planes)"],
  ["diameter", "diameter"],
  ["radius", "radius"],
] as const;

const STATUSES: readonly PmiStatus[] = ["ok", "repaired", "dangling", "error"];
const vec = (v: unknown): Vec3 | null =>
  Array.isArray(v) && v.length >= 3 && v.slice(0, 3).every((n) => typeof n === "number" && Number.isFinite(n))
    ? [v[0], v[1], v[2]]
    : null;

export function readLayoutItems(raw: unknown): PmiLayoutItem[] {
  const items = (raw as { items?: unknown })?.items;
  if (!Array.isArray(items)) return [];
  return (items as Record<string, unknown>[]).map((item) => ({
    id: asText(item.id),
    kind: asText(item.kind),
    status: STATUSES.includes(item.status as PmiStatus) ? (item.status as PmiStatus) : "ok",
    anchor: vec(item.anchor),
    at: vec(item.at),
    svg: asText(item.svg),
    width: asNumber(item.width, 10) || 10,
    height: asNumber(item.height, 5) || 5,
    text: asText(item.text),
    message: asText(item.message),
    warnings: Array.isArray(item.warnings) ? item.warnings.map(String) : [],
    highlight: Array.isArray(item.highlight)
      ? (item.highlight as Record<string, unknown>[]).map((h) => ({
          body: asText(h.body),
          kind: asText(h.kind),
          name: asText(h.name),
        }))
      : [],
  }));
}

/** Pixels per millimetre of a label on screen. */
export const LABEL_SCALE = 3.2;

export const labelSize = (item: Pick<PmiLayoutItem, "width" | "height">) => ({
  width: item.width * LABEL_SCALE,
  height: item.height * LABEL_SCALE,
});

// ---- the draft ---------------------------------------------------------------------------------

export interface PmiDraft {
  kind: PmiKind;
  letter: string;
  /** Faces (and edges for geometric tolerances); for dimensions the first face. */
  targets: ModelRef[];
  second: ModelRef | null;
  row: ToleranceRow;
  above: string;
  type: "distance" | "angle" | "diameter" | "radius";
  tolerance: SizeTolerance;
  texture: SurfaceTexture;
  datums: string;
  csys: string | null;
}

export function usedLetters(items: readonly PmiItem[]): string[] {
  return items.filter((i) => i.kind === "datum" && i.letter).map((i) => i.letter!);
}

export function newDraft(items: readonly PmiItem[], csys: string | null): PmiDraft {
  return {
    kind: "datum",
    letter: nextDatumLetter(usedLetters(items)),
    targets: [],
    second: null,
    row: DEFAULT_ROW,
    above: "",
    type: "distance",
    tolerance: "none",
    texture: DEFAULT_TEXTURE,
    datums: "A|B|C",
    csys,
  };
}

/** The datum system's letters: upper case, split at "|", trimmed, blanks dropped. */
export function datumLetters(text: string): string[] {
  return text
    .toUpperCase()
    .split("|")
    .map((t) => t.trim())
    .filter((t) => t !== "");
}

const targetsOf = (refs: readonly ModelRef[]) => refs.map((ref) => ({ ref }));

/** The item the draft would add, or null when something it needs is missing. */
export function buildItem(draft: PmiDraft, id: string): PmiItem | null {
  switch (draft.kind) {
    case "datum": {
      const letter = draft.letter.trim().toUpperCase();
      return draft.targets.length > 0 && letter
        ? { id, kind: "datum", letter, targets: targetsOf(draft.targets) }
        : null;
    }
    case "geometric_tolerance":
      return draft.targets.length > 0
        ? {
            id,
            kind: "geometric_tolerance",
            targets: targetsOf(draft.targets),
            rows: [normaliseRow(draft.row)],
            ...(draft.above.trim() ? { above: draft.above.trim() } : {}),
          }
        : null;
    case "surface_finish":
      return draft.targets.length > 0
        ? {
            id,
            kind: "surface_finish",
            targets: targetsOf(draft.targets),
            texture: cleanTexture(draft.texture),
          }
        : null;
    case "datum_system": {
      const datums = datumLetters(draft.datums);
      return draft.csys && datums.length >= 1 && datums.length <= 3
        ? { id, kind: "datum_system", datums, csys: draft.csys }
        : null;
    }
    case "dimension": {
      const a = draft.targets[0];
      const twoFaces = draft.type === "distance" || draft.type === "angle";
      if (!a || (twoFaces && !draft.second)) return null;
      return {
        id,
        kind: "dimension",
        type: draft.type,
        a: { ref: a },
        ...(twoFaces ? { b: { ref: draft.second! } } : {}),
        ...(draft.tolerance !== "none" ? { tolerance: draft.tolerance } : {}),
      };
    }
  }
}

export const kindText = (kind: string) => kind.replaceAll("_", " ");

/** The label's accessible name and its tooltip. */
export function labelTexts(item: PmiLayoutItem): { name: string; tip: string } {
  return {
    name: kindText(item.kind) + " " + item.text,
    tip: [item.text, item.message, ...item.warnings].filter((t) => t !== "").join("\n"),
  };
}

export function statusIntent(status: PmiStatus): "success" | "warning" | "danger" {
  return status === "ok" ? "success" : status === "repaired" ? "warning" : "danger";
}
