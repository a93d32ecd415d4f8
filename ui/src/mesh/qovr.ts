/**
 * Mesh frames and the QOVR body format: a small JSON header, then every visible
 * body with its triangles, named faces, edge polylines and vertex points, all
 * little-endian. The decoder is strict: a frame either decodes whole or fails with
 * one error text, so the caller can keep showing what it had.
 */

import { isRecord, isFiniteNumber } from "../base/json";
import type { Vec3 } from "../base/vec3";

export const QOVR_MAGIC = "QOVR";
export const QOVR_VERSION = 1;

/** 4 x 4, row-major, translation at indices 3, 7 and 11. */
export type Matrix4 = number[];
export type { Vec3 };
export type Rgba = [number, number, number, number];

export const DEFAULT_COLOR: Rgba = [0.7, 0.72, 0.76, 1];

export class QovrDecodeError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "QovrDecodeError";
  }
}

export interface FaceThread {
  origin?: unknown;
  direction?: unknown;
  [key: string]: unknown;
}

export interface FaceRange {
  name: string;
  tri_start: number;
  tri_count: number;
  thread?: FaceThread;
}

export interface EdgeRange {
  name: string;
  pt_start: number;
  pt_count: number;
}

export interface VertexRef {
  name: string;
  index: number;
}

export type BodyMeta = {
  id: string;
  name: string;
  feature_id: string | null;
  color: Rgba;
  faces: FaceRange[];
  edges: EdgeRange[];
  vertices: VertexRef[];
  kind?: "sketch" | "construction" | "mesh" | "form_cage";
  body_kind?: "surface";
  construction?: "plane" | "axis" | "point" | "csys" | "cpoint" | "route_path";
  preview?: "result" | "tool" | "removed";
  operation?: "new" | "join" | "cut" | "intersect";
  diff?: "added" | "removed";
  instance_of?: string;
  consumed?: true;
  curve?: true;
  reference?: true;
  hidden?: true;
  sketch3d?: { dof: number; free: string[]; [key: string]: unknown };
  occurrence_id?: string;
  component_id?: string;
  transform?: Matrix4;
  sheet_metal?: { thickness: number; bend_radius: number; flat: boolean; [key: string]: unknown };
  route?: { route_id: string; [key: string]: unknown };
  route_id?: string;
  csys?: { origin: Vec3; x: Vec3; y: Vec3; z: Vec3 };
  cpoint?: Record<string, unknown>;
  creases?: string[];
  cage_transform?: Matrix4;
  /** Read by the decoder itself and kept as sent. */
  instance_matrix?: unknown;
  lod_of?: unknown;
  lod?: unknown;
};

/** A body that carries its own arrays. */
export interface QovrBody {
  meta: BodyMeta;
  positions: Float32Array;
  normals: Float32Array;
  indices: Uint32Array;
  edgePoints: Float32Array;
  vertexPoints: Float32Array;
  /** 16 hex digits over the body's bytes; unchanged bodies keep their hash. */
  hash: string;
  /** Coarser copies, ordered by level. */
  lods?: QovrBody[];
  /** Set on a level-of-detail body: its level, 1 and up. */
  level?: number;
}

/** A placed copy of an earlier full body; its arrays are the base's, transformed on first use. */
export class InstanceBody {
  readonly meta: BodyMeta;
  readonly hash: string;
  readonly instance: { of: QovrBody; matrix: Matrix4 };
  private cache: Partial<Record<"positions" | "normals" | "edgePoints" | "vertexPoints", Float32Array>> = {};

  constructor(ownMeta: BodyMeta, ownHash: string, base: QovrBody, matrix: Matrix4) {
    this.meta = {
      ...ownMeta,
      faces: base.meta.faces.map((face) =>
        face.thread ? { ...face, thread: placeThread(face.thread, matrix) } : face,
      ),
      edges: base.meta.edges,
      vertices: base.meta.vertices,
    };
    this.hash = ownHash + base.hash;
    this.instance = { of: base, matrix };
  }

  get positions(): Float32Array {
    return (this.cache.positions ??= transformPoints(this.instance.of.positions, this.instance.matrix, true));
  }

  get normals(): Float32Array {
    return (this.cache.normals ??= transformPoints(this.instance.of.normals, this.instance.matrix, false));
  }

  get edgePoints(): Float32Array {
    return (this.cache.edgePoints ??= transformPoints(
      this.instance.of.edgePoints,
      this.instance.matrix,
      true,
    ));
  }

  get vertexPoints(): Float32Array {
    return (this.cache.vertexPoints ??= transformPoints(
      this.instance.of.vertexPoints,
      this.instance.matrix,
      true,
    ));
  }

  get indices(): Uint32Array {
    return this.instance.of.indices;
  }

  get lods(): QovrBody[] | undefined {
    return this.instance.of.lods;
  }
}

export type MeshBody = QovrBody | InstanceBody;

export interface QovrMesh {
  version: number;
  bodies: MeshBody[];
}

export interface FrameHeader {
  type: string;
  doc_id?: string;
  revision: number;
  branch?: string;
  preview_id?: number;
  [key: string]: unknown;
}

export interface MeshFrame {
  header: FrameHeader;
  mesh: QovrMesh;
}

/** What the encoder takes: a meta object with at least an id, and flat arrays. */
export interface EncodableBody {
  meta: { id: string; [key: string]: unknown };
  positions: ArrayLike<number>;
  normals: ArrayLike<number>;
  indices: ArrayLike<number>;
  edgePoints?: ArrayLike<number>;
  vertexPoints?: ArrayLike<number>;
}

const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
const STRICT_UTF8 = new TextDecoder("utf-8", { fatal: true });
const LENIENT_UTF8 = new TextDecoder("utf-8");
const UTF8_ENCODER = new TextEncoder();
const SMALLEST_BODY_BYTES = 20;

function fail(message: string): never {
  throw new QovrDecodeError(message);
}

const isCount = (v: unknown): v is number => typeof v === "number" && Number.isInteger(v) && v >= 0;
const isText = (v: unknown): v is string => typeof v === "string";
const isNonEmptyText = (v: unknown): v is string => typeof v === "string" && v.length > 0;
const isNumbers = (v: unknown, lengths: number[]): v is number[] =>
  Array.isArray(v) && lengths.includes(v.length) && v.every(isFiniteNumber);

// ---------------------------------------------------------------------------
// Hash and small helpers

function hex8(value: number): string {
  return (value >>> 0).toString(16).padStart(8, "0");
}

/** Two 32-bit running hashes over a word list, as 16 lower-case hex digits. */
export function hashWords(words: ArrayLike<number>, seed = 0): string {
  let a = (2166136261 ^ seed) >>> 0;
  let b = (16777619 ^ Math.imul(seed, 2654435761)) >>> 0;
  const n = words.length;
  for (let i = 0; i < n; i++) {
    const w = words[i];
    a = Math.imul(a ^ w, 16777619);
    b = Math.imul(b ^ ((w >>> 16) | (w << 16)), 1540483477) ^ (b >>> 13);
  }
  return hex8(a) + hex8(b);
}

/** The JSON text as UTF-8, padded with spaces so whatever follows stays 4-byte aligned. */
export function paddedJson(value: unknown): Uint8Array<ArrayBuffer> {
  const text = UTF8_ENCODER.encode(JSON.stringify(value));
  const padded = new Uint8Array(Math.ceil(text.length / 4) * 4).fill(0x20);
  padded.set(text);
  return padded;
}

export function transformPoints(flat: ArrayLike<number>, matrix: Matrix4, isPoint: boolean): Float32Array {
  const m = matrix;
  const out = new Float32Array(flat.length - (flat.length % 3));
  const tx = isPoint ? m[3] : 0;
  const ty = isPoint ? m[7] : 0;
  const tz = isPoint ? m[11] : 0;
  for (let i = 0; i + 2 < flat.length; i += 3) {
    const x = flat[i];
    const y = flat[i + 1];
    const z = flat[i + 2];
    out[i] = m[0] * x + m[1] * y + m[2] * z + tx;
    out[i + 1] = m[4] * x + m[5] * y + m[6] * z + ty;
    out[i + 2] = m[8] * x + m[9] * y + m[10] * z + tz;
  }
  return out;
}

function placeThread(thread: FaceThread, matrix: Matrix4): FaceThread {
  const placed: FaceThread = { ...thread };
  if (isNumbers(thread.origin, [3])) placed.origin = Array.from(transformPoints(thread.origin, matrix, true));
  if (isNumbers(thread.direction, [3]))
    placed.direction = Array.from(transformPoints(thread.direction, matrix, false));
  return placed;
}

export function bodyTriangleCount(body: MeshBody): number {
  return body.indices.length / 3;
}

export function meshTriangleCount(mesh: QovrMesh): number {
  let total = 0;
  for (const body of mesh.bodies) total += bodyTriangleCount(body);
  return total;
}

export function meshBounds(bodies: MeshBody[]): [Vec3, Vec3] | null {
  const min: Vec3 = [Infinity, Infinity, Infinity];
  const max: Vec3 = [-Infinity, -Infinity, -Infinity];
  let any = false;
  for (const body of bodies) {
    const p = body.positions;
    for (let i = 0; i + 2 < p.length; i += 3) {
      any = true;
      for (let k = 0; k < 3; k++) {
        const v = p[i + k];
        if (v < min[k]) min[k] = v;
        if (v > max[k]) max[k] = v;
      }
    }
  }
  return any ? [min, max] : null;
}

// ---------------------------------------------------------------------------
// Reading

/** Reads over [start, end) of a buffer, checking every length before it is used. */
class Reader {
  pos: number;
  private readonly view: DataView;

  constructor(
    readonly buffer: ArrayBuffer,
    readonly start: number,
    readonly end: number,
  ) {
    this.pos = start;
    this.view = new DataView(buffer);
  }

  get left(): number {
    return this.end - this.pos;
  }

  need(n: number, what: string): void {
    if (n < 0 || n > this.end - this.pos) {
      fail(
        `truncated: need ${n} bytes for ${what} at offset ${this.pos - this.start}, have ${this.end - this.pos}`,
      );
    }
  }

  u32(what: string): number {
    this.need(4, what);
    const value = this.view.getUint32(this.pos, true);
    this.pos += 4;
    return value;
  }

  bytes(n: number, what: string): Uint8Array {
    this.need(n, what);
    const bytes = new Uint8Array(this.buffer, this.pos, n);
    this.pos += n;
    return bytes;
  }

  /** `count` 32-bit values, checked against the bytes left before anything is allocated. */
  floats(count: number, what: string): Float32Array {
    this.need(count * 4, what);
    let array: Float32Array;
    if (LITTLE_ENDIAN && this.pos % 4 === 0) {
      array = new Float32Array(this.buffer, this.pos, count);
    } else {
      array = new Float32Array(count);
      for (let i = 0; i < count; i++) array[i] = this.view.getFloat32(this.pos + 4 * i, true);
    }
    this.pos += count * 4;
    return array;
  }

  /** The 32-bit words from an earlier offset up to here, in place when the platform allows. */
  wordsFrom(offset: number): Uint32Array {
    const count = (this.pos - offset) / 4;
    if (LITTLE_ENDIAN && offset % 4 === 0) return new Uint32Array(this.buffer, offset, count);
    const words = new Uint32Array(count);
    for (let i = 0; i < count; i++) words[i] = this.view.getUint32(offset + 4 * i, true);
    return words;
  }

  uints(count: number, what: string): Uint32Array {
    this.need(count * 4, what);
    let array: Uint32Array;
    if (LITTLE_ENDIAN && this.pos % 4 === 0) {
      array = new Uint32Array(this.buffer, this.pos, count);
    } else {
      array = new Uint32Array(count);
      for (let i = 0; i < count; i++) array[i] = this.view.getUint32(this.pos + 4 * i, true);
    }
    this.pos += count * 4;
    return array;
  }
}

/** The bytes as a view whose start is 4-byte aligned in its buffer, copying only when it is not. */
function alignedBytes(bytes: ArrayBuffer | ArrayBufferView): Uint8Array {
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  const view = new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return bytes.byteOffset % 4 === 0 ? view : view.slice();
}

function parseJsonBytes(bytes: Uint8Array, label: string): unknown {
  let text: string;
  try {
    text = STRICT_UTF8.decode(bytes);
  } catch {
    fail(label + ": invalid UTF-8");
  }
  try {
    return JSON.parse(text);
  } catch (error) {
    fail(label + ": invalid JSON (" + (error as Error).message + ")");
  }
}

function ranges<T>(
  raw: Record<string, unknown>,
  key: string,
  label: string,
  valid: (el: Record<string, unknown>) => T | null,
): T[] {
  const list = raw[key];
  if (list == null) return [];
  if (!Array.isArray(list)) fail(label + ": " + key + " must be an array");
  return list.map((el, i) => {
    const item = isRecord(el) && isText(el.name) ? valid(el) : null;
    if (item === null) fail(label + ": " + key + "[" + i + "] malformed");
    return item;
  });
}

const KEPT_VALUES: Record<string, readonly string[]> = {
  kind: ["sketch", "construction", "mesh", "form_cage"],
  body_kind: ["surface"],
  construction: ["plane", "axis", "point", "csys", "cpoint", "route_path"],
  preview: ["result", "tool", "removed"],
  operation: ["new", "join", "cut", "intersect"],
  diff: ["added", "removed"],
};

/** Checks a body's meta and keeps only the members the page understands. */
function normaliseMeta(raw: unknown, label: string): BodyMeta {
  if (!isRecord(raw)) fail(label + ": not an object");
  if (!isNonEmptyText(raw.id)) fail(label + ": id must be a non-empty string");
  let color: Rgba = [...DEFAULT_COLOR];
  if (raw.color != null) {
    if (!isNumbers(raw.color, [3, 4])) fail(label + ": color must be [r,g,b(,a)] numbers");
    color = [raw.color[0], raw.color[1], raw.color[2], raw.color[3] ?? 1];
  }
  const faces = ranges<FaceRange>(raw, "faces", label, (el) => {
    if (!isCount(el.tri_start) || !isCount(el.tri_count)) return null;
    const face: FaceRange = { name: el.name as string, tri_start: el.tri_start, tri_count: el.tri_count };
    if (isRecord(el.thread)) face.thread = el.thread;
    return face;
  });
  const edges = ranges<EdgeRange>(raw, "edges", label, (el) =>
    isCount(el.pt_start) && isCount(el.pt_count)
      ? { name: el.name as string, pt_start: el.pt_start, pt_count: el.pt_count }
      : null,
  );
  const vertices = ranges<VertexRef>(raw, "vertices", label, (el) =>
    isCount(el.index) ? { name: el.name as string, index: el.index } : null,
  );

  const meta: BodyMeta = {
    id: raw.id,
    name: isText(raw.name) ? raw.name : raw.id,
    feature_id: isText(raw.feature_id) ? raw.feature_id : null,
    color,
    faces,
    edges,
    vertices,
  };
  const out = meta as unknown as Record<string, unknown>;
  for (const [key, allowed] of Object.entries(KEPT_VALUES)) {
    if (isText(raw[key]) && allowed.includes(raw[key] as string)) out[key] = raw[key];
  }
  if (isNonEmptyText(raw.instance_of)) meta.instance_of = raw.instance_of;
  for (const key of ["consumed", "curve", "reference", "hidden"] as const)
    if (raw[key] === true) meta[key] = true;
  const sketch3d = raw.sketch3d;
  if (isRecord(sketch3d) && isFiniteNumber(sketch3d.dof) && Array.isArray(sketch3d.free)) {
    meta.sketch3d = { ...sketch3d, dof: sketch3d.dof, free: sketch3d.free.filter(isText) };
  }
  if (isText(raw.occurrence_id)) meta.occurrence_id = raw.occurrence_id;
  if (isNonEmptyText(raw.component_id)) meta.component_id = raw.component_id;
  if (isNumbers(raw.transform, [16])) meta.transform = raw.transform;
  const sheet = raw.sheet_metal;
  if (isRecord(sheet) && isFiniteNumber(sheet.thickness) && isFiniteNumber(sheet.bend_radius)) {
    meta.sheet_metal = {
      ...sheet,
      thickness: sheet.thickness,
      bend_radius: sheet.bend_radius,
      flat: sheet.flat === true,
    };
  }
  if (isRecord(raw.route) && isText(raw.route.route_id)) meta.route = raw.route as BodyMeta["route"];
  if (isNonEmptyText(raw.route_id)) meta.route_id = raw.route_id;
  const csys = raw.csys;
  if (isRecord(csys) && (["origin", "x", "y", "z"] as const).every((k) => isNumbers(csys[k], [3]))) {
    meta.csys = { origin: csys.origin as Vec3, x: csys.x as Vec3, y: csys.y as Vec3, z: csys.z as Vec3 };
  }
  if (isRecord(raw.cpoint)) meta.cpoint = raw.cpoint;
  if (Array.isArray(raw.creases) && raw.creases.every(isText)) meta.creases = raw.creases;
  if (isNumbers(raw.cage_transform, [16])) meta.cage_transform = raw.cage_transform;
  for (const key of ["instance_matrix", "lod_of", "lod"] as const)
    if (raw[key] !== undefined) meta[key] = raw[key];
  return meta;
}

interface LodAside {
  of: string;
  level: number;
  body: QovrBody;
}

function decodePayload(buffer: ArrayBuffer, start: number, end: number): QovrMesh {
  const r = new Reader(buffer, start, end);
  const magic = r.bytes(4, "magic");
  const magicText = String.fromCharCode(...magic);
  if (magicText !== QOVR_MAGIC) fail("bad magic " + JSON.stringify(magicText));
  const version = r.u32("version");
  if (version !== QOVR_VERSION) fail("unsupported version " + version);
  const bodyCount = r.u32("body_count");
  if (bodyCount > r.left / SMALLEST_BODY_BYTES) fail("truncated: body_count " + bodyCount + " too large");

  const byId = new Map<string, MeshBody>();
  const bodies: MeshBody[] = [];
  const aside: LodAside[] = [];

  for (let t = 0; t < bodyCount; t++) {
    const label = "body " + t;
    const bodyStart = r.pos;
    const metaLen = r.u32(label + " meta_len");
    if (metaLen % 4 !== 0) fail(label + ": meta_len " + metaLen + " not a multiple of 4");
    const metaLabel = label + " meta";
    const meta = normaliseMeta(parseJsonBytes(r.bytes(metaLen, metaLabel), metaLabel), metaLabel);
    if (byId.has(meta.id)) fail("duplicate body id " + JSON.stringify(meta.id));

    const nVertices = r.u32(label + " n_vertices");
    const positions = r.floats(nVertices * 3, label + " positions");
    const normals = r.floats(nVertices * 3, label + " normals");
    const nTriangles = r.u32(label + " n_triangles");
    const indices = r.uints(nTriangles * 3, label + " indices");
    const nEdgePoints = r.u32(label + " n_edge_points");
    const edgePoints = r.floats(nEdgePoints * 3, label + " edge points");
    const nVertexPoints = r.u32(label + " n_vertex_points");
    const vertexPoints = r.floats(nVertexPoints * 3, label + " vertex points");

    for (let i = 0; i < indices.length; i++) {
      if (indices[i] >= nVertices)
        fail(`${label}: index ${indices[i]} out of range (n_vertices ${nVertices})`);
    }
    meta.faces.forEach((f, i) => {
      if (f.tri_start + f.tri_count > nTriangles)
        fail(`${label}: face ${i} (${f.name}) exceeds n_triangles ${nTriangles}`);
    });
    meta.edges.forEach((e, i) => {
      if (e.pt_start + e.pt_count > nEdgePoints)
        fail(`${label}: edge ${i} (${e.name}) exceeds n_edge_points ${nEdgePoints}`);
    });
    meta.vertices.forEach((v, i) => {
      if (v.index >= nVertexPoints)
        fail(`${label}: vertex ${i} (${v.name}) exceeds n_vertex_points ${nVertexPoints}`);
    });

    const hash = hashWords(r.wordsFrom(bodyStart));

    if (meta.instance_of !== undefined) {
      const base = byId.get(meta.instance_of);
      if (!base || base instanceof InstanceBody) {
        fail(`${label}: instance_of ${JSON.stringify(meta.instance_of)} is no earlier full body`);
      }
      if (nVertices || nTriangles || nEdgePoints || nVertexPoints)
        fail(label + ": an instance carries no arrays");
      if (!isNumbers(meta.instance_matrix, [16])) fail(label + ": instance_matrix must be 16 numbers");
      const body = new InstanceBody(meta, hash, base, meta.instance_matrix);
      byId.set(meta.id, body);
      bodies.push(body);
      continue;
    }

    const body: QovrBody = { meta, positions, normals, indices, edgePoints, vertexPoints, hash };
    byId.set(meta.id, body);
    if (isText(meta.lod_of)) {
      const lod = meta.lod;
      body.level = typeof lod === "number" && Number.isInteger(lod) && lod >= 1 ? lod : 1;
      aside.push({ of: meta.lod_of, level: body.level, body });
      continue;
    }
    bodies.push(body);
  }

  if (r.left !== 0) fail(r.left + " trailing bytes after last body");

  aside.sort((x, y) => x.level - y.level);
  for (const { of, body } of aside) {
    const base = byId.get(of);
    if (!base || base instanceof InstanceBody) continue;
    (base.lods ??= []).push(body);
  }
  return { version, bodies };
}

export function decodeQovr(bytes: ArrayBuffer | ArrayBufferView): QovrMesh {
  const view = alignedBytes(bytes);
  return decodePayload(view.buffer as ArrayBuffer, view.byteOffset, view.byteOffset + view.byteLength);
}

/**
 * Reads a frame's header without decoding the rest, to route the frame.
 * The header is null when it is JSON but not an object.
 */
export function peekFrameHeader(bytes: ArrayBuffer | ArrayBufferView): {
  header: Record<string, unknown> | null;
  payloadOffset: number;
} {
  const view = alignedBytes(bytes);
  if (view.byteLength < 4) fail("frame truncated: no header length");
  const headerLen = new DataView(view.buffer, view.byteOffset, 4).getUint32(0, true);
  if (headerLen > view.byteLength - 4) fail("frame truncated: header");
  const text = LENIENT_UTF8.decode(view.subarray(4, 4 + headerLen)).replace(/[\s\0]+$/, "");
  let header: unknown;
  try {
    header = JSON.parse(text);
  } catch (error) {
    fail("frame header: invalid JSON (" + (error as Error).message + ")");
  }
  return { header: isRecord(header) ? header : null, payloadOffset: 4 + Math.ceil(headerLen / 4) * 4 };
}

export function decodeMeshFrame(
  bytes: ArrayBuffer | ArrayBufferView,
  allowedTypes: string[] = ["mesh"],
): MeshFrame {
  const view = alignedBytes(bytes);
  if (view.byteLength < 4) fail("frame truncated: no header length");
  const headerLen = new DataView(view.buffer, view.byteOffset, 4).getUint32(0, true);
  if (headerLen % 4 !== 0) fail("frame header_len " + headerLen + " not a multiple of 4");
  if (headerLen > view.byteLength - 4) fail("frame truncated: header");
  const header = parseJsonBytes(view.subarray(4, 4 + headerLen), "frame header");
  if (!isRecord(header) || !isText(header.type) || !allowedTypes.includes(header.type)) {
    fail("frame header: expected type " + allowedTypes.map((t) => '"' + t + '"').join(" or "));
  }
  if (typeof header.revision !== "number") fail("frame header: revision must be a number");
  const start = view.byteOffset + 4 + headerLen;
  const mesh = decodePayload(view.buffer as ArrayBuffer, start, view.byteOffset + view.byteLength);
  return { header: header as FrameHeader, mesh };
}

// ---------------------------------------------------------------------------
// Writing

function arrayLengthsConsistent(body: EncodableBody): boolean {
  const points = body.positions.length;
  return (
    points % 3 === 0 &&
    body.normals.length === points &&
    body.indices.length % 3 === 0 &&
    (body.edgePoints?.length ?? 0) % 3 === 0 &&
    (body.vertexPoints?.length ?? 0) % 3 === 0
  );
}

export function encodeQovr(bodies: EncodableBody[]): Uint8Array<ArrayBuffer> {
  const metas = bodies.map((body) => {
    if (!arrayLengthsConsistent(body)) {
      throw new Error("encodeQovr: body " + body.meta.id + " has inconsistent array lengths");
    }
    return paddedJson(body.meta);
  });
  let size = 12;
  bodies.forEach((body, i) => {
    const values =
      body.positions.length * 2 +
      body.indices.length +
      (body.edgePoints?.length ?? 0) +
      (body.vertexPoints?.length ?? 0);
    size += 4 + metas[i].length + 16 + values * 4;
  });

  const out = new Uint8Array(size);
  const view = new DataView(out.buffer);
  let pos = 0;
  const u32 = (value: number) => {
    view.setUint32(pos, value, true);
    pos += 4;
  };
  const values = (array: ArrayLike<number>, asFloat: boolean) => {
    if (LITTLE_ENDIAN) {
      const target = asFloat
        ? new Float32Array(out.buffer, pos, array.length)
        : new Uint32Array(out.buffer, pos, array.length);
      target.set(array);
    } else {
      for (let i = 0; i < array.length; i++) {
        if (asFloat) view.setFloat32(pos + 4 * i, array[i], true);
        else view.setUint32(pos + 4 * i, array[i], true);
      }
    }
    pos += array.length * 4;
  };
  const empty: number[] = [];

  out.set(UTF8_ENCODER.encode(QOVR_MAGIC), 0);
  pos = 4;
  u32(QOVR_VERSION);
  u32(bodies.length);
  bodies.forEach((body, i) => {
    u32(metas[i].length);
    out.set(metas[i], pos);
    pos += metas[i].length;
    const edgePoints = body.edgePoints ?? empty;
    const vertexPoints = body.vertexPoints ?? empty;
    u32(body.positions.length / 3);
    values(body.positions, true);
    values(body.normals, true);
    u32(body.indices.length / 3);
    values(body.indices, false);
    u32(edgePoints.length / 3);
    values(edgePoints, true);
    u32(vertexPoints.length / 3);
    values(vertexPoints, true);
  });
  return out;
}

export function encodeMeshFrame(
  header: Record<string, unknown>,
  payload: ArrayBuffer | ArrayBufferView,
): Uint8Array<ArrayBuffer> {
  const head = paddedJson(header);
  const body =
    payload instanceof ArrayBuffer
      ? new Uint8Array(payload)
      : new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength);
  const out = new Uint8Array(4 + head.length + body.length);
  new DataView(out.buffer).setUint32(0, head.length, true);
  out.set(head, 4);
  out.set(body, 4 + head.length);
  return out;
}
