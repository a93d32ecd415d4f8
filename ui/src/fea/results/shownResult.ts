// What the results view draws of a loaded result: the field (with the frame
// chosen), its component, range, unit and colour direction, the deformation
// and worn shape with their automatic scales.

import { asList, asRecord, isRecord } from "../../base/json";
import type { FeaStore, JobRecord } from "../feaStore";
import type { FeaResult, ResultField } from "../resultFile";

type Rec = Record<string, unknown>;

export const ENVELOPES = [
  "von_mises_max",
  "safety_factor_min",
  "principal_1_max",
  "principal_3_min",
  "displacement_max",
  "governing_case",
];

const INVERTED_BY_DEFAULT = new Set(["safety_factor", "safety_factor_min"]);

export const TENSOR_COMPONENTS = ["xx", "yy", "zz", "yz", "xz", "xy"];
const VECTOR_COMPONENTS: [string, string, number][] = [
  ["magnitude", "Magnitude", -1],
  ["x", "X", 0],
  ["y", "Y", 1],
  ["z", "Z", 2],
];

export interface ComponentChoice {
  /** The store's value. */
  id: string;
  label: string;
  index: number;
}

export const baseName = (name: string) => name.split("@")[0];

const present = (result: FeaResult, name: string) => Object.hasOwn(result.fields, name);

/** The fields offered: those without "@", named by their label or the name with blanks. */
export function fieldChoices(result: FeaResult): { name: string; label: string }[] {
  return Object.keys(result.fields)
    .filter((n) => !n.includes("@"))
    .map((name) => {
      const label = result.fields[name].meta.label;
      return { name, label: typeof label === "string" && label !== "" ? label : name.replace(/_/g, " ") };
    });
}

/** The field selected: the store's when the result has it, else the first offered. */
export function selectedField(result: FeaResult, stored: string | null): string | null {
  const names = fieldChoices(result).map((c) => c.name);
  return stored !== null && names.includes(stored) ? stored : (names[0] ?? null);
}

/** The field drawn for the selection at a frame (or the end state). */
export function drawnFieldName(
  result: FeaResult,
  selected: string | null,
  frame: number | null,
): string | null {
  const first = Object.keys(result.fields)[0] ?? null;
  if (frame === null) return selected !== null && present(result, selected) ? selected : first;
  if (selected !== null && ENVELOPES.includes(selected) && present(result, selected)) return selected;
  const candidates = [
    selected === null ? null : selected + "@" + frame,
    "von_mises@" + frame,
    "displacement@" + frame,
    selected,
  ];
  for (const name of candidates) if (name !== null && present(result, name)) return name;
  return first;
}

/** The components a field offers; none for scalars and mode shapes. */
export function componentChoices(name: string, field: ResultField): ComponentChoice[] {
  if (name.startsWith("mode_")) return [];
  if (field.components === 3) return VECTOR_COMPONENTS.map(([id, label, index]) => ({ id, label, index }));
  if (field.components === 6)
    return TENSOR_COMPONENTS.map((label, index) => ({ id: String(index), label, index }));
  return [];
}

/** The component index drawn: the chosen one, else the first offered, else 0 for one component and -1 otherwise. */
export function componentIndex(name: string, field: ResultField, stored: string | number): number {
  const choices = componentChoices(name, field);
  if (choices.length === 0) return field.components === 1 ? 0 : -1;
  return (choices.find((c) => c.id === String(stored)) ?? choices[0]).index;
}

/** Minimum and maximum per component and, with three or more, of the length of the first three. */
export function computedRange(field: ResultField, comp: number): [number, number] {
  const { data, components } = field;
  const count = Math.floor(data.length / components);
  let lo = Infinity;
  let hi = -Infinity;
  for (let i = 0; i < count; i++) {
    let v: number;
    if (comp < 0) {
      let sum = 0;
      for (let c = 0; c < Math.min(3, components); c++) sum += data[i * components + c] ** 2;
      v = Math.sqrt(sum);
    } else v = data[i * components + Math.min(comp, components - 1)];
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  return Number.isFinite(lo) && Number.isFinite(hi) ? [lo, hi] : [0, 0];
}

const pair = (value: unknown): [number, number] | null => {
  const list = asList(value);
  return list.length === 2 && list.every((v) => typeof v === "number" && Number.isFinite(v))
    ? [list[0] as number, list[1] as number]
    : null;
};

/** The header's precomputed range of a field and component, or null. */
function headerRange(result: FeaResult, name: string, comp: number): [number, number] | null {
  const entry = asRecord(asRecord(result.header.ranges)[name]);
  if (comp < 0) return pair(entry.magnitude);
  const own = pair(asList(entry.components)[comp]);
  return own ?? (result.fields[name]?.components === 1 ? pair(entry.magnitude) : null);
}

/** The categories of an integer field with case names, or null. */
export function categoriesOf(field: ResultField): string[] | null {
  const { meta } = field;
  return meta.integer === true && Array.isArray(meta.cases) ? meta.cases.map(String) : null;
}

/** The automatic range: categories around their indices, else the header's, else computed. */
export function automaticRange(result: FeaResult, name: string, comp: number): [number, number] {
  const field = result.fields[name];
  const cases = categoriesOf(field);
  if (cases) return [-0.5, cases.length - 0.5];
  return headerRange(result, name, comp) ?? computedRange(field, comp);
}

/** Colours run from red for low values for safety factors, unless the store says otherwise. */
export function invertedFor(invert: Readonly<Record<string, boolean>>, name: string): boolean {
  const base = baseName(name);
  return Object.hasOwn(invert, base) ? invert[base] : INVERTED_BY_DEFAULT.has(base);
}

/** The diagonal of the nodes' box. */
export function diagonal(nodes: ArrayLike<number>): number {
  const lo = [Infinity, Infinity, Infinity];
  const hi = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i < nodes.length; i += 3)
    for (let c = 0; c < 3; c++) {
      lo[c] = Math.min(lo[c], nodes[i + c]);
      hi[c] = Math.max(hi[c], nodes[i + c]);
    }
  return lo[0] <= hi[0] ? Math.hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]) : 0;
}

/** The largest of 5 s, 2 s, s (s the decade of o) not above o; else s. */
export function niceBelow(o: number): number {
  const s = 10 ** Math.floor(Math.log10(o));
  for (const k of [5, 2, 1]) if (k * s <= o) return k * s;
  return s;
}

/** The automatic deformation scale for the largest displacement m on a part of diagonal D. */
export function autoScale(m: number, D: number): number {
  if (!(m > 0) || !(D > 0)) return 0;
  return niceBelow((0.05 * D) / m);
}

/** The automatic worn-shape scale for the largest wear depth d. */
export function autoWornScale(d: number, D: number): number {
  if (!(d > 0) || !(D > 0)) return 0;
  const o = (0.03 * D) / d;
  return o <= 1 ? 1 : niceBelow(o);
}

/** The frame fields of a base name: name + "@" + k. */
const frameFields = (result: FeaResult, base: string) =>
  Object.keys(result.fields).filter((n) => n.startsWith(base + "@"));

const metaMax = (result: FeaResult, name: string) => {
  const max = result.fields[name]?.meta.max;
  return typeof max === "number" && Number.isFinite(max) ? max : -Infinity;
};

/** The largest displacement magnitude of a field: from the header's ranges, else computed. */
function largestMagnitude(result: FeaResult, name: string): number {
  const from = pair(asRecord(asRecord(result.header.ranges)[name]).magnitude);
  return from ? from[1] : computedRange(result.fields[name], -1)[1];
}

export interface ShownResult {
  jobId: string;
  result: FeaResult;
  /** The selected base field and the field drawn. */
  selected: string;
  name: string;
  field: ResultField;
  comp: number;
  lo: number;
  hi: number;
  auto: [number, number];
  unit: string;
  label: string;
  inverted: boolean;
  scale: number;
  disp: { data: Float32Array; components: number } | null;
  dispName: string | null;
  source: { kind: "local" | "sidecar"; url: string };
  categories: string[] | null;
  wornScale: number;
  wornNodes: Float32Array | null;
  wornDepth: string | null;
  cfd: boolean;
}

export type ShownInputs = Pick<
  FeaStore,
  "field" | "component" | "frame" | "range" | "invert" | "deform" | "worn"
>;

/** The drawn result of a ready job result, or null when it has no field. */
export function shownResult(
  job: JobRecord,
  loaded: { result: FeaResult; source: { kind: "local" | "sidecar"; url: string } },
  state: ShownInputs,
): ShownResult | null {
  const { result } = loaded;
  const selected = selectedField(result, state.field);
  const name = drawnFieldName(result, selected, state.frame);
  if (name === null) return null;
  const field = result.fields[name];
  const comp = componentIndex(name, field, state.component);
  const auto = automaticRange(result, name, comp);
  const range = pair(state.range);
  const [lo, hi] = range ?? auto;
  const cfd = result.header.analysis === "cfd" || job.analysis === "cfd";
  const mode = name.startsWith("mode_");
  const frame = state.frame;
  let dispName: string | null = null;
  if (!cfd) {
    if (mode) dispName = name;
    else if (frame !== null && present(result, "displacement@" + frame)) dispName = "displacement@" + frame;
    else if (present(result, "displacement")) dispName = "displacement";
  }
  const D = diagonal(result.nodes);
  let scale = 0;
  if (dispName !== null) {
    if (typeof state.deform === "number") scale = state.deform;
    else if (state.deform === "auto") {
      if (mode) scale = 0.08 * D;
      else {
        let source = dispName;
        if (frame !== null) {
          const frames = frameFields(result, "displacement");
          if (frames.length > 0)
            source = frames.reduce((a, b) => (metaMax(result, b) > metaMax(result, a) ? b : a));
        }
        scale = autoScale(largestMagnitude(result, source), D);
      }
    }
  }
  const dispField = dispName === null ? null : result.fields[dispName];
  const worn = wornShape(result, frame, state.worn, D);
  const meta = field.meta;
  return {
    jobId: job.job_id,
    result,
    selected: selected ?? baseName(name),
    name,
    field,
    comp,
    lo,
    hi,
    auto,
    unit: typeof meta.unit === "string" ? meta.unit : "",
    label:
      typeof meta.label === "string" && meta.label !== "" ? meta.label : baseName(name).replace(/_/g, " "),
    inverted: invertedFor(state.invert, name),
    scale,
    disp: dispField && scale !== 0 ? { data: dispField.data, components: dispField.components } : null,
    dispName,
    source: loaded.source,
    categories: categoriesOf(field),
    ...worn,
    cfd,
  };
}

/** Outward unit normals per node of a closed surface (turned when its signed volume is negative). */
export function nodeNormals(nodes: ArrayLike<number>, tris: ArrayLike<number>): Float32Array {
  const out = new Float32Array(nodes.length);
  let volume = 0;
  for (let t = 0; t < tris.length; t += 3) {
    const a = 3 * tris[t];
    const b = 3 * tris[t + 1];
    const c = 3 * tris[t + 2];
    const u = [nodes[b] - nodes[a], nodes[b + 1] - nodes[a + 1], nodes[b + 2] - nodes[a + 2]];
    const w = [nodes[c] - nodes[a], nodes[c + 1] - nodes[a + 1], nodes[c + 2] - nodes[a + 2]];
    const n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
    volume += (nodes[a] * n[0] + nodes[a + 1] * n[1] + nodes[a + 2] * n[2]) / 6;
    for (const v of [a, b, c]) for (let k = 0; k < 3; k++) out[v + k] += n[k];
  }
  const sign = volume < 0 ? -1 : 1;
  for (let i = 0; i < out.length; i += 3) {
    const length = Math.hypot(out[i], out[i + 1], out[i + 2]);
    if (length > 0) for (let k = 0; k < 3; k++) out[i + k] = (sign * out[i + k]) / length;
  }
  return out;
}

const wornCache = new WeakMap<Float32Array, { nodes: Float32Array; scale: number; worn: Float32Array }>();

/** The worn shape: depth field, automatic or given scale, and the worn nodes when a scale applies. */
function wornShape(
  result: FeaResult,
  frame: number | null,
  worn: string | number,
  D: number,
): Pick<ShownResult, "wornScale" | "wornNodes" | "wornDepth"> {
  if (!present(result, "wear_depth")) return { wornScale: 0, wornNodes: null, wornDepth: null };
  const depthName =
    frame !== null && present(result, "wear_depth@" + frame) ? "wear_depth@" + frame : "wear_depth";
  const d = Math.max(
    metaMax(result, "wear_depth"),
    ...frameFields(result, "wear_depth").map((n) => metaMax(result, n)),
  );
  const scale = typeof worn === "number" ? worn : worn === "auto" ? autoWornScale(d, D) : 0;
  if (!(scale > 0)) return { wornScale: scale, wornNodes: null, wornDepth: depthName };
  const depth = result.fields[depthName].data;
  const cached = wornCache.get(depth);
  if (cached && cached.nodes === result.nodes && cached.scale === scale)
    return { wornScale: scale, wornNodes: cached.worn, wornDepth: depthName };
  const motionName =
    frame !== null && present(result, "wear_motion@" + frame) ? "wear_motion@" + frame : "wear_motion";
  const motion = result.fields[motionName];
  const nodes = result.nodes;
  const out = new Float32Array(nodes.length);
  if (motion && motion.components === 3) {
    for (let i = 0; i < nodes.length; i++) out[i] = nodes[i] + scale * motion.data[i];
  } else {
    const normals = nodeNormals(nodes, result.tris);
    out.set(nodes);
    for (let v = 0; v < nodes.length / 3; v++) {
      const dv = depth[v];
      if (dv > 0) for (let k = 0; k < 3; k++) out[3 * v + k] -= scale * dv * normals[3 * v + k];
    }
  }
  wornCache.set(depth, { nodes, scale, worn: out });
  return { wornScale: scale, wornNodes: out, wornDepth: depthName };
}

/** The job summary's record, for the parts of the panel that read it. */
export const summaryOf = (job: JobRecord | null): Rec => (job && isRecord(job.summary) ? job.summary : {});
