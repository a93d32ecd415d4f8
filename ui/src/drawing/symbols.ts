// The symbols drawings and 3D annotations share: tolerance rows (feature
// control frames), surface texture, welds, size tolerances, and the letters of
// datums and revisions. Pure values and rules; the forms are in SymbolForms.

export type Characteristic =
  | "straightness"
  | "flatness"
  | "circularity"
  | "cylindricity"
  | "line_profile"
  | "surface_profile"
  | "parallelism"
  | "perpendicularity"
  | "angularity"
  | "position"
  | "concentricity"
  | "coaxiality"
  | "symmetry"
  | "circular_runout"
  | "total_runout";

type DatumUse = "none" | "optional" | "required";

export interface CharacteristicInfo {
  id: Characteristic;
  label: string;
  datums: DatumUse;
  diameter: boolean;
}

const info = (id: Characteristic, label: string, datums: DatumUse, diameter: boolean) => ({
  id,
  label,
  datums,
  diameter,
});

export const CHARACTERISTICS: readonly CharacteristicInfo[] = [
  info("straightness", "Straightness", "none", true),
  info("flatness", "Flatness", "none", false),
  info("circularity", "Circularity", "none", false),
  info("cylindricity", "Cylindricity", "none", false),
  info("line_profile", "Profile of a line", "optional", false),
  info("surface_profile", "Profile of a surface", "optional", false),
  info("parallelism", "Parallelism", "required", true),
  info("perpendicularity", "Perpendicularity", "required", true),
  info("angularity", "Angularity", "required", true),
  info("position", "Position", "optional", true),
  info("concentricity", "Concentricity", "required", true),
  info("coaxiality", "Coaxiality", "required", true),
  info("symmetry", "Symmetry", "required", false),
  info("circular_runout", "Circular runout", "required", false),
  info("total_runout", "Total runout", "required", false),
];

export function characteristic(id: string): CharacteristicInfo {
  return CHARACTERISTICS.find((c) => c.id === id) ?? CHARACTERISTICS[1];
}

export type Zone = "linear" | "diameter" | "spherical";
export type Material = "mmr" | "lmr";

export interface DatumRef {
  letters: string;
  material?: Material;
}

export interface ToleranceRow {
  characteristic: Characteristic;
  value: number;
  zone?: Zone;
  material?: Material;
  datums?: DatumRef[];
}

export const DEFAULT_ROW: ToleranceRow = { characteristic: "flatness", value: 0.05 };

/** A row as it may be saved: form tolerances carry no datums, and a zone only where the characteristic allows it. */
export function normaliseRow(row: ToleranceRow): ToleranceRow {
  const kind = characteristic(row.characteristic);
  let zone = row.zone ?? "linear";
  if (zone === "diameter" && !kind.diameter) zone = "linear";
  if (zone === "spherical" && kind.id !== "position") zone = "linear";
  const next: ToleranceRow = { ...row, zone };
  if (kind.datums === "none") next.datums = [];
  return next;
}

// ---- letters ---------------------------------------------------------------------------------

/** The letters datums and revisions use: no I, O or Q, which read as digits. */
export const LETTERS = "ABCDEFGHJKLMNPRSTUVWXYZ";

/** The first letter not in use, then the first pair, else "ZZ". */
export function nextDatumLetter(used: Iterable<string>): string {
  const taken = new Set([...used].map((l) => l.toUpperCase()));
  for (const a of LETTERS) if (!taken.has(a)) return a;
  for (const a of LETTERS) for (const b of LETTERS) if (!taken.has(a + b)) return a + b;
  return "ZZ";
}

/** The revision after `last`: "A" first, a number counts up, a letter steps through the alphabet. */
export function nextRevision(last: string | null | undefined): string {
  const rev = (last ?? "").trim();
  if (rev === "") return "A";
  if (/^\d+$/.test(rev)) return String(Number(rev) + 1);
  const end = rev.slice(-1).toUpperCase();
  const at = LETTERS.indexOf(end);
  if (at < 0 || end === "Z") return rev + "A";
  return rev.slice(0, -1) + LETTERS[at + 1];
}

const DATUM_TOKEN = /^([A-Za-z]{1,2}(?:-[A-Za-z]{1,2})?)(?:\(([MmLl])\))?$/;

/** Datum references typed as text: "A, B(M) | c-d(l)". */
export function parseDatums(text: string): DatumRef[] {
  return text
    .split(/[,;\s|]+/)
    .filter((token) => token !== "")
    .map((token) => {
      const match = DATUM_TOKEN.exec(token);
      if (!match) return { letters: token.toUpperCase() };
      const material = match[2]?.toUpperCase();
      return {
        letters: match[1].toUpperCase(),
        ...(material === "M"
          ? { material: "mmr" as const }
          : material === "L"
            ? { material: "lmr" as const }
            : {}),
      };
    });
}

export function datumsText(datums: readonly DatumRef[] | undefined): string {
  return (datums ?? [])
    .map((d) => d.letters + (d.material === "mmr" ? "(M)" : d.material === "lmr" ? "(L)" : ""))
    .join(", ");
}

// ---- surface texture and welds ---------------------------------------------------------------

export interface SurfaceTexture {
  process: "removal_required" | "any" | "removal_prohibited";
  parameter?: string;
  parameter2?: string;
  method?: string;
  lay?: string;
  all_around?: boolean;
}

export const DEFAULT_TEXTURE: SurfaceTexture = { process: "removal_required", parameter: "Ra 1.6" };

export const PROCESSES = [
  ["removal_required", "machined (removal required)"],
  ["any", "any process"],
  ["removal_prohibited", "no material removal"],
] as const;

export const LAYS = [
  ["", "none"],
  ["=", "= parallel"],
  ["⊥", "⊥ perpendicular"],
  ["X", "X crossed"],
  ["M", "M multidirectional"],
  ["C", "C circular"],
  ["R", "R radial"],
  ["P", "P particulate"],
] as const;

/** Empty optional fields are left out of what is saved. */
export function cleanTexture(texture: SurfaceTexture): SurfaceTexture {
  const out: SurfaceTexture = { process: texture.process };
  for (const key of ["parameter", "parameter2", "method", "lay"] as const) {
    const value = texture[key]?.trim();
    if (value) out[key] = value;
  }
  if (texture.all_around) out.all_around = true;
  return out;
}

export interface WeldSide {
  kind: string;
  size?: string;
}

export interface Weld {
  arrow_side?: WeldSide;
  other_side?: WeldSide;
  tail?: string;
  field?: boolean;
  all_around?: boolean;
}

export const DEFAULT_WELD: Weld = { arrow_side: { kind: "fillet", size: "a4" } };

export const WELD_KINDS = [
  ["none", "none"],
  ["fillet", "fillet"],
  ["square_butt", "square butt"],
  ["v_butt", "V butt"],
  ["bevel", "bevel"],
  ["u_butt", "U butt"],
  ["j_butt", "J butt"],
  ["plug", "plug / slot"],
  ["spot", "spot"],
  ["seam", "seam"],
  ["edge", "edge"],
] as const;

/** A weld symbol needs a kind on at least one side. */
export function weldHasKind(weld: Weld): boolean {
  const kind = (side?: WeldSide) => side !== undefined && side.kind !== "none" && side.kind !== "";
  return kind(weld.arrow_side) || kind(weld.other_side);
}

// ---- size tolerances ---------------------------------------------------------------------------

export type SizeTolerance =
  | "none"
  | { kind: "symmetric"; value: number }
  | { kind: "deviation" | "limits"; upper: number; lower: number }
  | { kind: "fit"; fit: string };

export type ToleranceKind = "none" | "symmetric" | "deviation" | "limits" | "fit";

/** What a newly chosen tolerance kind starts with; drawings and 3D annotations differ in the lower deviation. */
export interface ToleranceDefaults {
  symmetric: number;
  upper: number;
  lower: number;
  fit: string;
}

export const DRAWING_TOLERANCE: ToleranceDefaults = { symmetric: 0.1, upper: 0.1, lower: -0.1, fit: "H7" };
export const PMI_TOLERANCE: ToleranceDefaults = { symmetric: 0.1, upper: 0.1, lower: 0, fit: "H7" };

export function toleranceKind(tolerance: SizeTolerance | null | undefined): ToleranceKind {
  if (!tolerance || tolerance === "none") return "none";
  return tolerance.kind;
}

export function startTolerance(kind: ToleranceKind, defaults: ToleranceDefaults): SizeTolerance {
  switch (kind) {
    case "none":
      return "none";
    case "symmetric":
      return { kind, value: defaults.symmetric };
    case "fit":
      return { kind, fit: defaults.fit };
    default:
      return { kind, upper: defaults.upper, lower: defaults.lower };
  }
}
