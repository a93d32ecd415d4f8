/** The material record as the page reads and writes it; the backend keeps any field not named here. */
import { MATERIAL_ELASTIC_NAMES } from "../schema/defs/document";

export type MaterialScope = "builtin" | "user" | "doc";
export type Basis = "typical" | "minimum";
export type SourceTag = "STD" | "SPEC" | "REF" | "EST" | "USER";

export interface MaterialValue {
  value: number;
  unit: string;
  source?: string | null;
  basis?: Basis;
}

export interface MaterialSource {
  tag: SourceTag;
  standard?: string | null;
  document?: string | null;
  clause?: string | null;
  reference?: string | null;
  url?: string | null;
  date?: string | null;
  author?: string | null;
  note?: string | null;
  verified?: string | null;
}

export interface Designation {
  system: string;
  value: string;
}

export type ElasticKind = "transversely_isotropic" | "orthotropic";

export const ELASTIC_NAMES = MATERIAL_ELASTIC_NAMES;
export type ElasticName = (typeof ELASTIC_NAMES)[number];
export type Elastic = { kind: ElasticKind } & { [K in ElasticName]?: MaterialValue | null };

export const STRENGTH_NAMES = ["xt", "xc", "yt", "yc", "zt", "zc", "s12", "s13", "s23"] as const;
export type StrengthName = (typeof STRENGTH_NAMES)[number];
export type Strength = { [K in StrengthName]?: MaterialValue | null };

export interface TemperatureTable {
  property: string;
  unit: string;
  source?: string | null;
  basis?: Basis;
  points: [number, number][];
}

export interface SectionTable {
  property: string;
  unit: string;
  source?: string | null;
  basis?: Basis;
  dimension: "thickness" | "diameter";
  rows: [number, number, number][];
}

export interface StressStrainCurve {
  kind: "engineering" | "true";
  temperature?: number | null;
  source?: string | null;
  points: [number, number][];
}

export interface Cyclic {
  backstresses: [number, number][];
  isotropic?: "none" | "voce" | "curve";
  q?: number | null;
  b?: number | null;
  curves?: { temperature: number; backstresses: [number, number][] }[];
  source?: string | null;
}

export interface Hyperelastic {
  model: "neo_hooke" | "mooney_rivlin";
  c10: number;
  c01?: number;
  d1: number;
  source?: string | null;
}

export interface Appearance {
  color?: string;
  metallic?: number;
  roughness?: number;
  opacity?: number;
}

export type AnisotropyKind = "orthotropic" | "quasi_isotropic" | "build_direction";

export type ValueGroup = Record<string, MaterialValue | number | null | undefined>;

export interface Material {
  id: string;
  name: string;
  category?: string[];
  condition?: string;
  aliases?: string[];
  description?: string;
  designations?: Designation[];
  sources?: Record<string, MaterialSource>;
  physical?: ValueGroup;
  mechanical?: ValueGroup;
  thermal?: ValueGroup;
  extra?: ValueGroup;
  elastic?: Elastic | null;
  strength?: Strength | null;
  temperature_tables?: TemperatureTable[];
  section_tables?: SectionTable[];
  stress_strain?: StressStrainCurve[];
  cyclic?: Cyclic | null;
  hyperelastic?: Hyperelastic | null;
  appearance?: Appearance;
  process?: { sheet_metal?: "steel" | "stainless" | "aluminium" | null; plastic_rules?: string | null };
  anisotropy?: { kind: AnisotropyKind; note?: string } | null;
  legacy_keys?: unknown;
  version?: unknown;
  [key: string]: unknown;
}

export type Drift = "same" | "changed" | "missing";

/** One line of `materials.list`. */
export interface MaterialRow {
  id: string;
  name: string;
  full_designation?: string;
  scope: MaterialScope;
  category?: string[];
  color?: string;
  density?: number | null;
  values?: Record<string, number>;
  fea?: boolean;
  in_document?: boolean;
  drift?: Drift;
  aliases?: string[];
  designations?: Designation[];
  condition?: string;
}

export interface MaterialIssue {
  path: string;
  level: "error" | "warning";
  message: string;
}
