// The records the motion panels edit and what they say about them: joint
// degrees to drive or link, drivers and their keys, motion links, patterns and
// mirrors, a study's gravity, a storyboard's camera and explode keys, and the
// status and export lines.
import type { Document } from "../schema";
import { degreesOf } from "./jointTypes";
import type { Vec3 } from "./matrix";
import { asRecord, asText, isFiniteNumber } from "../base/json";
import { isVec3 } from "../base/vec3";

type Rec = Record<string, unknown>;

const vec3 = (value: unknown, fallback: Vec3): Vec3 =>
  isVec3(value) ? [value[0], value[1], value[2]] : fallback;

/** Times and vectors are stored rounded, so a key taken twice at one time is the same key. */
const round = (value: number, places: number) => {
  const f = 10 ** places;
  return Math.round(value * f) / f + 0;
};

// ---- joint degrees --------------------------------------------------------------------------------------------

export interface JointDegreeChoice {
  /** joint id + "|" + degree name */
  value: string;
  jointId: string;
  dof: string;
  kind: "angle" | "length";
  title: string;
  /** Whether it is the joint's first degree (its key is the joint id alone). */
  first: boolean;
}

/** Every degree of every joint that moves, in document order; suppressed joints are left out. */
export function jointDegrees(doc: Pick<Document, "joints"> | null): JointDegreeChoice[] {
  return (doc?.joints ?? []).flatMap((joint) => {
    const j = asRecord(joint);
    if (j.suppressed === true) return [];
    const id = asText(j.id);
    const degrees = degreesOf(asText(asRecord(j.motion).type));
    const name = asText(j.name) || id;
    return degrees.map((d, index) => ({
      value: id + "|" + d.name,
      jointId: id,
      dof: d.name,
      kind: d.kind,
      title: degrees.length > 1 ? name + " · " + d.label : name,
      first: index === 0,
    }));
  });
}

export const degreeValue = (jointId: string, dof: string | null | undefined) =>
  jointId === "" ? "" : jointId + "|" + (dof ?? "");

/** The key of a degree among joint values: the joint id, or joint id + "." + degree past the first. */
export function jointValueKey(
  doc: Pick<Document, "joints"> | null,
  jointId: string,
  dof: string | null,
): string {
  const joint = (doc?.joints ?? []).map(asRecord).find((j) => j.id === jointId);
  const first = degreesOf(asText(asRecord(joint?.motion).type))[0]?.name;
  return dof === null || dof === first || first === undefined ? jointId : jointId + "." + dof;
}

/** The names the line of current values uses: joint name, + "." + degree when it has several. */
export function valueNames(
  doc: Pick<Document, "joints"> | null,
  values: Readonly<Record<string, unknown>>,
): string {
  const parts: string[] = [];
  for (const [jointId, dofs] of Object.entries(values)) {
    const joint = (doc?.joints ?? []).map(asRecord).find((j) => j.id === jointId);
    const name = asText(joint?.name) || jointId;
    const degrees = degreesOf(asText(asRecord(joint?.motion).type));
    if (isFiniteNumber(dofs)) {
      parts.push(name + " " + valueText(dofs, degrees[0]?.kind ?? "length"));
      continue;
    }
    const entries = Object.entries(asRecord(dofs)).filter((e): e is [string, number] => isFiniteNumber(e[1]));
    for (const [dof, value] of entries) {
      const kind = degrees.find((d) => d.name === dof)?.kind ?? "length";
      parts.push((entries.length > 1 ? name + "." + dof : name) + " " + valueText(value, kind));
    }
  }
  return parts.join(", ");
}

/** An angle in radians shown in degrees, a length in millimetres. */
export const valueText = (value: number, kind: "angle" | "length") =>
  kind === "angle" ? ((value * 180) / Math.PI).toFixed(1) + " deg" : value.toFixed(2) + " mm";

// ---- drivers ----------------------------------------------------------------------------------------------

export interface DriverKey {
  time: number;
  /** An expression, the joint degree's value at that time. */
  value: string;
}

export interface Driver {
  joint_id: string;
  dof: string;
  keys: DriverKey[];
}

export function driversFrom(value: unknown): Driver[] {
  return (Array.isArray(value) ? value : []).map((d) => {
    const r = asRecord(d);
    const keys = (Array.isArray(r.keys) ? r.keys : []).map((k) => ({
      time: isFiniteNumber(asRecord(k).time) ? (asRecord(k).time as number) : 0,
      value: isFiniteNumber(asRecord(k).value) ? String(asRecord(k).value) : asText(asRecord(k).value),
    }));
    return {
      joint_id: asText(r.joint_id),
      dof: asText(r.dof),
      keys: keys.length > 0 ? keys : [{ time: 0, value: "" }],
    };
  });
}

/** "Driver": the first movable joint's first degree, from rest to a quarter turn (or 20 mm) over the duration. */
export function newDriver(doc: Pick<Document, "joints"> | null, duration: number): Driver | null {
  const first = jointDegrees(doc)[0];
  if (!first) return null;
  const angle = first.kind === "angle";
  return {
    joint_id: first.jointId,
    dof: first.dof,
    keys: [
      { time: 0, value: angle ? "0 deg" : "0 mm" },
      { time: duration, value: angle ? "90 deg" : "20 mm" },
    ],
  };
}

/** "Key": one second after the latest key, with the last key's value. */
export function withKey(driver: Driver): Driver {
  const latest = driver.keys.reduce((t, k) => Math.max(t, k.time), -1);
  const last = driver.keys[driver.keys.length - 1];
  return { ...driver, keys: [...driver.keys, { time: latest + 1, value: last?.value ?? "0" }] };
}

/** A driver keeps at least one key. */
export function withoutKey(driver: Driver, index: number): Driver {
  return driver.keys.length <= 1 ? driver : { ...driver, keys: driver.keys.filter((_, i) => i !== index) };
}

/** Runs and saves need drivers, and a value in every key. */
export const driversReady = (drivers: readonly Driver[]): boolean =>
  drivers.length > 0 && drivers.every((d) => d.keys.every((k) => k.value.trim() !== ""));

/** Drivers as sent: keys sorted by time. */
export const sentDrivers = (drivers: readonly Driver[]): Driver[] =>
  drivers.map((d) => ({ ...d, keys: [...d.keys].sort((a, b) => a.time - b.time) }));

// ---- motion links --------------------------------------------------------------------------------------------

export type LinkKind = "gear" | "rack_pinion" | "screw" | "cam";
export type Follower = "knife" | "roller" | "flat";

export const LINK_KINDS: readonly { value: LinkKind; label: string }[] = [
  { value: "gear", label: "Gear" },
  { value: "rack_pinion", label: "Rack & pinion" },
  { value: "screw", label: "Screw" },
  { value: "cam", label: "Cam" },
];

export const FOLLOWERS: readonly { value: Follower; label: string }[] = [
  { value: "knife", label: "Knife edge" },
  { value: "roller", label: "Roller" },
  { value: "flat", label: "Flat face" },
];

export interface LinkDraft {
  id: string;
  name: string;
  kind: LinkKind;
  a: { joint_id: string; dof: string | null };
  b: { joint_id: string; dof: string | null };
  ratio: string;
  travel: string;
  reverse: boolean;
  follower: Follower;
  radius: string;
  width: string;
  /** Kept as stored: the panel does not suppress links, but an edit must not bring one back. */
  suppressed: boolean;
}

export const freshLink = (): LinkDraft => ({
  id: "",
  name: "",
  kind: "gear",
  a: { joint_id: "", dof: null },
  b: { joint_id: "", dof: null },
  ratio: "1",
  travel: "",
  reverse: false,
  follower: "knife",
  radius: "",
  width: "",
  suppressed: false,
});

const degreeOf = (value: unknown) => {
  const r = asRecord(value);
  return { joint_id: asText(r.joint_id), dof: typeof r.dof === "string" ? r.dof : null };
};

export function linkFrom(stored: Rec): LinkDraft {
  const fresh = freshLink();
  const kind = LINK_KINDS.some((k) => k.value === stored.kind) ? (stored.kind as LinkKind) : fresh.kind;
  return {
    id: asText(stored.id),
    name: asText(stored.name),
    kind,
    a: degreeOf(stored.a),
    b: degreeOf(stored.b),
    ratio: asText(stored.ratio, kind === "gear" ? fresh.ratio : ""),
    travel: asText(stored.travel),
    reverse: stored.reverse === true,
    follower: FOLLOWERS.some((f) => f.value === stored.follower) ? (stored.follower as Follower) : "knife",
    radius: asText(stored.radius),
    width: asText(stored.width),
    suppressed: stored.suppressed === true,
  };
}

/** The stored record of a draft: each kind's own fields, null where they do not apply. */
export function linkRecord(draft: LinkDraft): Rec {
  const head = {
    id: draft.id,
    name: draft.name.trim(),
    kind: draft.kind,
    a: draft.a,
    b: draft.b,
    ...(draft.suppressed ? { suppressed: true } : {}),
  };
  if (draft.kind === "cam")
    return {
      ...head,
      follower: draft.follower,
      radius: draft.follower === "roller" ? draft.radius.trim() || null : null,
      width: draft.follower === "flat" ? draft.width.trim() || null : null,
    };
  return {
    ...head,
    ratio: draft.kind === "gear" ? draft.ratio.trim() || "1" : null,
    travel: draft.kind === "gear" ? null : draft.travel.trim() || null,
    reverse: draft.reverse,
  };
}

/** A gear is always complete; a cam unless its roller lacks the radius; the others need a travel. */
export function linkComplete(draft: LinkDraft): boolean {
  if (draft.kind === "gear") return true;
  if (draft.kind === "cam") return draft.follower !== "roller" || draft.radius.trim() !== "";
  return draft.travel.trim() !== "";
}

/** The driven degree's kind: an angle for gears, a length otherwise. */
export const drivenKind = (kind: LinkKind): "angle" | "length" => (kind === "gear" ? "angle" : "length");

/** The range of "Test A" in degrees: a cam turns once round, the others half a turn each way. */
export const testRange = (kind: LinkKind): [number, number] => (kind === "cam" ? [0, 360] : [-180, 180]);

// ---- patterns and mirrors ------------------------------------------------------------------------------------

export interface PatternDraft {
  /** Picked occurrence paths. */
  occurrences: string[];
  kind: "linear" | "circular";
  count: string;
  direction: Vec3;
  spacing: string;
  axisOrigin: Vec3;
  axis: Vec3;
  angle: string;
}

export interface MirrorDraft {
  occurrences: string[];
  origin: Vec3;
  normal: Vec3;
  mode: "instance" | "copy";
}

export const freshPattern = (): PatternDraft => ({
  occurrences: [],
  kind: "linear",
  count: "3",
  direction: [1, 0, 0],
  spacing: "20 mm",
  axisOrigin: [0, 0, 0],
  axis: [0, 0, 1],
  angle: "360 deg",
});

export const freshMirror = (): MirrorDraft => ({
  occurrences: [],
  origin: [0, 0, 0],
  normal: [1, 0, 0],
  mode: "instance",
});

export const MIRROR_MODES = [
  { value: "instance", label: "Instance (symmetric part)" },
  { value: "copy", label: "Mirrored copy" },
] as const;

/** Occurrence ids of picked paths: each path's last segment, once. */
export const occurrenceIds = (paths: readonly string[]): string[] => [
  ...new Set(paths.map((p) => p.slice(p.lastIndexOf("/") + 1)).filter((id) => id !== "")),
];

export function patternOp(draft: PatternDraft): Rec {
  const head = {
    op: "component.pattern",
    occurrence_ids: occurrenceIds(draft.occurrences),
    kind: draft.kind,
  };
  return draft.kind === "linear"
    ? { ...head, count: draft.count, direction: draft.direction, spacing: draft.spacing }
    : { ...head, count: draft.count, axis_origin: draft.axisOrigin, axis: draft.axis, angle: draft.angle };
}

export const mirrorOp = (draft: MirrorDraft): Rec => ({
  op: "component.mirror",
  occurrence_ids: occurrenceIds(draft.occurrences),
  origin: draft.origin,
  normal: draft.normal,
  mode: draft.mode,
});

// ---- motion studies ----------------------------------------------------------------------------------------------

export interface StudyDraft {
  id: string;
  name: string;
  duration: number;
  frames: number;
  drivers: Driver[];
  contact: boolean;
  /** mm/s², or null for none. */
  gravity: Vec3 | null;
  inertia: boolean;
}

export const freshStudy = (): StudyDraft => ({
  id: "",
  name: "",
  duration: 2,
  frames: 49,
  drivers: [],
  contact: true,
  gravity: null,
  inertia: true,
});

export function studyFrom(stored: Rec): StudyDraft {
  const fresh = freshStudy();
  return {
    id: asText(stored.id),
    name: asText(stored.name),
    duration: isFiniteNumber(stored.duration) && stored.duration > 0 ? stored.duration : fresh.duration,
    frames:
      Number.isInteger(stored.frames) && (stored.frames as number) >= 2 ? (stored.frames as number) : 49,
    drivers: driversFrom(stored.drivers),
    contact: stored.contact !== false,
    gravity:
      stored.gravity === null || stored.gravity === undefined ? null : vec3(stored.gravity, [0, 0, -9810]),
    inertia: stored.inertia !== false,
  };
}

export const studyRecord = (draft: StudyDraft): Rec => ({
  ...draft,
  name: draft.name.trim(),
  drivers: sentDrivers(draft.drivers),
});

export const GRAVITY_CHOICES: readonly { value: string; label: string; vector: Vec3 | null }[] = [
  { value: "none", label: "No gravity", vector: null },
  { value: "-z", label: "Gravity −Z", vector: [0, 0, -9810] },
  { value: "-y", label: "Gravity −Y", vector: [0, -9810, 0] },
  { value: "-x", label: "Gravity −X", vector: [-9810, 0, 0] },
];

export const CUSTOM_GRAVITY = { value: "custom", label: "Custom gravity" } as const;

/** The choice a stored gravity matches (within 1e-9), else the custom one. */
export function gravityChoice(gravity: Vec3 | null): string {
  const match = GRAVITY_CHOICES.find((c) =>
    c.vector === null || gravity === null
      ? c.vector === gravity
      : c.vector.every((v, i) => Math.abs(v - gravity[i]) <= 1e-9),
  );
  return match?.value ?? CUSTOM_GRAVITY.value;
}

export const gravityLabel = (gravity: Vec3 | null): string => {
  const value = gravityChoice(gravity);
  return GRAVITY_CHOICES.find((c) => c.value === value)?.label ?? CUSTOM_GRAVITY.label;
};

// ---- storyboards ----------------------------------------------------------------------------------------------------

export interface CameraKey {
  time: number;
  eye: Vec3;
  target: Vec3;
  up: Vec3;
  projection: "perspective" | "orthographic";
  fov: number;
}

export interface ExplodeKeys {
  view_id: string;
  keys: { time: number; value: number }[];
}

export interface StoryboardDraft {
  id: string;
  name: string;
  duration: number;
  fps: number;
  drivers: Driver[];
  camera: CameraKey[];
  contact: boolean;
  explode: ExplodeKeys | null;
}

export const freshStoryboard = (): StoryboardDraft => ({
  id: "",
  name: "",
  duration: 4,
  fps: 24,
  drivers: [],
  camera: [],
  contact: false,
  explode: null,
});

/** The preview asks no more than 12 frames a second. */
export const PREVIEW_FPS = 12;
export const previewFps = (fps: number) => Math.min(fps, PREVIEW_FPS);

export const validFps = (fps: number) => Number.isInteger(fps) && fps >= 1 && fps <= 60;

function cameraKeyFrom(value: unknown): CameraKey | null {
  const r = asRecord(value);
  if (!isFiniteNumber(r.time)) return null;
  return {
    time: r.time,
    eye: vec3(r.eye, [0, 0, 0]),
    target: vec3(r.target, [0, 0, 0]),
    up: vec3(r.up, [0, 0, 1]),
    projection: r.projection === "orthographic" ? "orthographic" : "perspective",
    fov: isFiniteNumber(r.fov) ? r.fov : 35,
  };
}

export function storyboardFrom(stored: Rec): StoryboardDraft {
  const fresh = freshStoryboard();
  const explode = asRecord(stored.explode);
  return {
    id: asText(stored.id),
    name: asText(stored.name),
    duration: isFiniteNumber(stored.duration) && stored.duration > 0 ? stored.duration : fresh.duration,
    fps: validFps(stored.fps as number) ? (stored.fps as number) : fresh.fps,
    drivers: driversFrom(stored.drivers),
    camera: (Array.isArray(stored.camera) ? stored.camera : []).flatMap((k) => cameraKeyFrom(k) ?? []),
    contact: stored.contact === true,
    explode:
      typeof explode.view_id === "string"
        ? {
            view_id: explode.view_id,
            keys: (Array.isArray(explode.keys) ? explode.keys : []).flatMap((k) =>
              isFiniteNumber(asRecord(k).time) && isFiniteNumber(asRecord(k).value)
                ? [{ time: asRecord(k).time as number, value: asRecord(k).value as number }]
                : [],
            ),
          }
        : null,
  };
}

export const storyboardRecord = (draft: StoryboardDraft): Rec => ({
  ...draft,
  name: draft.name.trim(),
  drivers: sentDrivers(draft.drivers),
  camera: [...draft.camera].sort((a, b) => a.time - b.time),
});

/** The camera as the controller tells it. */
export interface CameraView {
  position: readonly number[];
  target: readonly number[];
  up: readonly number[];
  projection: string;
  fov: number;
}

/** A key of the current view: time to 0.01 s, vectors to 0.001; it replaces a key at the same time. */
export function withCameraKey(keys: readonly CameraKey[], time: number, view: CameraView): CameraKey[] {
  const v = (p: readonly number[]): Vec3 => [round(p[0], 3), round(p[1], 3), round(p[2], 3)];
  const key: CameraKey = {
    time: round(time, 2),
    eye: v(view.position),
    target: v(view.target),
    up: v(view.up),
    projection: view.projection === "orthographic" ? "orthographic" : "perspective",
    fov: view.fov,
  };
  return [...keys.filter((k) => k.time !== key.time), key].sort((a, b) => a.time - b.time);
}

export const cameraKeyText = (key: CameraKey): string =>
  key.projection === "orthographic" ? "ortho" : Math.round(key.fov ?? 35) + "°";

/** The camera between keys, for playback: straight lines between the two around the time. */
export function cameraAt(keys: readonly CameraKey[], time: number): CameraKey | null {
  if (keys.length === 0) return null;
  const sorted = [...keys].sort((a, b) => a.time - b.time);
  if (time <= sorted[0].time) return sorted[0];
  const last = sorted[sorted.length - 1];
  if (time >= last.time) return last;
  const next = sorted.findIndex((k) => k.time > time);
  const a = sorted[next - 1];
  const b = sorted[next];
  const f = (time - a.time) / (b.time - a.time);
  const mix = (p: Vec3, q: Vec3): Vec3 => [
    p[0] + (q[0] - p[0]) * f,
    p[1] + (q[1] - p[1]) * f,
    p[2] + (q[2] - p[2]) * f,
  ];
  return {
    ...a,
    time,
    eye: mix(a.eye, b.eye),
    target: mix(a.target, b.target),
    up: mix(a.up, b.up),
    fov: a.fov + (b.fov - a.fov) * f,
  };
}

/** Exploding "from" until "until" seconds: fully assembled at the first, fully exploded at the second. */
export function explodeKeys(from: number, until: number): { time: number; value: number }[] {
  const start = Math.max(0, from);
  return [
    { time: start, value: 0 },
    { time: Math.max(start, until), value: 1 },
  ];
}

// ---- exploded views ---------------------------------------------------------------------------------------------------

export interface ExplodeStep {
  id: string;
  occurrences: string[];
  translation: Vec3;
  rotation: { origin: Vec3; axis: Vec3; angle: number };
}

export interface ExplodedViewDraft {
  id: string;
  name: string;
  steps: ExplodeStep[];
  trails: boolean;
}

export const freshExplodedView = (): ExplodedViewDraft => ({ id: "", name: "", steps: [], trails: true });

export const freshStep = (): ExplodeStep => ({
  id: "",
  occurrences: [],
  translation: [0, 0, 20],
  rotation: { origin: [0, 0, 0], axis: [0, 0, 1], angle: 0 },
});

export function stepFrom(value: unknown): ExplodeStep {
  const r = asRecord(value);
  const rotation = asRecord(r.rotation);
  return {
    id: asText(r.id),
    occurrences: Array.isArray(r.occurrences)
      ? r.occurrences.filter((o): o is string => typeof o === "string")
      : [],
    translation: vec3(r.translation, [0, 0, 20]),
    rotation: {
      origin: vec3(rotation.origin, [0, 0, 0]),
      axis: vec3(rotation.axis, [0, 0, 1]),
      angle: isFiniteNumber(rotation.angle) ? rotation.angle : 0,
    },
  };
}

export const explodedViewFrom = (stored: Rec): ExplodedViewDraft => ({
  id: asText(stored.id),
  name: asText(stored.name),
  steps: (Array.isArray(stored.steps) ? stored.steps : []).map(stepFrom),
  trails: stored.trails !== false,
});

export const explodedViewRecord = (draft: ExplodedViewDraft): Rec => ({ ...draft, name: draft.name.trim() });

/** The view whose poses are asked: its steps that move something. */
export const posedView = (draft: ExplodedViewDraft): ExplodedViewDraft => ({
  ...draft,
  steps: draft.steps.filter((s) => s.occurrences.length > 0),
});

// ---- playback and status ---------------------------------------------------------------------------------------------------

export interface MotionFrame {
  time: number;
  matrices: Record<string, number[]>;
  values: Record<string, unknown>;
  camera?: unknown;
}

export interface MotionAnswer {
  frames: MotionFrame[];
  stopped?: { time: number; a: string; b: string } | null;
  time_ms?: number;
  warnings?: string[];
}

export function readMotionAnswer(answer: unknown): MotionAnswer {
  const a = asRecord(answer);
  const frames = (Array.isArray(a.frames) ? a.frames : []).flatMap((f) => {
    const r = asRecord(f);
    return isFiniteNumber(r.time)
      ? [
          {
            ...r,
            time: r.time,
            matrices: asRecord(r.matrices) as Record<string, number[]>,
            values: asRecord(r.values),
          },
        ]
      : [];
  });
  frames.sort((x, y) => x.time - y.time);
  const stopped = asRecord(a.stopped);
  return {
    frames,
    stopped: isFiniteNumber(stopped.time)
      ? { time: stopped.time, a: asText(stopped.a), b: asText(stopped.b) }
      : null,
    time_ms: isFiniteNumber(a.time_ms) ? a.time_ms : undefined,
    warnings: Array.isArray(a.warnings) ? a.warnings.filter((w): w is string => typeof w === "string") : [],
  };
}

/** The frame nearest a time, by halving the sorted frames. */
export function nearestFrame<F extends { time: number }>(frames: readonly F[], time: number): F | null {
  if (frames.length === 0) return null;
  let lo = 0;
  let hi = frames.length - 1;
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (frames[mid].time <= time) lo = mid;
    else hi = mid;
  }
  return Math.abs(frames[hi].time - time) < Math.abs(frames[lo].time - time) ? frames[hi] : frames[lo];
}

/** "Stopped at t s: a touches b", else the frame count and the time the run took. */
export function motionStatus(answer: MotionAnswer, label: (path: string) => string, preview = false): string {
  if (answer.stopped)
    return (
      "Stopped at " +
      answer.stopped.time.toFixed(2) +
      " s: " +
      label(answer.stopped.a) +
      " touches " +
      label(answer.stopped.b)
    );
  return (
    answer.frames.length +
    (preview ? " preview frames, " : " frames, ") +
    Math.round(answer.time_ms ?? 0) +
    " ms"
  );
}

// ---- exports -------------------------------------------------------------------------------------------------------------

export const STUDY_FORMATS = [
  { value: "csv", label: "CSV values" },
  { value: "json", label: "JSON frames" },
  { value: "png", label: "PNG frames (ZIP)" },
] as const;

export const STORYBOARD_FORMATS = [
  { value: "glb", label: "GLB animation" },
  { value: "avi", label: "Video (AVI, MJPEG)" },
  { value: "webp", label: "Animated WebP" },
  { value: "gif", label: "Animated GIF" },
  { value: "png", label: "PNG frames (ZIP)" },
  { value: "json", label: "JSON frames" },
] as const;

export const PICTURE_SIZES = ["640x360", "960x540", "1280x720", "1920x1080"] as const;

/** Formats that are pictures take a size. */
export const takesSize = (format: string) => format !== "glb" && format !== "json";

/** A suggested file name is a base name only: no folder of the answer's choosing. */
export function exportFileName(name: unknown, fallback: string): string {
  const base = asText(name).split(/[/\\]/).pop()?.trim() ?? "";
  return base === "" || base === "." || base === ".." ? fallback : base;
}

export const studyExportNote = (file: string, frames: number) =>
  "Exported " + file + " (" + frames + " frames)";

export const storyboardExportNote = (file: string, frames: number, size: number) =>
  "Exported " + file + " (" + frames + " frames, " + (size / 2 ** 20).toFixed(1) + " MB)";

/** The first recording format the browser supports. */
export const RECORDING_TYPES = ["video/webm;codecs=vp9", "video/webm;codecs=vp8", "video/webm"] as const;

export function recordingType(supported: (type: string) => boolean): string | null {
  return RECORDING_TYPES.find((t) => supported(t)) ?? null;
}
