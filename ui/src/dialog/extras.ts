// Extra panels inside the feature dialog's form, apart from React: which
// panel a group gets, the backend request each one makes, and the texts it
// shows of the answer.

import { rpc, type Method, type JsonRecord } from "../backend";
import { evaluateAs, type ExprScope } from "../expr";
import { asList, asRecord, featureDialogHooks, type DialogExtra } from "../schema";

const INPUTS_PREFIX = "inputs.";

export interface ExtraRequest {
  method: Method<string, JsonRecord, unknown>;
  params: JsonRecord;
  /** Wait this long after the last change. */
  debounceMs: number;
}

export const EXTRA_TEXTS = {
  holeTitle: "Standard hole dimensions",
  partTitle: "Standard part",
  kTitle: "K-factor",
  values: "Standard values",
  columns: ["Value", "Size", "Source"] as const,
  estimatedHole: "Contains estimated values (EST): not taken from a standard.",
  lengths: "Standard lengths",
  rules: (ids: string[]) => "Shape rules (EST): " + ids.join(", "),
  busy: "busy",
  tapped: "tapped",
  clearance: (series: string) => "clearance (" + series + ")",
  drill: (diameter: number) => ": drill " + diameter.toFixed(4) + " mm",
  kLine: (k: number) => "K = " + k.toFixed(4),
  allowance: (ba: number) => "· BA 90° = " + ba.toFixed(3) + " mm",
  fromMaterial: (whose: string, name: string, chart: string) =>
    "From the " + whose + " material " + name + ": " + chart + " chart.",
  noClass: (whose: string, name: string) =>
    "The " + whose + " material " + name + " has no sheet-metal class: steel chart.",
  measured: "Shown for the typed thickness: Convert measures the body's thickness and evaluates K for that.",
  estimatedK: "Estimated K-factor (EST): confirm with test bends or the supplier's bend table.",
} as const;

export const HOLE_DEBOUNCE_MS = 120;
export const PART_DEBOUNCE_MS = 150;
export const K_DEBOUNCE_MS = 120;

/** Source tags of library data, with what each says about the value. */
export const SOURCE_TAGS: Record<
  string,
  { text: string; intent: "success" | "neutral" | "info" | "warning" }
> = {
  STD: { text: "transcribed from the purchased standard", intent: "success" },
  SPEC: { text: "manufacturer datasheet", intent: "success" },
  REF: {
    text: "reference value from published tables, to be verified against the standard",
    intent: "neutral",
  },
  "STD-FORMULA": { text: "computed by the standard's formula", intent: "info" },
  EST: { text: "estimate / design rule, not from a standard", intent: "warning" },
  USER: { text: "typed in by a user or an agent for their own family, not checked", intent: "neutral" },
};

/** Bend rules say the same, except for reference values and typed ones. */
export const RULE_SOURCE_TAGS: typeof SOURCE_TAGS = {
  ...SOURCE_TAGS,
  REF: { text: "reference value from published tables, to be verified", intent: "neutral" },
  USER: { text: "typed in the rule", intent: "info" },
};

/** A source badge's class: "source-tag tag-" and the tag in lower case. */
export const sourceTagClass = (tag: string) => "source-tag tag-" + tag.toLowerCase();

export function tagTooltip(tag: string, source: string | undefined, table = SOURCE_TAGS): string {
  const text = Object.hasOwn(table, tag) ? table[tag].text : tag;
  return source ? text + ": " + source : text;
}

const SIX = (x: number) => Number(x.toFixed(6));

function lengthMm(text: unknown, scope: ExprScope): number | null {
  if (typeof text !== "string") return null;
  try {
    return SIX(evaluateAs(text, scope, "length"));
  } catch {
    return null;
  }
}

/** The hole's standard dimensions, for a standard shape with a thread size and a fit. */
export function holeSpecRequest(shape: unknown): ExtraRequest | null {
  const s = asRecord(shape);
  if (s.kind !== "standard" || typeof s.size !== "string" || s.size === "") return null;
  if (s.fit !== "tapped" && s.fit !== "clearance") return null;
  const system = s.system === "unified" ? "unified" : "iso_metric";
  const params: Record<string, unknown> = { system, size: s.size, fit: s.fit };
  if (s.fit === "tapped")
    params.tolerance_class = typeof s.tolerance_class === "string" ? s.tolerance_class : null;
  else {
    params.series = typeof s.series === "string" && s.series !== "" ? s.series : "medium";
    params.head = typeof s.head === "string" && s.head !== "" ? s.head : "none";
  }
  return { method: rpc.library.hole_spec, params, debounceMs: HOLE_DEBOUNCE_MS };
}

export function holeTitle(answer: unknown): string {
  const a = asRecord(answer);
  const fit = a.fit === "tapped" ? EXTRA_TEXTS.tapped : EXTRA_TEXTS.clearance(String(a.series ?? "medium"));
  const drill = typeof a.drill_diameter === "number" ? EXTRA_TEXTS.drill(a.drill_diameter) : "";
  return String(a.designation ?? "") + " " + fit + drill;
}

/** A standard part's data; the length goes along only when it evaluates. */
export function standardPartRequest(part: unknown, scope: ExprScope): ExtraRequest | null {
  const p = asRecord(part);
  if (typeof p.family !== "string" || p.family === "" || typeof p.size !== "string" || p.size === "")
    return null;
  const params: Record<string, unknown> = { family: p.family, size: p.size };
  if (typeof p.grade === "string" && p.grade !== "") params.grade = p.grade;
  const length = lengthMm(p.length, scope);
  if (length !== null) params.length = length;
  return { method: rpc.library.standard_part, params, debounceMs: PART_DEBOUNCE_MS };
}

export interface ValueRow {
  label: string;
  size: string;
  tag: string;
  source?: string;
}

/** The rows of a "Standard values" table: values with 4 decimals and their unit. */
export function valueRows(values: unknown): ValueRow[] {
  return asList(values).map((raw) => {
    const v = asRecord(raw);
    const unit = v.unit === "1/in" ? "per in" : typeof v.unit === "string" ? v.unit : "";
    const value = typeof v.value === "number" ? v.value.toFixed(4) : String(v.value ?? "");
    return {
      label: String(v.label ?? ""),
      size: unit === "" ? value : value + " " + unit,
      tag: String(v.tag ?? ""),
      ...(typeof v.source === "string" ? { source: v.source } : {}),
    };
  });
}

/** The lengths a part offers: the answer's, or after a failure those listed in its error's details. */
export function offeredLengths(answer: unknown, error: unknown): number[] {
  const from =
    answer !== null && answer !== undefined
      ? asRecord(answer).lengths
      : asRecord(asRecord(error).details).lengths;
  return asList(from).filter((n): n is number => typeof n === "number" && Number.isFinite(n));
}

export interface KFactorContext {
  type: string;
  featureId: string;
  docId: string | null;
  /** For a type that reworks a picked face's body (a conversion): the model body that owns the face. */
  faceBody?: string | null;
}

/** The type works on the body of a picked face rather than on a body of its own. */
export const reworksFaceBody = (type: string) => featureDialogHooks(type).bodyFace !== undefined;

/** The bend-allowance request of a sheet rule; none while thickness or radius is not a positive length. */
export function kFactorRequest(rule: unknown, scope: ExprScope, ctx: KFactorContext): ExtraRequest | null {
  const r = asRecord(rule);
  const thickness = lengthMm(r.thickness, scope);
  const radius = lengthMm(r.bend_radius, scope);
  if (thickness === null || radius === null || thickness <= 0 || radius <= 0) return null;
  const choice = asRecord(r.k_factor ?? { kind: "material" });
  const kind = typeof choice.kind === "string" ? choice.kind : "material";
  let params: Record<string, unknown>;
  if (kind === "value") {
    let k: number;
    try {
      k = SIX(evaluateAs(String(choice.k ?? ""), scope, "scalar"));
    } catch {
      return null;
    }
    params = { kind: "value", k, radius, thickness };
  } else if (kind === "din6935") {
    params = { kind: "din6935", radius, thickness };
  } else if (kind === "material") {
    const body = reworksFaceBody(ctx.type)
      ? ((ctx.faceBody ?? null)?.split("@")[0] ?? null)
      : ctx.featureId + "/body[0]";
    params = { kind: "material", radius, thickness, ...(body ? { body } : {}), doc_id: ctx.docId };
  } else {
    const material =
      choice.material === "aluminium" || choice.material === "stainless" ? choice.material : "steel";
    params = { kind: "table", material, radius, thickness };
  }
  return { method: rpc.sheet_metal.k_factor, params, debounceMs: K_DEBOUNCE_MS };
}

export function kFactorLines(
  answer: unknown,
  whose: "body's" | "default",
): { k: string; allowance: string; note: string | null } {
  const a = asRecord(answer);
  const material = asRecord(a.material);
  const name = String(material.name ?? "");
  const note =
    a.material === undefined || a.material === null
      ? null
      : material.sheet_metal === false
        ? EXTRA_TEXTS.noClass(whose, name)
        : EXTRA_TEXTS.fromMaterial(whose, name, String(material.chart ?? ""));
  return {
    k: typeof a.k === "number" ? EXTRA_TEXTS.kLine(a.k) : "",
    allowance: typeof a.allowance_90 === "number" ? EXTRA_TEXTS.allowance(a.allowance_90) : "",
    note,
  };
}

/** Which extra panel a group of the form gets: the one its type's record names for the input. */
export function extraKind(type: string, pathKey: string): DialogExtra | null {
  if (!pathKey.startsWith(INPUTS_PREFIX)) return null;
  const extras = featureDialogHooks(type).extras ?? {};
  const input = pathKey.slice(INPUTS_PREFIX.length);
  return Object.hasOwn(extras, input) ? extras[input] : null;
}

/** The model body that owns a picked face: a face named after it, or one whose name starts with it and "#". */
export function faceOwner(
  bodies: Iterable<{ id: string; kind?: string | null; faces?: readonly { name: string }[] }>,
  face: unknown,
): string | null {
  const f = asRecord(face);
  if (typeof f.feature_id !== "string" || typeof f.role !== "string") return null;
  const name = f.role.startsWith(f.feature_id + "/") ? f.role : f.feature_id + "/" + f.role;
  for (const body of bodies) {
    if (body.kind !== undefined && body.kind !== null) continue;
    if ((body.faces ?? []).some((x) => x.name === name || x.name.startsWith(name + "#"))) return body.id;
  }
  return null;
}

// ---- field split ---------------------------------------------------------------

export const FIELD_SPLIT_TEXTS = {
  study: "Study",
  field: "Field",
  level: "Level",
  smoothing: "Smoothing",
  result: "Result",
  iterations: (n: number) => n + " iterations",
  component: (c: number) => ", component " + (c + 1),
  update: "Update from latest result",
  updateTip: "bake the split again from the study's latest solve (same faces, field and level)",
  baking: "Baking the split again",
  levelField: (unit: string) => "level (" + unit + ")",
  bakeAt: "Bake at this level",
  madeHere: "Made from an FEA result in the results panel (Level set on faces).",
  made: (id: string) => "Field regions made (" + id + ")",
  bakedAgain: (id: string) => "Field regions baked again (" + id + ")",
  failed: (message: string) => "Level set regions: " + message,
} as const;

export const FIELD_CONTOUR_TIMEOUT_MS = 600_000;

/** A level with 4 significant digits, in exponent form from 1e5 up and below 0.001. */
export function levelText(level: number, unit: string): string {
  const rounded = Number(level.toPrecision(4));
  const magnitude = Math.abs(rounded);
  const digits =
    magnitude !== 0 && (magnitude >= 1e5 || magnitude < 0.001) ? rounded.toExponential(3) : String(rounded);
  return unit === "" ? digits : digits + " " + unit;
}

/** The field split panel's rows, for a tool of kind "field" with a source. */
export function fieldSplitRows(
  tool: unknown,
  studyName: (id: string) => string,
): { label: string; value: string }[] | null {
  const t = asRecord(tool);
  if (t.kind !== "field" || t.source === null || t.source === undefined) return null;
  const s = asRecord(t.source);
  const unit = typeof s.unit === "string" ? s.unit : "";
  const field = String(s.field ?? "").replace(/_/g, " ");
  const rows: { label: string; value: string }[] = [
    { label: FIELD_SPLIT_TEXTS.study, value: studyName(String(s.study_id ?? "")) },
    {
      label: FIELD_SPLIT_TEXTS.field,
      value: field + (typeof s.component === "number" ? FIELD_SPLIT_TEXTS.component(s.component) : ""),
    },
    { label: FIELD_SPLIT_TEXTS.level, value: typeof s.level === "number" ? levelText(s.level, unit) : "" },
  ];
  if (typeof s.smoothing === "number" && s.smoothing > 0)
    rows.push({ label: FIELD_SPLIT_TEXTS.smoothing, value: FIELD_SPLIT_TEXTS.iterations(s.smoothing) });
  rows.push({
    label: FIELD_SPLIT_TEXTS.result,
    value: typeof s.job_id === "string" && s.job_id !== "" ? s.job_id : "-",
  });
  return rows;
}

/** Baking the split again; the level goes along only when it was changed. */
export function fieldContourParams(
  tool: unknown,
  featureId: string,
  docId: string | null,
  level: number | null,
): Record<string, unknown> {
  const s = asRecord(asRecord(tool).source);
  const params: Record<string, unknown> = { study_id: s.study_id, feature_id: featureId, doc_id: docId };
  if (level !== null && level !== s.level) params.level = level;
  return params;
}
