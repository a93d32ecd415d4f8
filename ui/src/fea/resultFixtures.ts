// Result files for tests, written the way the backend writes them: a header and
// arrays laid out one after another (or where a case puts them), with the
// fixtures the tests share: a unit tetrahedron, a surface-only file, a CFD grid,
// topology regions.

import { PREAMBLE_BYTES, RESULT_MAGIC, type Dtype } from "./resultFile";

type Rec = Record<string, unknown>;

export interface FixtureArray {
  dtype: Dtype;
  data: ArrayLike<number>;
  /** Rows and columns; a column vector of the data's length when absent. */
  shape?: [number, number];
  /** Bytes from the start of the data area; after the previous array (4-byte aligned) when absent. */
  offset?: number;
}

export interface ZarevoraSpec {
  header?: Rec;
  arrays?: Record<string, FixtureArray>;
  /** The header's array table as written, instead of the one made from `arrays` (for broken files). */
  table?: Rec;
  version?: number;
  magic?: string;
  /** The header length written into the preamble, instead of the real one. */
  headerLength?: number;
  /** Bytes dropped from the end of the file. */
  truncate?: number;
}

const TYPED = { f32: Float32Array, u32: Uint32Array, i32: Int32Array } as const;

/** A ZAREVORA file's bytes. */
export function buildZarevora(spec: ZarevoraSpec): ArrayBuffer {
  const arrays = spec.arrays ?? {};
  const table: Rec = {};
  const placed: { at: number; bytes: Uint8Array }[] = [];
  let end = 0;
  for (const [name, array] of Object.entries(arrays)) {
    const values = TYPED[array.dtype].from(array.data as ArrayLike<number>);
    const shape = array.shape ?? [values.length, 1];
    const at = array.offset ?? Math.ceil(end / 4) * 4;
    table[name] = { dtype: array.dtype, shape, offset: at };
    placed.push({ at, bytes: new Uint8Array(values.buffer) });
    end = Math.max(end, at + values.byteLength);
  }
  // The header is padded with blanks to whole words, so the data area starts aligned.
  let text = JSON.stringify({ ...spec.header, arrays: spec.table ?? table });
  while ((PREAMBLE_BYTES + new TextEncoder().encode(text).length) % 4 !== 0) text += " ";
  const json = new TextEncoder().encode(text);
  const full = new Uint8Array(PREAMBLE_BYTES + json.length + end);
  const magic = spec.magic ?? RESULT_MAGIC;
  for (let i = 0; i < 8; i++) full[i] = magic.charCodeAt(i) || 0;
  const preamble = new DataView(full.buffer);
  preamble.setUint32(8, spec.version ?? 1, true);
  preamble.setUint32(12, spec.headerLength ?? json.length, true);
  full.set(json, PREAMBLE_BYTES);
  const dataStart = PREAMBLE_BYTES + json.length;
  for (const { at, bytes } of placed) full.set(bytes, dataStart + at);
  return full.slice(0, Math.max(full.length - (spec.truncate ?? 0), 0)).buffer;
}

/** One tetrahedron of unit legs with its four surface triangles and a displacement field. */
export function unitTetrahedron(extra: Partial<ZarevoraSpec> = {}): ArrayBuffer {
  return buildZarevora({
    header: {
      analysis: "static",
      fields: [
        { name: "displacement", components: 3, label: "Displacement", unit: "mm", max: 0.3 },
        { name: "von_mises", components: 1, label: "von Mises stress", unit: "MPa", max: 4 },
      ],
      ...extra.header,
    },
    arrays: {
      nodes: { dtype: "f32", shape: [4, 3], data: [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1] },
      tets: { dtype: "u32", shape: [1, 4], data: [0, 1, 2, 3] },
      tet_body: { dtype: "u32", shape: [1, 1], data: [0] },
      tris: { dtype: "u32", shape: [4, 3], data: [0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3] },
      tri_face: { dtype: "i32", shape: [4, 1], data: [0, 1, 2, 3] },
      "field:displacement": {
        dtype: "f32",
        shape: [4, 3],
        data: [0, 0, 0, 0.1, 0, 0, 0, 0.2, 0, 0, 0, 0.3],
      },
      "field:von_mises": { dtype: "f32", shape: [4, 1], data: [1, 2, 3, 4] },
      "tri:quality": { dtype: "f32", shape: [4, 1], data: [0.9, 0.8, 0.7, 0.6] },
      ...extra.arrays,
    },
    ...(extra.table ? { table: extra.table } : {}),
  });
}

/** The tetrahedron's surface alone: no tetrahedra, the header says so. */
export function surfaceOnly(): ArrayBuffer {
  return unitTetrahedron({
    header: { surface: true },
    arrays: {
      tets: { dtype: "u32", shape: [0, 4], data: [] },
      tet_body: { dtype: "u32", shape: [0, 1], data: [] },
    },
  });
}

/** A CFD result: the wall surface, a convergence history and a 2 x 2 x 2 flow grid. */
export function cfdGrid(): ArrayBuffer {
  return unitTetrahedron({
    header: {
      analysis: "cfd",
      fields: [{ name: "cp", components: 1, label: "Pressure coefficient", unit: "", max: 1 }],
      convergence: { columns: ["iteration", "PRESSURE", "VELOCITY-X"] },
      grid: {
        origin: [0, 0, 0],
        axes: [
          [1, 0, 0],
          [0, 1, 0],
          [0, 0, 1],
        ],
        dims: [2, 2, 2],
        spacing: 1,
      },
      reference: { q: 137.8 },
    },
    arrays: {
      "field:cp": { dtype: "f32", shape: [4, 1], data: [0.1, 0.2, 0.3, 0.4] },
      history: { dtype: "f32", shape: [2, 3], data: [1, -1, -1.5, 2, -2, -2.5] },
      "grid:velocity": { dtype: "f32", shape: [8, 3], data: Array.from({ length: 24 }, (_, i) => i) },
      "grid:pressure": { dtype: "f32", shape: [8, 1], data: [1, 2, 3, 4, 5, 6, 7, 8] },
    },
  });
}

/** A topology region mesh: inner triangles between regions with their codes. */
export function withRegions(): ArrayBuffer {
  return unitTetrahedron({
    header: { analysis: "topology", topology_regions: { sources: ["design", "kept"], design_volume: 0.1 } },
    arrays: {
      "region:tris": { dtype: "u32", shape: [1, 3], data: [0, 1, 2] },
      "region:source": { dtype: "u32", shape: [1, 1], data: [1] },
      "tri:region_source": { dtype: "f32", shape: [4, 1], data: [0, 1, 1, 0] },
    },
  });
}
