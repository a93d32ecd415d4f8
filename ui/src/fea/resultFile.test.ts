import { describe, expect, it } from "vitest";
import { decodePiece, decodeResult, openResult, RESULT_TEXTS, surfaceCopy } from "./resultFile";
import { buildZarevora, cfdGrid, surfaceOnly, unitTetrahedron, withRegions } from "./resultFixtures";

const TEN_BY_THREE = Array.from({ length: 30 }, (_, i) => i * 0.5);

describe("opening a result file", () => {
  it.each([
    ["15 bytes", new Uint8Array(15).buffer, RESULT_TEXTS.notResult],
    ["a wrong last letter of the magic", buildZarevora({ magic: "ZAREVORB" }), RESULT_TEXTS.notResult],
    ["version 2", buildZarevora({ version: 2 }), "result format 2 is not supported"],
    ["a header length past the file", buildZarevora({ headerLength: 10_000 }), RESULT_TEXTS.headerPastEnd],
    [
      "an offset of -4",
      buildZarevora({ table: { nodes: { dtype: "f32", shape: [1, 3], offset: -4 } } }),
      "nodes: the offset is not a whole number of bytes from 0",
    ],
    [
      "a shape [2.5, 3]",
      buildZarevora({ table: { nodes: { dtype: "f32", shape: [2.5, 3], offset: 0 } } }),
      "nodes: the shape is not two whole numbers from 0",
    ],
    [
      "a dtype f64",
      buildZarevora({ table: { nodes: { dtype: "f64", shape: [1, 3], offset: 0 } } }),
      'nodes: unknown dtype "f64"',
    ],
  ])("refuses %s", (_, bytes, message) => {
    expect(() => openResult(bytes)).toThrow(message);
  });

  it("names an array that ends past the file", () => {
    const bytes = buildZarevora({
      arrays: { nodes: { dtype: "f32", shape: [10, 3], data: TEN_BY_THREE } },
      truncate: 4,
    });
    expect(() => openResult(bytes).view("nodes", "f32")).toThrow("nodes runs past the end of the file");
  });

  it.each([2, 4])("reads an array at offset %i with its values (a copy when unaligned)", (offset) => {
    const bytes = buildZarevora({
      arrays: { nodes: { dtype: "f32", shape: [10, 3], data: TEN_BY_THREE, offset } },
    });
    const nodes = openResult(bytes).view("nodes", "f32")!;
    expect([...nodes]).toEqual(TEN_BY_THREE);
    expect(nodes.buffer === bytes).toBe(offset % 4 === 0);
  });

  it("names the array asked with another dtype", () => {
    const bytes = buildZarevora({ arrays: { nodes: { dtype: "u32", shape: [1, 3], data: [1, 2, 3] } } });
    expect(() => openResult(bytes).view("nodes", "f32")).toThrow("nodes: expected f32, got u32");
  });

  it("fails on a header that is not JSON with the parser's message", () => {
    const bytes = new Uint8Array(buildZarevora({}));
    bytes[16] = "x".charCodeAt(0);
    expect(() => openResult(bytes.buffer)).toThrow(SyntaxError);
  });
});

describe("decoding a result file", () => {
  it("decodes the unit tetrahedron with its fields and triangle values", () => {
    const result = decodeResult(unitTetrahedron());
    expect([...result.tets]).toEqual([0, 1, 2, 3]);
    expect(result.nodes.length).toBe(12);
    expect(result.fields.displacement.components).toBe(3);
    expect([...result.fields.von_mises.data]).toEqual([1, 2, 3, 4]);
    expect(Object.keys(result.triFields)).toEqual(["quality"]);
    expect(result.regions).toBeUndefined();
    expect(result.cfd).toBeUndefined();
  });

  it("reads a u32 tri_face of 4294967295 as -1", () => {
    const result = decodeResult(
      unitTetrahedron({ arrays: { tri_face: { dtype: "u32", shape: [4, 1], data: [4294967295, 0, 1, 2] } } }),
    );
    expect([...result.triFace]).toEqual([-1, 0, 1, 2]);
  });

  it.each(["nodes", "tets", "tet_body", "tris", "tri_face"])("refuses a file without %s", (name) => {
    const file = openResult(unitTetrahedron());
    const table = { ...file.header.arrays };
    delete table[name];
    expect(() => decodeResult(unitTetrahedron({ table }))).toThrow("the result file has no " + name);
  });

  it("leaves out a field the header lists and the file lacks", () => {
    const file = openResult(unitTetrahedron());
    const table = { ...file.header.arrays };
    delete table["field:von_mises"];
    expect(Object.keys(decodeResult(unitTetrahedron({ table })).fields)).toEqual(["displacement"]);
  });

  it("reads a CFD file's history, grid and pressure", () => {
    const { cfd } = decodeResult(cfdGrid());
    expect(cfd?.history?.columns).toEqual(["iteration", "PRESSURE", "VELOCITY-X"]);
    expect(cfd?.history?.data.length).toBe(6);
    expect(cfd?.velocity?.length).toBe(24);
    expect([...cfd!.pressure!]).toEqual([1, 2, 3, 4, 5, 6, 7, 8]);
  });

  it("reads topology regions only when both arrays are there", () => {
    const result = decodeResult(withRegions());
    expect([...result.regions!.source]).toEqual([1]);
    expect([...result.triFields.region_source]).toEqual([0, 1, 1, 0]);
  });

  it("reads a surface-only file", () => {
    const result = decodeResult(surfaceOnly());
    expect(result.header.surface).toBe(true);
    expect(result.tets.length).toBe(0);
  });

  it("keeps no tetrahedra and no view on the file in the surface copy", () => {
    const bytes = cfdGrid();
    const copy = surfaceCopy(decodeResult(bytes));
    expect(copy.tets.length).toBe(0);
    expect(copy.tetBody.length).toBe(0);
    const arrays = [
      copy.nodes,
      copy.tris,
      copy.triFace,
      copy.fields.cp.data,
      copy.cfd!.velocity!,
      copy.cfd!.history!.data,
    ];
    for (const array of arrays) expect(array.buffer).not.toBe(bytes);
    expect([...copy.fields.cp.data]).toEqual([0.1, 0.2, 0.3, 0.4].map(Math.fround));
  });

  it("reads a backend piece; absent arrays are empty", () => {
    const piece = decodePiece(
      buildZarevora({
        arrays: {
          positions: { dtype: "f32", shape: [3, 3], data: [0, 0, 0, 1, 0, 0, 0, 1, 0] },
          indices: { dtype: "u32", shape: [3, 1], data: [0, 1, 2] },
        },
      }),
    );
    expect(piece.positions.length).toBe(9);
    expect(piece.values.length).toBe(0);
    expect([...piece.indices]).toEqual([0, 1, 2]);
  });
});
