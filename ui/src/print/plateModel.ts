// Build jobs, plates and parts as the document holds them, the bodies a part
// places, their boxes under the part's matrix, and the build checks of a plate.
import type { BuildSpace, Rect } from "./buildSpace";
import {
  applyPoint,
  decodeTransform,
  effectiveMatrix,
  type CsysFrame,
  type Matrix,
  type Vec3,
} from "./transforms";
import { asText } from "../base/json";

export interface ProfileRef {
  id: string;
  version?: number;
}

export interface PrintPart {
  id: string;
  name?: string;
  body?: string;
  occurrence?: string;
  transform?: unknown;
  csys?: string;
  overrides?: Record<string, unknown>;
}

export interface Plate {
  id: string;
  name?: string;
  parts: PrintPart[];
}

export interface BuildJob {
  id: string;
  name: string;
  family: string;
  machine: ProfileRef | null;
  material: ProfileRef | null;
  process: ProfileRef | null;
  overrides: Record<string, unknown>;
  plates: Plate[];
}

export type ProfileKind = "machine" | "material" | "process";
export const PROFILE_KINDS: readonly ProfileKind[] = ["machine", "material", "process"];

const record = (v: unknown): Record<string, unknown> | null =>
  v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : null;

function profileRef(v: unknown): ProfileRef | null {
  const r = record(v);
  if (!r || typeof r.id !== "string") return null;
  return typeof r.version === "number" ? { id: r.id, version: r.version } : { id: r.id };
}

function readPart(v: unknown): PrintPart | null {
  const r = record(v);
  if (!r || typeof r.id !== "string") return null;
  const part: PrintPart = { id: r.id };
  for (const key of ["name", "body", "occurrence", "csys"] as const) {
    const value = asText(r[key], undefined);
    if (value !== undefined) part[key] = value;
  }
  if (r.transform !== undefined) part.transform = r.transform;
  const overrides = record(r.overrides);
  if (overrides) part.overrides = overrides;
  return part;
}

/** The document's build jobs; entries without an id are skipped. */
export function readJobs(jobs: unknown): BuildJob[] {
  if (!Array.isArray(jobs)) return [];
  return jobs.flatMap((v) => {
    const r = record(v);
    if (!r || typeof r.id !== "string") return [];
    const plates = (Array.isArray(r.plates) ? r.plates : []).flatMap((p) => {
      const plate = record(p);
      if (!plate || typeof plate.id !== "string") return [];
      const parts = (Array.isArray(plate.parts) ? plate.parts : []).map(readPart).filter((x) => x !== null);
      return [
        {
          id: plate.id,
          ...(asText(plate.name, undefined) !== undefined ? { name: asText(plate.name, undefined) } : {}),
          parts,
        },
      ];
    });
    return [
      {
        id: r.id,
        name: asText(r.name, undefined) ?? r.id,
        family: asText(r.family, undefined) ?? "fff",
        machine: profileRef(r.machine),
        material: profileRef(r.material),
        process: profileRef(r.process),
        overrides: record(r.overrides) ?? {},
        plates,
      },
    ];
  });
}

/** What the plate reads of a body. */
export interface PrintBody {
  meta: {
    id: string;
    name?: string;
    kind?: string;
    body_kind?: string;
    preview?: string;
    diff?: string;
    occurrence_id?: string;
    csys?: CsysFrame;
  };
  positions: ArrayLike<number>;
  indices?: ArrayLike<number>;
}

export const printable = (body: PrintBody) =>
  body.meta.kind === undefined && body.meta.body_kind !== "surface" && !body.meta.preview && !body.meta.diff;

export function partMatches(part: PrintPart, body: PrintBody): boolean {
  if (part.body !== undefined) return part.body === body.meta.id;
  if (part.occurrence === undefined) return false;
  const occurrence = body.meta.occurrence_id;
  return (
    occurrence !== undefined &&
    (occurrence === part.occurrence || occurrence.startsWith(part.occurrence + "/"))
  );
}

export const partLabel = (part: Partial<PrintPart>): string =>
  part.name || part.body || part.occurrence || part.id || "part";

export interface Box {
  min: Vec3;
  max: Vec3;
}

export const boxCentre = (box: Box): Vec3 => [
  (box.min[0] + box.max[0]) / 2,
  (box.min[1] + box.max[1]) / 2,
  (box.min[2] + box.max[2]) / 2,
];

export function unionBoxes(boxes: readonly (Box | null)[]): Box | null {
  let out: Box | null = null;
  for (const box of boxes) {
    if (!box) continue;
    if (!out) out = { min: [...box.min], max: [...box.max] };
    else
      for (let i = 0; i < 3; i++) {
        out.min[i] = Math.min(out.min[i], box.min[i]);
        out.max[i] = Math.max(out.max[i], box.max[i]);
      }
  }
  return out;
}

const CACHED_MATRICES = 32;
const boxCache = new WeakMap<object, Map<string, Box | null>>();

/** The box of a body's vertices under a matrix; each body keeps its last 32. */
export function bodyBox(body: PrintBody, m: readonly number[]): Box | null {
  const key = m.join(",");
  let cache = boxCache.get(body);
  if (!cache) boxCache.set(body, (cache = new Map()));
  if (cache.has(key)) {
    const hit = cache.get(key)!;
    // Most recently used last.
    cache.delete(key);
    cache.set(key, hit);
    return hit;
  }
  const p = body.positions;
  let box: Box | null = null;
  if (p.length >= 3) {
    const min: Vec3 = [Infinity, Infinity, Infinity];
    const max: Vec3 = [-Infinity, -Infinity, -Infinity];
    const [a, b, c, d, e, f, g, h, i, j, k, l] = m;
    for (let n = 0; n + 2 < p.length; n += 3) {
      const x = p[n];
      const y = p[n + 1];
      const z = p[n + 2];
      const wx = a * x + b * y + c * z + d;
      const wy = e * x + f * y + g * z + h;
      const wz = i * x + j * y + k * z + l;
      if (wx < min[0]) min[0] = wx;
      if (wx > max[0]) max[0] = wx;
      if (wy < min[1]) min[1] = wy;
      if (wy > max[1]) max[1] = wy;
      if (wz < min[2]) min[2] = wz;
      if (wz > max[2]) max[2] = wz;
    }
    box = { min, max };
  }
  cache.set(key, box);
  if (cache.size > CACHED_MATRICES) cache.delete(cache.keys().next().value!);
  return box;
}

export const boxOf = (bodies: readonly PrintBody[], m: readonly number[]): Box | null =>
  unionBoxes(bodies.map((b) => bodyBox(b, m)));

const radiusCache = new WeakMap<object, Map<string, number>>();

/** The largest XY distance of a body's vertices under a matrix from a centre; each body keeps its last 32. */
function bodyRadius(body: PrintBody, m: readonly number[], centre: readonly number[]): number {
  const key = m.join(",") + "|" + centre[0] + "," + centre[1];
  let cache = radiusCache.get(body);
  if (!cache) radiusCache.set(body, (cache = new Map()));
  const hit = cache.get(key);
  if (hit !== undefined) return hit;
  let r = 0;
  const p = body.positions;
  for (let n = 0; n + 2 < p.length; n += 3) {
    const [x, y] = applyPoint(m, [p[n], p[n + 1], p[n + 2]]);
    r = Math.max(r, Math.hypot(x - centre[0], y - centre[1]));
  }
  cache.set(key, r);
  if (cache.size > CACHED_MATRICES) cache.delete(cache.keys().next().value!);
  return r;
}

/** The largest XY distance of the bodies' vertices under a matrix from a centre. */
export const radiusOf = (
  bodies: readonly PrintBody[],
  m: readonly number[],
  centre: readonly number[],
): number => bodies.reduce((r, body) => Math.max(r, bodyRadius(body, m, centre)), 0);

/** The coordinate system a part is oriented by: the model body `csys` + "/csys". */
export function csysFrame(id: string | undefined, bodies: readonly PrintBody[]): CsysFrame | null {
  if (!id) return null;
  return bodies.find((b) => b.meta.id === id + "/csys")?.meta.csys ?? null;
}

export interface PlacedPart {
  part: PrintPart;
  id: string;
  label: string;
  matrix: Matrix;
  bodies: PrintBody[];
  box: Box | null;
  radius?: number;
}

export function placeParts(
  plate: Plate | null,
  bodies: readonly PrintBody[],
  space: BuildSpace,
  draft: { partId: string; matrix: readonly number[] } | null,
): PlacedPart[] {
  if (!plate) return [];
  const candidates = bodies.filter(printable);
  return plate.parts.map((part) => {
    const matrix =
      draft && draft.partId === part.id
        ? [...draft.matrix]
        : effectiveMatrix(decodeTransform(part.transform), csysFrame(part.csys, bodies));
    const own = candidates.filter((b) => partMatches(part, b));
    const box = boxOf(own, matrix);
    const placed: PlacedPart = { part, id: part.id, label: partLabel(part), matrix, bodies: own, box };
    if (space.shape === "cylinder" && box) placed.radius = radiusOf(own, matrix, space.centre);
    return placed;
  });
}

export const TOLERANCE = 0.001;

export type ProblemCode = "missing" | "outside_build_volume" | "unreachable" | "exclusion_zone" | "collision";

export interface Problem {
  code: ProblemCode;
  part: string;
  other?: string;
  message: string;
}

export const CHECK_TEXTS = {
  missing: (label: string) => label + ": its body is not in the model (deleted, suppressed or not computed)",
  outside: (label: string) => label + " is outside the build volume",
  unreachable: (label: string) => label + " is outside the area every extruder reaches (extruder offsets)",
  zone: (label: string, zone: Rect) => label + " covers an exclusion zone (" + zone.join(", ") + ")",
  collision: (a: string, b: string) => a + " and " + b + " overlap",
} as const;

function outside(p: PlacedPart, box: Box, space: BuildSpace): boolean {
  for (let i = 0; i < 3; i++)
    if (box.min[i] < space.min[i] - TOLERANCE || box.max[i] > space.min[i] + space.size[i] + TOLERANCE)
      return true;
  if (space.shape !== "cylinder") return false;
  const limit = space.size[0] / 2 + TOLERANCE;
  const [cx, cy] = space.centre;
  if (p.radius !== undefined) return p.radius > limit;
  return [box.min[0], box.max[0]].some((x) =>
    [box.min[1], box.max[1]].some((y) => Math.hypot(x - cx, y - cy) > limit),
  );
}

const beyond = (box: Box, r: Rect) =>
  box.min[0] < r[0] - TOLERANCE ||
  box.min[1] < r[1] - TOLERANCE ||
  box.max[0] > r[2] + TOLERANCE ||
  box.max[1] > r[3] + TOLERANCE;

const overlap = (a0: number, a1: number, b0: number, b1: number) => Math.min(a1, b1) - Math.max(a0, b0);

/** The plate's problems in the order the checks run: per part, then every colliding pair. */
export function buildChecks(placed: readonly PlacedPart[], space: BuildSpace): Problem[] {
  const problems: Problem[] = [];
  for (const p of placed) {
    const box = p.box;
    if (!box) {
      problems.push({ code: "missing", part: p.id, message: CHECK_TEXTS.missing(p.label) });
      continue;
    }
    if (outside(p, box, space))
      problems.push({ code: "outside_build_volume", part: p.id, message: CHECK_TEXTS.outside(p.label) });
    else if (space.reach && beyond(box, space.reach))
      problems.push({ code: "unreachable", part: p.id, message: CHECK_TEXTS.unreachable(p.label) });
    const zone = space.zones.find(
      (z) =>
        overlap(box.min[0], box.max[0], z[0], z[2]) > TOLERANCE &&
        overlap(box.min[1], box.max[1], z[1], z[3]) > TOLERANCE,
    );
    if (zone) problems.push({ code: "exclusion_zone", part: p.id, message: CHECK_TEXTS.zone(p.label, zone) });
  }
  for (let i = 0; i < placed.length; i++) {
    const a = placed[i].box;
    if (!a) continue;
    for (let j = i + 1; j < placed.length; j++) {
      const b = placed[j].box;
      if (!b) continue;
      if ([0, 1, 2].every((k) => overlap(a.min[k], a.max[k], b.min[k], b.max[k]) > TOLERANCE))
        problems.push({
          code: "collision",
          part: placed[i].id,
          other: placed[j].id,
          message: CHECK_TEXTS.collision(placed[i].label, placed[j].label),
        });
    }
  }
  return problems;
}

/** The problems that concern a part, both parts of a collision included. */
export const problemsOf = (problems: readonly Problem[], partId: string) =>
  problems.filter((p) => p.part === partId || p.other === partId);
