// The simulation result file (ZAREVORA): an 8-byte magic, a version, a JSON
// header and a data area of 4-byte arrays. The page and the extraction worker
// read it with this one reader; every check that fails names the array or the
// header it failed on, so a broken file says what is broken.

import { asList, asRecord, isRecord } from "../base/json";

type Rec = Record<string, unknown>;

export const RESULT_MAGIC = "ZAREVORA";
export const RESULT_VERSION = 1;
/** Magic, version and header length. */
export const PREAMBLE_BYTES = 16;

export const RESULT_TEXTS = {
  notResult: "not an kelda-fea result file",
  version: (version: number) => "result format " + version + " is not supported",
  headerPastEnd: "the result header runs past the end of the file",
  headerNotObject: "the result header is not a JSON object",
  pastEnd: (name: string) => name + " runs past the end of the file",
  missing: (name: string) => "the result file has no " + name,
  dtype: (name: string, wanted: string, got: unknown) =>
    name + ": expected " + wanted + ", got " + String(got),
  unknownDtype: (name: string, got: unknown) => name + ": unknown dtype " + JSON.stringify(got),
  badOffset: (name: string) => name + ": the offset is not a whole number of bytes from 0",
  badShape: (name: string) => name + ": the shape is not two whole numbers from 0",
} as const;

export type Dtype = "f32" | "u32" | "i32";

type ArrayOf<D extends Dtype> = D extends "f32" ? Float32Array : D extends "u32" ? Uint32Array : Int32Array;

const CONSTRUCTORS = { f32: Float32Array, u32: Uint32Array, i32: Int32Array } as const;

const isDtype = (value: unknown): value is Dtype => value === "f32" || value === "u32" || value === "i32";

const isCount = (value: unknown): value is number =>
  typeof value === "number" && Number.isSafeInteger(value) && value >= 0;

export interface ArrayEntry {
  dtype: Dtype;
  shape: [number, number];
  offset: number;
}

export interface FieldMeta extends Rec {
  name: string;
  components?: number;
  label?: string;
  unit?: string;
  max?: number;
  integer?: boolean;
  cases?: string[];
}

export interface ResultHeader extends Rec {
  arrays: Record<string, ArrayEntry>;
  fields?: FieldMeta[];
  analysis?: string;
  surface?: boolean;
}

export interface ResultField {
  meta: FieldMeta;
  data: Float32Array;
  components: number;
}

export interface FeaResult {
  header: ResultHeader;
  nodes: Float32Array;
  tets: Uint32Array;
  tetBody: Uint32Array;
  tris: Uint32Array;
  /** Model face index per surface triangle; -1 for none. */
  triFace: Int32Array;
  fields: Record<string, ResultField>;
  triFields: Record<string, Float32Array>;
  regions?: { tris: Uint32Array; source: Uint32Array };
  cfd?: {
    history: { columns: string[]; data: Float32Array } | null;
    velocity: Float32Array | null;
    pressure: Float32Array | null;
  };
}

export interface ResultPiece {
  positions: Float32Array;
  values: Float32Array;
  indices: Uint32Array;
}

export interface OpenedResult {
  header: ResultHeader;
  /** The array of that name, or undefined when the file has none. */
  view<D extends Dtype>(name: string, dtype: D): ArrayOf<D> | undefined;
}

const bytesOf = (buffer: ArrayBuffer | Uint8Array): Uint8Array =>
  buffer instanceof Uint8Array ? buffer : new Uint8Array(buffer);

/** The array table, each entry checked before anything trusts it. */
function readArrays(table: unknown): Record<string, ArrayEntry> {
  const arrays: Record<string, ArrayEntry> = Object.create(null) as Record<string, ArrayEntry>;
  for (const [name, raw] of Object.entries(asRecord(table))) {
    const entry = asRecord(raw);
    if (!isDtype(entry.dtype)) throw new Error(RESULT_TEXTS.unknownDtype(name, entry.dtype));
    if (!isCount(entry.offset)) throw new Error(RESULT_TEXTS.badOffset(name));
    const shape = asList(entry.shape);
    if (shape.length !== 2 || !isCount(shape[0]) || !isCount(shape[1]))
      throw new Error(RESULT_TEXTS.badShape(name));
    arrays[name] = { dtype: entry.dtype, shape: [shape[0], shape[1]], offset: entry.offset };
  }
  return arrays;
}

/** Checks the preamble, parses the header and gives typed views on the data area. */
export function openResult(buffer: ArrayBuffer | Uint8Array): OpenedResult {
  const bytes = bytesOf(buffer);
  if (bytes.length < PREAMBLE_BYTES) throw new Error(RESULT_TEXTS.notResult);
  for (let i = 0; i < RESULT_MAGIC.length; i++)
    if (bytes[i] !== RESULT_MAGIC.charCodeAt(i)) throw new Error(RESULT_TEXTS.notResult);
  const preamble = new DataView(bytes.buffer, bytes.byteOffset, PREAMBLE_BYTES);
  const version = preamble.getUint32(8, true);
  if (version !== RESULT_VERSION) throw new Error(RESULT_TEXTS.version(version));
  const headerLength = preamble.getUint32(12, true);
  if (PREAMBLE_BYTES + headerLength > bytes.length) throw new Error(RESULT_TEXTS.headerPastEnd);
  const parsed: unknown = JSON.parse(
    new TextDecoder().decode(bytes.subarray(PREAMBLE_BYTES, PREAMBLE_BYTES + headerLength)),
  );
  if (!isRecord(parsed)) throw new Error(RESULT_TEXTS.headerNotObject);
  const arrays = readArrays(parsed.arrays);
  const header = { ...parsed, arrays } as ResultHeader;
  const dataStart = PREAMBLE_BYTES + headerLength;

  function view<D extends Dtype>(name: string, dtype: D): ArrayOf<D> | undefined {
    const entry = Object.hasOwn(arrays, name) ? arrays[name] : undefined;
    if (!entry) return undefined;
    if (entry.dtype !== dtype) throw new Error(RESULT_TEXTS.dtype(name, dtype, entry.dtype));
    const start = dataStart + entry.offset;
    const count = entry.shape[0] * entry.shape[1];
    if (start + 4 * count > bytes.length) throw new Error(RESULT_TEXTS.pastEnd(name));
    const Make = CONSTRUCTORS[dtype];
    const at = bytes.byteOffset + start;
    // An aligned array is used in place; an unaligned one is copied out.
    if (at % 4 === 0) return new Make(bytes.buffer as ArrayBuffer, at, count) as ArrayOf<D>;
    const copy = new Uint8Array(4 * count);
    copy.set(bytes.subarray(start, start + 4 * count));
    return new Make(copy.buffer, 0, count) as ArrayOf<D>;
  }
  return { header, view };
}

function required<T>(value: T | undefined, name: string): T {
  if (value === undefined) throw new Error(RESULT_TEXTS.missing(name));
  return value;
}

/** `tri_face` as signed: a u32 file's 4294967295 is -1. */
function readTriFace(file: OpenedResult): Int32Array | undefined {
  const entry = file.header.arrays.tri_face;
  if (entry?.dtype === "u32") {
    const raw = file.view("tri_face", "u32");
    return raw && new Int32Array(raw.buffer, raw.byteOffset, raw.length);
  }
  return file.view("tri_face", "i32");
}

const fieldName = (meta: unknown) => (isRecord(meta) && typeof meta.name === "string" ? meta.name : null);

/** The whole decoded record; the arrays are views on the bytes where they are aligned. */
export function decodeResult(buffer: ArrayBuffer | Uint8Array): FeaResult {
  const file = openResult(buffer);
  const { header } = file;
  const fields: Record<string, ResultField> = {};
  for (const meta of asList(header.fields)) {
    const name = fieldName(meta);
    if (name === null) continue;
    const data = file.view("field:" + name, "f32");
    if (!data) continue;
    const descriptor = meta as FieldMeta;
    const components =
      isCount(descriptor.components) && descriptor.components > 0 ? descriptor.components : 1;
    fields[name] = { meta: descriptor, data, components };
  }
  const triFields: Record<string, Float32Array> = {};
  for (const name of Object.keys(header.arrays))
    if (name.startsWith("tri:")) triFields[name.slice(4)] = file.view(name, "f32") as Float32Array;
  const regionTris = file.view("region:tris", "u32");
  const regionSource = file.view("region:source", "u32");
  const result: FeaResult = {
    header,
    nodes: new Float32Array(0),
    tets: new Uint32Array(0),
    tetBody: new Uint32Array(0),
    tris: new Uint32Array(0),
    triFace: new Int32Array(0),
    fields,
    triFields,
  };
  if (regionTris && regionSource) result.regions = { tris: regionTris, source: regionSource };
  if (header.analysis === "cfd") {
    const history = file.view("history", "f32");
    const columns = asList(asRecord(header.convergence).columns).map(String);
    result.cfd = {
      history: history ? { columns, data: history } : null,
      velocity: file.view("grid:velocity", "f32") ?? null,
      pressure: file.view("grid:pressure", "f32") ?? null,
    };
  }
  result.nodes = required(file.view("nodes", "f32"), "nodes");
  result.tets = required(file.view("tets", "u32"), "tets");
  result.tetBody = required(file.view("tet_body", "u32"), "tet_body");
  result.tris = required(file.view("tris", "u32"), "tris");
  result.triFace = required(readTriFace(file), "tri_face");
  return result;
}

/** A mesh piece of the backend's extraction answer; absent arrays are empty. */
export function decodePiece(buffer: ArrayBuffer | Uint8Array): ResultPiece {
  const file = openResult(buffer);
  return {
    positions: file.view("positions", "f32") ?? new Float32Array(0),
    values: file.view("values", "f32") ?? new Float32Array(0),
    indices: file.view("indices", "u32") ?? new Uint32Array(0),
  };
}

/**
 * The result without its tetrahedra, every array copied: what the page keeps of
 * a full solve file whose bytes go to the worker, so that the page holds neither
 * the tetrahedra nor views on bytes it handed away.
 */
export function surfaceCopy(result: FeaResult): FeaResult {
  const fields: Record<string, ResultField> = {};
  for (const [name, field] of Object.entries(result.fields))
    fields[name] = { ...field, data: field.data.slice() };
  const triFields: Record<string, Float32Array> = {};
  for (const [name, values] of Object.entries(result.triFields)) triFields[name] = values.slice();
  const copy: FeaResult = {
    header: result.header,
    nodes: result.nodes.slice(),
    tets: new Uint32Array(0),
    tetBody: new Uint32Array(0),
    tris: result.tris.slice(),
    triFace: result.triFace.slice(),
    fields,
    triFields,
  };
  if (result.regions)
    copy.regions = { tris: result.regions.tris.slice(), source: result.regions.source.slice() };
  if (result.cfd)
    copy.cfd = {
      history: result.cfd.history
        ? { columns: result.cfd.history.columns, data: result.cfd.history.data.slice() }
        : null,
      velocity: result.cfd.velocity?.slice() ?? null,
      pressure: result.cfd.pressure?.slice() ?? null,
    };
  return copy;
}
