// The regions of a topology mesh preview: what each region code means, the
// viewport colour role it is drawn in, the panel's rows of the regions
// present with their share of the design space, and the pre-flight report's
// rows. Plain functions of the result header and the report.

import { asList, asRecord, isRecord, isFiniteNumber } from "../../base/json";
import { fmt } from "../results/colorScale";
import { sig } from "../summary/numbers";
import { estimateText, timeText } from "./monitorText";

type Rec = Record<string, unknown>;

export interface RegionEntry {
  code: number;
  name: string;
  label: string;
  hint: string;
  /** The viewport colour role (its key in the viewport's theme colours) and its CSS variable. */
  role: string;
  cssVar: string;
  /** The role's built-in colour, for when the viewport has not resolved the theme. */
  fallback: string;
}

/** The region codes in order: a code is the region's position here. */
export const REGIONS: readonly RegionEntry[] = [
  {
    code: 0,
    name: "design",
    label: "Design space",
    hint: "design variables: the optimisation decides where material goes",
    role: "grid",
    cssVar: "--cad-grid",
    fallback: "#8a93a0",
  },
  {
    code: 1,
    name: "preserved_body",
    label: "Preserved body",
    hint: "a body kept solid as part of the design",
    role: "fea2",
    cssVar: "--cad-fea-2",
    fallback: "#22c55e",
  },
  {
    code: 2,
    name: "preserved_faces",
    label: "Preserved at faces",
    hint: "within the thickness of picked faces",
    role: "feaContact",
    cssVar: "--cad-fea-contact",
    fallback: "#22c55e",
  },
  {
    code: 3,
    name: "preserved_loads",
    label: "Preserved at loads / supports",
    hint: "within the thickness of the load and support faces",
    role: "fea0",
    cssVar: "--cad-fea-0",
    fallback: "#5b7fb4",
  },
  {
    code: 4,
    name: "preserved_region",
    label: "Preserve region (sketch)",
    hint: "inside a sketch region extruded through the design space",
    role: "fea1",
    cssVar: "--cad-fea-1",
    fallback: "#4f9c8c",
  },
  {
    code: 5,
    name: "obstacle",
    label: "Obstacle (void)",
    hint: "inside an obstacle: stays empty (it wins over preserved material)",
    role: "fea4",
    cssVar: "--cad-fea-4",
    fallback: "#ef4444",
  },
  {
    code: 6,
    name: "frozen_solid",
    label: "Frozen solid",
    hint: "design elements whose symmetry / extrusion class holds preserved material: solid too",
    role: "fea3",
    cssVar: "--cad-fea-3",
    fallback: "#f59e0b",
  },
  {
    code: 7,
    name: "frozen_void",
    label: "Frozen void",
    hint: "design elements whose symmetry / extrusion class holds an obstacle: empty too",
    role: "highlight",
    cssVar: "--cad-highlight",
    fallback: "#ffa726",
  },
  {
    code: 8,
    name: "outside",
    label: "Outside the design space",
    hint: "bodies that take part as they are",
    role: "hover",
    cssVar: "--cad-hover",
    fallback: "#7fc4ff",
  },
];

export const REGION_TEXTS = {
  title: "Topology regions",
  colourBy: "Colour by",
  regions: "Regions",
  quality: "Element quality",
  frozenNote:
    "Frozen elements share a symmetry or extrusion class with preserved material or an obstacle and take its value.",
  preflight: "Pre-flight",
  membersTip: "the filter radius over the element size: at least 3",
} as const;

/** The region colours as "#rrggbb" by code, from the viewport's theme colours where it has them. */
export function regionHex(theme: Record<string, string> | null | undefined): string[] {
  return REGIONS.map((r) => theme?.[r.role] ?? r.fallback);
}

/** Whether a mesh result's header carries region sources. */
export function hasRegionSources(header: Rec): boolean {
  return Object.keys(asRecord(asRecord(header.topology_regions).sources)).length > 0;
}

export interface RegionRow {
  region: RegionEntry;
  elements: number;
  /** Share of the design volume as "12.3 %"; null for the outside. */
  share: string | null;
}

/** The regions present (elements above 0) in code order, with their share of the design volume. */
export function regionRows(header: Rec): RegionRow[] {
  const regions = asRecord(header.topology_regions);
  const sources = asRecord(regions.sources);
  const designVolume = regions.design_volume;
  const rows: RegionRow[] = [];
  for (const region of REGIONS) {
    const source = asRecord(sources[region.name]);
    if (!isFiniteNumber(source.elements) || source.elements <= 0) continue;
    const share =
      region.name === "outside" ||
      !isFiniteNumber(source.volume) ||
      !isFiniteNumber(designVolume) ||
      designVolume <= 0
        ? null
        : ((100 * source.volume) / designVolume).toFixed(1) + " %";
    rows.push({ region, elements: source.elements, share });
  }
  return rows;
}

export const hasFrozen = (rows: readonly RegionRow[]) =>
  rows.some((r) => r.region.name === "frozen_solid" || r.region.name === "frozen_void");

export interface ReportRow {
  label: string;
  value: string;
  tip?: string;
}

const mm = (v: unknown) => fmt(v) + " mm";

/** The pre-flight report as the panel's rows. */
export function preflightRows(report: Rec): ReportRow[] {
  const rows: ReportRow[] = [];
  if (isFiniteNumber(report.element_size))
    rows.push({
      label: "Element size",
      value: mm(report.element_size) + (report.element_size_measured ? "" : " (requested)"),
    });
  if (isFiniteNumber(report.filter_radius))
    rows.push({ label: "Filter radius", value: mm(report.filter_radius) });
  if (isFiniteNumber(report.elements_per_member))
    rows.push({
      label: "Elements per member",
      value: sig(report.elements_per_member, 2),
      tip: REGION_TEXTS.membersTip,
    });
  const extents = asList(report.extents).filter(isFiniteNumber);
  if (extents.length === 3)
    rows.push({
      label: "Design space",
      value:
        extents.map((e) => fmt(e)).join(" × ") +
        " mm" +
        (isFiniteNumber(report.radii_across) ? ", " + sig(report.radii_across, 2) + " radii thin" : ""),
    });
  if (isFiniteNumber(report.dofs))
    rows.push({ label: "DOFs", value: Math.round(report.dofs).toLocaleString("en-US") });
  if (isFiniteNumber(report.seconds_per_iteration)) {
    const most = isFiniteNumber(report.max_iterations) ? report.max_iterations : "all";
    rows.push({
      label: "Per iteration",
      value:
        timeText(report.seconds_per_iteration) +
        (isFiniteNumber(report.run_estimate_s)
          ? ", " + estimateText(report.run_estimate_s) + " for " + most + " iterations"
          : ""),
    });
  }
  const linear = asRecord(report.linear);
  if (typeof linear.solver === "string")
    rows.push({
      label: "Linear solver",
      value: linear.solver,
      ...(typeof linear.reason === "string" ? { tip: linear.reason } : {}),
    });
  return rows;
}

/** The messages of a report's `warnings` or `hints`. */
export const messagesOf = (list: unknown): string[] =>
  asList(list)
    .filter(isRecord)
    .map((m) => String(m.message ?? m.code ?? ""))
    .filter((m) => m !== "");
