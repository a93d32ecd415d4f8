// The Standard Parts dialog's rules apart from React: the library's families as
// the page reads them, what a search keeps of the choices, which mode the dialog
// is in, the effective size and length, the dry-run requests of each mode, the
// findings and the facts shown of a plan, and when Insert may run.

import { asList, asRecord, asText } from "../base/json";

export const SCREW_KINDS = ["socket_head", "hex_head", "button_head", "countersunk", "pan_head"] as const;
export const LEVELS = ["builtin", "company", "document"] as const;
export type Level = (typeof LEVELS)[number];
export type LevelChoice = "all" | Level;

export const LEVEL_TITLES: Record<LevelChoice, string> = {
  all: "All",
  builtin: "Built-in",
  company: "Company",
  document: "Document",
};

export const WASHERS: readonly (readonly [string, string])[] = [
  ["", "None"],
  ["iso_7089", "ISO 7089 washer"],
  ["iso_7090", "ISO 7090 washer, chamfered"],
  ["iso_7092", "ISO 7092 washer, small"],
];

export const NUTS: readonly (readonly [string, string])[] = [
  ["auto", "Auto (when the hole needs one)"],
  ["", "None"],
  ["iso_4032", "ISO 4032 hex nut"],
  ["iso_4035", "ISO 4035 thin nut"],
  ["din_985", "DIN 985 lock nut"],
];

export const JOINTS_IN_HOLES = [
  ["rigid", "Rigid"],
  ["revolute", "Revolute"],
] as const;
export const JOINTS_ON_SEAT = [...JOINTS_IN_HOLES, ["slider", "Slider"]] as const;

const MOUNT_WHAT: Record<string, string> = {
  hole: "a hole",
  groove: "a groove",
  shaft: "a shaft",
  bore: "a bore",
  keyway: "a keyway bottom",
};

export const PARTS_TEXTS = {
  title: "Standard Parts",
  layoutKey: "fastener",
  search: "Search parts",
  searchPlaceholder: "M6 cap screw, nyloc M8, ISO 7089…",
  library: "Library",
  libraryLabel: "Library level",
  standard: "Standard",
  parts: "Parts",
  size: "Size",
  length: "Length",
  fromHole: (size: string) => "From hole (" + size + ")",
  fromSeat: (size: string) => "From seat (" + size + ")",
  autoLength: (length: number) => "Auto (" + length + " mm)",
  lengthOption: (length: number) => length + " mm",
  seat: "Seat",
  otherSide: "Other side / end of the seat",
  allInstances: "All instances of the hole pattern",
  joint: "Joint",
  part: "Part",
  alsoFits: "Also fits",
  fit: "Fit",
  holes: "Holes",
  holeInput: "fastener:holes",
  seatInput: "part:seat",
  underHead: "Under head",
  underHeadLabel: "Washer under head",
  nut: "Nut",
  underNut: "Under nut",
  underNutLabel: "Washer under nut",
  stack: "Stack",
  clamp: "Clamp",
  moreOptions: "More options…",
  cancel: "Cancel",
  insert: "Insert",
  previewing: "Previewing…",
  preview: "Preview",
  previewFailed: "Preview failed",
  rejected: "rejected",
  notPlanned: "the insert is not planned yet",
  insertAs: "Insert as",
  sizeValues: "Size values",
  familySizes: "Family sizes",
  allSizes: (count: number) => "All sizes (" + count + ")",
  exposed: " (exposed)",
  value: "Value",
  source: "Source",
  generated: "generated from the standards tables",
  componentOrigin: (id: string) => "component " + id,
} as const;

export const INSERT_MODES: Record<string, { title: string; hint: string }> = {
  link: {
    title: "Linked",
    hint: "the family document stays the source; the size is the occurrence's configuration",
  },
  copy: { title: "Copy", hint: "an independent copy with the whole size table" },
  instance: { title: "Instance", hint: "an independent copy with the whole size table" },
};

export const SEARCH_LIMIT = 40;
export const DRY_RUN_MS = 200;

export interface Family {
  family: string;
  standard: string;
  title: string;
  level: Level;
  level_title: string;
  designation: string;
  kind: string;
  sizes: string[];
  lengths: number[];
  has_length: boolean;
  default_length: number | null;
  size: string;
  grades: string[];
  mount: string[];
  source: string;
  size_rows: { name: string; designation: string }[];
  origin: string;
}

const texts = (v: unknown) => asList(v).filter((x): x is string => typeof x === "string");
const numbers = (v: unknown) =>
  asList(v).filter((x): x is number => typeof x === "number" && Number.isFinite(x));

export function readFamily(raw: unknown): Family {
  const r = asRecord(raw);
  const level = LEVELS.includes(r.level as Level) ? (r.level as Level) : "builtin";
  return {
    family: asText(r.family),
    standard: asText(r.standard),
    title: asText(r.title),
    level,
    level_title: asText(r.level_title) || LEVEL_TITLES[level],
    designation: asText(r.designation),
    kind: asText(r.kind),
    sizes: texts(r.sizes),
    lengths: numbers(r.lengths),
    has_length: r.has_length === true,
    default_length: typeof r.default_length === "number" ? r.default_length : null,
    size: asText(r.size),
    grades: texts(r.grades),
    mount: texts(r.mount),
    source: asText(r.source),
    size_rows: asList(r.size_rows).map((row) => {
      const x = asRecord(row);
      return { name: asText(x.name), designation: asText(x.designation) };
    }),
    origin: asText(r.origin),
  };
}

export function readFamilies(answer: unknown): Family[] {
  return asList(asRecord(answer).results).map(readFamily);
}

/** A picked face as the backend's fastener methods name it. */
export interface PickedFace {
  name: string;
  body: string;
}

export interface PartsChoice {
  query: string;
  level: LevelChoice;
  family: string;
  size: string;
  length: number | null;
  grade: string;
  holes: PickedFace[];
  allInstances: boolean;
  headWasher: string;
  nut: string;
  nutWasher: string;
  joint: string;
  seat: PickedFace[];
  flip: boolean;
}

export function initialChoice(): PartsChoice {
  return {
    query: "M6 cap screw",
    level: "all",
    family: "iso_4762",
    size: "",
    length: null,
    grade: "",
    holes: [],
    allInstances: true,
    headWasher: "",
    nut: "auto",
    nutWasher: "",
    joint: "rigid",
    seat: [],
    flip: false,
  };
}

export function searchParams(
  choice: Pick<PartsChoice, "query" | "level">,
  docId: string | null,
): Record<string, unknown> {
  return {
    query: choice.query,
    limit: SEARCH_LIMIT,
    ...(docId ? { doc_id: docId } : {}),
    ...(choice.level !== "all" ? { levels: [choice.level] } : {}),
  };
}

/** What a search's results keep of the choice: the family when still listed, its size and length when offered. */
export function afterSearch(choice: PartsChoice, results: readonly Family[]): Partial<PartsChoice> {
  if (results.length === 0) return {};
  const kept = results.find((f) => f.family === choice.family);
  const family = kept ?? results[0];
  if (family.family === choice.family) return {};
  return {
    family: family.family,
    size: family.sizes.includes(choice.size) ? choice.size : "",
    length: choice.length !== null && family.lengths.includes(choice.length) ? choice.length : null,
    grade: "",
  };
}

export type PartsMode = "template" | "holes" | "seat" | "free";

export const isScrew = (family: Pick<Family, "kind">) =>
  (SCREW_KINDS as readonly string[]).includes(family.kind);

export function partsMode(family: Family | null, choice: Pick<PartsChoice, "holes" | "seat">): PartsMode {
  if (!family) return "free";
  if (family.source === "template") return "template";
  if (isScrew(family) && choice.holes.length > 0) return "holes";
  if (family.mount.length > 0 && choice.seat.length > 0) return "seat";
  return "free";
}

/** The chosen size, else the plan's, else "M6" when offered, else the first size. */
export function effectiveSize(
  family: Pick<Family, "sizes">,
  chosen: string,
  planSize: string | null,
): string {
  if (chosen !== "") return chosen;
  if (planSize) return planSize;
  if (family.sizes.includes("M6")) return "M6";
  return family.sizes[0] ?? "";
}

/** The chosen length, else the plan's; a free part takes 20 or the middle standard length. */
export function effectiveLength(
  family: Pick<Family, "size" | "lengths" | "default_length">,
  chosen: number | null,
  planLength: number | null,
  mode: PartsMode,
  size: string,
): number | null {
  if (chosen !== null) return chosen;
  if (planLength !== null) return planLength;
  if (mode === "free" && family.lengths.length > 0 && family.size === size)
    return family.lengths.includes(20) ? 20 : family.lengths[Math.floor(family.lengths.length / 2)];
  return family.default_length ?? 20;
}

/** Picking the first holes or the first seat lets the plan decide size and length. */
export function afterPick(before: readonly PickedFace[], after: readonly PickedFace[]): Partial<PartsChoice> {
  return before.length === 0 && after.length > 0 ? { size: "", length: null } : {};
}

export function mountParams(docId: string, family: Family, choice: PartsChoice): Record<string, unknown> {
  const seat = choice.seat[0];
  return {
    doc_id: docId,
    seat: { name: seat.name, body: seat.body },
    part: family.family,
    ...(choice.size !== "" ? { size: choice.size } : {}),
    ...(choice.length !== null ? { length: choice.length } : {}),
    ...(choice.grade !== "" ? { grade: choice.grade } : {}),
    all_instances: choice.allInstances,
    flip: choice.flip,
    joint: choice.joint,
    dry_run: true,
  };
}

export function suggestParams(docId: string, family: Family, choice: PartsChoice): Record<string, unknown> {
  return {
    doc_id: docId,
    holes: choice.holes.map((h) => ({ name: h.name, body: h.body })),
    all_instances: choice.allInstances,
    screw: family.family,
    ...(choice.size !== "" ? { size: choice.size } : {}),
    ...(choice.length !== null ? { length: choice.length } : {}),
    ...(choice.grade !== "" ? { grade: choice.grade } : {}),
    head_washers: choice.headWasher !== "" ? [choice.headWasher] : [],
    nut: choice.nut !== "" ? choice.nut : null,
    nut_washers: choice.nutWasher !== "" ? [choice.nutWasher] : [],
    joint: choice.joint === "slider" ? "rigid" : choice.joint,
  };
}

/** The op of a free part: a `standard_part` feature with the dialog's fixed id. */
export function freePartOp(
  featureId: string,
  family: string,
  size: string,
  grade: string,
  length: number | null,
): Record<string, unknown> {
  return {
    op: "feature.create",
    feature_id: featureId,
    inputs: {
      type: "standard_part",
      part: {
        family,
        size,
        ...(grade !== "" ? { grade } : {}),
        ...(length !== null ? { length: length + " mm" } : {}),
      },
      lod: "cosmetic",
    },
  };
}

// ---- findings -----------------------------------------------------------------

export interface Finding {
  level: "error" | "warning" | "info";
  code: string;
  message: string;
  rule?: { tag: string; id: string; text: string };
}

const LEVEL_ORDER = { error: 0, warning: 1, info: 2 } as const;

export function readFindings(raw: unknown): Finding[] {
  return asList(raw).map((f) => {
    const r = asRecord(f);
    const level = r.level === "error" || r.level === "warning" ? r.level : "info";
    const rule = asRecord(r.rule);
    return {
      level,
      code: asText(r.code),
      message: asText(r.message),
      ...(r.rule ? { rule: { tag: asText(rule.tag), id: asText(rule.id), text: asText(rule.text) } } : {}),
    };
  });
}

/** The findings once each (by code and message), errors first, then warnings, then information. */
export function sortFindings(findings: readonly Finding[]): Finding[] {
  const seen = new Set<string>();
  const once = findings.filter((f) => {
    const key = f.code + "\0" + f.message;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
  return once.sort((a, b) => LEVEL_ORDER[a.level] - LEVEL_ORDER[b.level]);
}

export function findingsIntent(findings: readonly Finding[]): "danger" | "warning" | "info" {
  if (findings.some((f) => f.level === "error")) return "danger";
  if (findings.some((f) => f.level === "warning")) return "warning";
  return "info";
}

// ---- plans ----------------------------------------------------------------------

export interface Plan {
  /** The serialised request the plan answers. */
  key: string;
  op: Record<string, unknown> | null;
  size: string | null;
  length: number | null;
  lengths: number[];
  findings: Finding[];
  raw: Record<string, unknown>;
}

/** A mount plan (`plan` of the answer) or a suggestion (the answer itself) as one shape. */
export function readPlan(key: string, raw: unknown, nested: boolean): Plan {
  const top = asRecord(raw);
  const plan = nested ? asRecord(top.plan) : top;
  const findings = [
    ...readFindings(plan.findings),
    ...asList(plan.targets).flatMap((t) => readFindings(asRecord(t).findings)),
  ];
  return {
    key,
    op: plan.op && typeof plan.op === "object" ? (plan.op as Record<string, unknown>) : null,
    size: typeof plan.size === "string" ? plan.size : null,
    length: typeof plan.length === "number" ? plan.length : null,
    lengths: numbers(plan.lengths),
    findings: sortFindings(findings),
    raw: plan,
  };
}

/** Insert may run once a family is chosen and nothing is pending; with holes or a seat, on a current plan without errors. */
export function canInsert(args: {
  inserting: boolean;
  family: Family | null;
  previewPending: boolean;
  mode: PartsMode;
  plan: Plan | null;
  wantedKey: string | null;
}): boolean {
  const { inserting, family, previewPending, mode, plan, wantedKey } = args;
  if (inserting || !family || previewPending) return false;
  if (mode !== "holes" && mode !== "seat") return true;
  return (
    plan !== null &&
    plan.key === wantedKey &&
    plan.op !== null &&
    !plan.findings.some((f) => f.level === "error")
  );
}

export function designationOf(raw: unknown): string {
  return asText(asRecord(raw).designation);
}

/** "Stack": head washers, screw, nut washers and nut, joined by " + ". */
export function stackText(parts: unknown): string {
  const p = asRecord(parts);
  const all = [
    ...asList(p.head_washers),
    ...(p.screw ? [p.screw] : []),
    ...asList(p.nut_washers),
    ...(p.nut ? [p.nut] : []),
  ];
  return all
    .map(designationOf)
    .filter((d) => d !== "")
    .join(" + ");
}

export function clampText(plan: Record<string, unknown>): string {
  let out = typeof plan.clamp_length === "number" ? plan.clamp_length + " mm" : "";
  if (typeof plan.engagement === "number") out += ", engagement " + plan.engagement + " mm";
  if (typeof plan.protrusion === "number") out += ", protrusion " + plan.protrusion + " mm";
  return out;
}

const signed = (n: number) => (n > 0 ? "+" : "") + n;

/** "Fit": its designation, then the zone with its deviations in µm or the note, then the fit's kind. */
export function fitText(fit: unknown): string {
  const f = asRecord(fit);
  const parts = [asText(f.designation)];
  const zone = asRecord(f.zone);
  if (typeof zone.lower === "number" && typeof zone.upper === "number")
    parts.push(asText(zone.designation) + " (" + signed(zone.lower) + " / " + signed(zone.upper) + " µm)");
  else if (typeof f.note === "string") parts.push(f.note);
  const kind = asText(asRecord(f.fit).kind);
  if (kind !== "") parts.push(kind);
  return parts.filter((p) => p !== "").join(" ");
}

export function seatText(plan: Record<string, unknown>): string {
  const count = asList(plan.holes).length;
  const seat = asRecord(plan.seat);
  const name = typeof plan.seat === "string" ? plan.seat : asText(seat.designation) || asText(seat.name);
  return count > 1 ? name + " (" + count + ")" : name;
}

/** What the seat pick asks for: the mount kinds as "a hole", "a groove"… joined by " or ". */
export function seatWhat(mount: readonly string[]): string {
  return mount.map((m) => MOUNT_WHAT[m] ?? m).join(" or ");
}

/** Faces for a keyway, cylinders for every other seat. */
export const seatKinds = (mount: readonly string[]) => (mount.includes("keyway") ? ["face"] : ["cylinder"]);

/** A rejection's messages joined by "; ", or "rejected". */
export function rejectionText(errors: readonly { message?: string }[] | undefined): string {
  const messages = (errors ?? []).map((e) => e.message ?? "").filter((m) => m !== "");
  return messages.length > 0 ? messages.join("; ") : PARTS_TEXTS.rejected;
}
