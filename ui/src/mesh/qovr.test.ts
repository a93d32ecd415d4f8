import { describe, expect, it } from "vitest";
import {
  InstanceBody,
  QovrDecodeError,
  decodeMeshFrame,
  decodeQovr,
  encodeMeshFrame,
  encodeQovr,
  hashWords,
  meshBounds,
  meshTriangleCount,
  paddedJson,
  peekFrameHeader,
  transformPoints,
  type EncodableBody,
  type QovrBody,
} from "./qovr";

/** One triangle in the XY plane, with whatever meta the test needs. */
function tri(meta: Record<string, unknown>, extra: Partial<EncodableBody> = {}): EncodableBody {
  return {
    meta: meta as EncodableBody["meta"],
    positions: [0, 0, 0, 1, 0, 0, 0, 1, 0],
    normals: [0, 0, 1, 0, 0, 1, 0, 0, 1],
    indices: [0, 1, 2],
    ...extra,
  };
}

/** An instance body: meta only, no arrays. */
function placed(meta: Record<string, unknown>): EncodableBody {
  return { meta: meta as EncodableBody["meta"], positions: [], normals: [], indices: [] };
}

const MOVE_X10 = [1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];

function u32At(bytes: Uint8Array, offset: number, value: number): Uint8Array {
  const copy = bytes.slice();
  new DataView(copy.buffer).setUint32(offset, value, true);
  return copy;
}

function withBytes(bytes: Uint8Array, offset: number, values: number[]): Uint8Array {
  const copy = bytes.slice();
  copy.set(values, offset);
  return copy;
}

/** Offset of body 0's meta text, and of the member after it. */
const META_AT = 16;
const afterMeta = (bytes: Uint8Array) => META_AT + new DataView(bytes.buffer).getUint32(12, true);

function decodeError(run: () => unknown): string {
  try {
    run();
  } catch (error) {
    expect(error).toBeInstanceOf(QovrDecodeError);
    expect((error as Error).name).toBe("QovrDecodeError");
    return (error as Error).message;
  }
  throw new Error("decoded without error");
}

describe("hashWords", () => {
  it.each([
    [[], 0, "811c9dc501000193"],
    [[0], 0, "050c5d1f2072bd8f"],
    [[1, 2, 3], 0, "56cf37ab9c18ac97"],
  ])("%j with seed %i gives %s", (words, seed, expected) => {
    expect(hashWords(words, seed)).toBe(expected);
    expect(hashWords(new Uint32Array(words), seed)).toBe(expected);
  });

  it("depends on the seed", () => {
    expect(hashWords([1, 2, 3], 7)).not.toBe(hashWords([1, 2, 3]));
  });
});

describe("malformed payloads", () => {
  const one = encodeQovr([tri({ id: "a" })]);
  const emptyPayload = encodeQovr([]);
  const cases: [string, () => Uint8Array, string | RegExp][] = [
    [
      "shorter than the magic",
      () => one.slice(0, 3),
      "truncated: need 4 bytes for magic at offset 0, have 3",
    ],
    ["wrong magic", () => withBytes(one, 3, [0x58]), 'bad magic "QOVX"'],
    ["another version", () => u32At(one, 4, 2), "unsupported version 2"],
    [
      "a body count no payload this size can hold",
      () => {
        const bytes = new Uint8Array(100);
        bytes.set(u32At(emptyPayload, 8, 1_000_000));
        return bytes;
      },
      "truncated: body_count 1000000 too large",
    ],
    ["a meta length off the 4-byte grid", () => u32At(one, 12, 5), "body 0: meta_len 5 not a multiple of 4"],
    [
      "a meta running past the end",
      () => u32At(one, 12, 4000),
      `truncated: need 4000 bytes for body 0 meta at offset 16, have ${one.length - 16}`,
    ],
    [
      "a meta that is not UTF-8",
      () => withBytes(encodeQovr([tri({ id: "a", name: "xx" })]), META_AT + 20, [0xff, 0xfe]),
      "body 0 meta: invalid UTF-8",
    ],
    ["a meta that is not JSON", () => withBytes(one, META_AT, [0x78]), /^body 0 meta: invalid JSON \(.+\)$/],
    [
      "a meta that is a list",
      () => encodeQovr([tri([1, 2] as unknown as Record<string, unknown>)]),
      "body 0 meta: not an object",
    ],
    ["an empty id", () => encodeQovr([tri({ id: "" })]), "body 0 meta: id must be a non-empty string"],
    [
      "a colour of two numbers",
      () => encodeQovr([tri({ id: "a", color: [1, 0] })]),
      "body 0 meta: color must be [r,g,b(,a)] numbers",
    ],
    [
      "faces that are no list",
      () => encodeQovr([tri({ id: "a", faces: {} })]),
      "body 0 meta: faces must be an array",
    ],
    [
      "an edge without a name",
      () => encodeQovr([tri({ id: "a", edges: [{ pt_start: 0, pt_count: 1 }] })]),
      "body 0 meta: edges[0] malformed",
    ],
    [
      "a vertex with a negative index",
      () =>
        encodeQovr([
          tri({
            id: "a",
            vertices: [
              { name: "v", index: 0 },
              { name: "w", index: -1 },
            ],
          }),
        ]),
      "body 0 meta: vertices[1] malformed",
    ],
    [
      "two bodies with one id",
      () => encodeQovr([tri({ id: "a" }), tri({ id: "a" })]),
      'duplicate body id "a"',
    ],
    [
      "more vertices than bytes",
      () => u32At(one, afterMeta(one), 0x40000000),
      `truncated: need ${0x40000000 * 12} bytes for body 0 positions at offset ${afterMeta(one) + 4}, have ${one.length - afterMeta(one) - 4}`,
    ],
    [
      "an index past the vertices",
      () => encodeQovr([tri({ id: "a" }, { indices: [0, 1, 3] })]),
      "body 0: index 3 out of range (n_vertices 3)",
    ],
    [
      "a face past the triangles",
      () => encodeQovr([tri({ id: "a", faces: [{ name: "top", tri_start: 0, tri_count: 2 }] })]),
      "body 0: face 0 (top) exceeds n_triangles 1",
    ],
    [
      "an edge past the edge points",
      () =>
        encodeQovr([
          tri(
            { id: "a", edges: [{ name: "e", pt_start: 1, pt_count: 2 }] },
            { edgePoints: [0, 0, 0, 1, 0, 0] },
          ),
        ]),
      "body 0: edge 0 (e) exceeds n_edge_points 2",
    ],
    [
      "a vertex past the vertex points",
      () => encodeQovr([tri({ id: "a", vertices: [{ name: "v", index: 0 }] })]),
      "body 0: vertex 0 (v) exceeds n_vertex_points 0",
    ],
    [
      "an instance of a later body",
      () => encodeQovr([placed({ id: "p", instance_of: "a", instance_matrix: MOVE_X10 }), tri({ id: "a" })]),
      'body 0: instance_of "a" is no earlier full body',
    ],
    [
      "an instance of an instance",
      () =>
        encodeQovr([
          tri({ id: "a" }),
          placed({ id: "p", instance_of: "a", instance_matrix: MOVE_X10 }),
          placed({ id: "q", instance_of: "p", instance_matrix: MOVE_X10 }),
        ]),
      'body 2: instance_of "p" is no earlier full body',
    ],
    [
      "an instance with vertices",
      () => encodeQovr([tri({ id: "a" }), tri({ id: "p", instance_of: "a", instance_matrix: MOVE_X10 })]),
      "body 1: an instance carries no arrays",
    ],
    [
      "an instance with a short matrix",
      () => encodeQovr([tri({ id: "a" }), placed({ id: "p", instance_of: "a", instance_matrix: [1, 0, 0] })]),
      "body 1: instance_matrix must be 16 numbers",
    ],
    ["one byte too many", () => new Uint8Array([...emptyPayload, 0]), "1 trailing bytes after last body"],
  ];

  it.each(cases)("%s", (_name, build, expected) => {
    const message = decodeError(() => decodeQovr(build()));
    if (typeof expected === "string") expect(message).toBe(expected);
    else expect(message).toMatch(expected);
  });

  it("decodes an empty payload to no bodies", () => {
    expect(decodeQovr(emptyPayload)).toEqual({ version: 1, bodies: [] });
  });
});

describe("malformed frames", () => {
  const payload = encodeQovr([tri({ id: "a" })]);
  const frame = encodeMeshFrame({ type: "mesh", doc_id: "d", revision: 3 }, payload);
  const cases: [string, Uint8Array, string[] | undefined, string | RegExp][] = [
    ["fewer than 4 bytes", frame.slice(0, 3), undefined, "frame truncated: no header length"],
    ["a header length off the grid", u32At(frame, 0, 6), undefined, "frame header_len 6 not a multiple of 4"],
    ["a header past the end", u32At(frame, 0, frame.length), undefined, "frame truncated: header"],
    [
      "a header that is not JSON",
      withBytes(frame, 4, [0x7d]),
      undefined,
      /^frame header: invalid JSON \(.+\)$/,
    ],
    [
      "a header that is not UTF-8",
      withBytes(frame, 4, [0xc3, 0x28]),
      undefined,
      "frame header: invalid UTF-8",
    ],
    [
      "a preview where meshes are expected",
      encodeMeshFrame({ type: "preview", revision: 1 }, payload),
      undefined,
      'frame header: expected type "mesh"',
    ],
    [
      "a header that is a list",
      encodeMeshFrame([1] as unknown as Record<string, unknown>, payload),
      ["mesh", "preview"],
      'frame header: expected type "mesh" or "preview"',
    ],
    [
      "a revision that is text",
      encodeMeshFrame({ type: "mesh", revision: "3" }, payload),
      undefined,
      "frame header: revision must be a number",
    ],
    [
      "a bad payload",
      encodeMeshFrame({ type: "mesh", revision: 3 }, withBytes(payload, 0, [0x58])),
      undefined,
      'bad magic "XOVR"',
    ],
  ];

  it.each(cases)("%s", (_name, bytes, allowed, expected) => {
    const message = decodeError(() => decodeMeshFrame(bytes, allowed));
    if (typeof expected === "string") expect(message).toBe(expected);
    else expect(message).toMatch(expected);
  });
});

describe("frames", () => {
  it("decodes a frame's header and payload, the arrays left in the message buffer", () => {
    const frame = encodeMeshFrame(
      { type: "preview", doc_id: "d", revision: 4, preview_id: 2 },
      encodeQovr([tri({ id: "a" })]),
    );
    const { header, mesh } = decodeMeshFrame(frame.buffer, ["preview"]);
    expect(header).toEqual({ type: "preview", doc_id: "d", revision: 4, preview_id: 2 });
    const body = mesh.bodies[0] as QovrBody;
    expect(body.positions.buffer).toBe(frame.buffer);
    expect(Array.from(body.positions)).toEqual([0, 0, 0, 1, 0, 0, 0, 1, 0]);
  });

  it("peeks at the header to route a frame, tolerating NUL padding", () => {
    const head = new TextEncoder().encode('{"type":"mesh","revision":1}\0\0\0\0');
    const frame = new Uint8Array(4 + head.length + 12);
    new DataView(frame.buffer).setUint32(0, head.length, true);
    frame.set(head, 4);
    expect(peekFrameHeader(frame)).toEqual({
      header: { type: "mesh", revision: 1 },
      payloadOffset: 4 + head.length,
    });
    expect(
      peekFrameHeader(encodeMeshFrame([] as unknown as Record<string, unknown>, new Uint8Array(0))).header,
    ).toBeNull();
  });

  it("pads JSON with spaces to a multiple of 4 bytes", () => {
    expect(new TextDecoder().decode(paddedJson({ a: 1 }))).toBe('{"a":1} ');
    expect(paddedJson("ab").length).toBe(4);
  });
});

describe("decoding", () => {
  it("reads arrays in place, and copies a view that starts off the 4-byte grid first", () => {
    const payload = encodeQovr([tri({ id: "a" })]);
    const aligned = decodeQovr(payload).bodies[0] as QovrBody;
    expect(aligned.positions.buffer).toBe(payload.buffer);
    expect(aligned.indices.buffer).toBe(payload.buffer);

    const shifted = new Uint8Array(payload.length + 1);
    shifted.set(payload, 1);
    const view = shifted.subarray(1);
    const copied = decodeQovr(view).bodies[0] as QovrBody;
    expect(copied.positions.buffer).not.toBe(shifted.buffer);
    expect(copied).toEqual(aligned);
  });

  it("normalises the meta, keeping only what the page understands", () => {
    const meta = {
      id: "a",
      color: [1, 0, 0],
      kind: "solid",
      operation: "cut",
      hidden: true,
      curve: 1,
      component_id: "",
      occurrence_id: "",
      route_id: "r1",
      creases: ["e1", "e2"],
      sketch3d: { dof: 2, free: ["p1", 3] },
      sheet_metal: { thickness: 2, bend_radius: 1, flat: "yes", k: 0.4 },
      csys: { origin: [0, 0, 0], x: [1, 0, 0], y: [0, 1, 0], z: [0, 0, 1], extra: true },
      transform: MOVE_X10,
      cage_transform: [1, 2],
      faces: [
        {
          name: "f",
          tri_start: 0,
          tri_count: 1,
          thread: { origin: [0, 0, 0], direction: [0, 0, 1], pitch: 1 },
        },
      ],
      unknown: "dropped",
    };
    expect(decodeQovr(encodeQovr([tri(meta)])).bodies[0].meta).toEqual({
      id: "a",
      name: "a",
      feature_id: null,
      color: [1, 0, 0, 1],
      faces: meta.faces,
      edges: [],
      vertices: [],
      operation: "cut",
      hidden: true,
      occurrence_id: "",
      route_id: "r1",
      creases: ["e1", "e2"],
      sketch3d: { dof: 2, free: ["p1"] },
      sheet_metal: { thickness: 2, bend_radius: 1, flat: false, k: 0.4 },
      csys: { origin: [0, 0, 0], x: [1, 0, 0], y: [0, 1, 0], z: [0, 0, 1] },
      transform: MOVE_X10,
    });
  });

  it("hashes a body by its own bytes, whatever else the payload holds", () => {
    const [a1, b1] = decodeQovr(encodeQovr([tri({ id: "a" }), tri({ id: "b" })])).bodies;
    const [c2, a2] = decodeQovr(encodeQovr([tri({ id: "c" }), tri({ id: "a" })])).bodies;
    expect(a2.hash).toBe(a1.hash);
    expect(b1.hash).not.toBe(a1.hash);
    expect(c2.hash).toMatch(/^[0-9a-f]{16}$/);
    const recoloured = decodeQovr(encodeQovr([tri({ id: "a", color: [1, 1, 1] })])).bodies[0];
    expect(recoloured.hash).not.toBe(a1.hash);
  });
});

describe("instances", () => {
  const base = tri(
    {
      id: "a",
      faces: [{ name: "f", tri_start: 0, tri_count: 1, thread: { origin: [1, 0, 0], direction: [0, 0, 1] } }],
    },
    { edgePoints: [0, 0, 0, 1, 0, 0], vertexPoints: [0, 1, 0] },
  );
  const payload = encodeQovr([
    base,
    placed({ id: "p", name: "Copy", instance_of: "a", instance_matrix: MOVE_X10, faces: [] }),
  ]);

  it("places a copy of an earlier body, transforming its arrays on first use", () => {
    const [a, p] = decodeQovr(payload).bodies as [QovrBody, InstanceBody];
    expect(p).toBeInstanceOf(InstanceBody);
    expect(p.instance).toEqual({ of: a, matrix: MOVE_X10 });
    expect(p.meta.name).toBe("Copy");
    expect(p.meta.faces).toEqual([
      { name: "f", tri_start: 0, tri_count: 1, thread: { origin: [11, 0, 0], direction: [0, 0, 1] } },
    ]);
    expect(p.hash).toBe(p.hash.slice(0, 16) + a.hash);
    expect(Array.from(p.positions)).toEqual([10, 0, 0, 11, 0, 0, 10, 1, 0]);
    expect(p.positions).toBe(p.positions);
    expect(Array.from(p.normals)).toEqual(Array.from(a.normals));
    expect(Array.from(p.edgePoints)).toEqual([10, 0, 0, 11, 0, 0]);
    expect(Array.from(p.vertexPoints)).toEqual([10, 1, 0]);
    expect(p.indices).toBe(a.indices);
  });

  it("counts and bounds placed copies like bodies", () => {
    const mesh = decodeQovr(payload);
    expect(meshTriangleCount(mesh)).toBe(2);
    expect(meshBounds(mesh.bodies)).toEqual([
      [0, 0, 0],
      [11, 1, 0],
    ]);
    expect(meshBounds([])).toBeNull();
  });

  it("transforms vectors without the translation and without re-normalising", () => {
    const scale2 = [2, 0, 0, 5, 0, 2, 0, 6, 0, 0, 2, 7, 0, 0, 0, 1];
    expect(Array.from(transformPoints([1, 1, 1], scale2, true))).toEqual([7, 8, 9]);
    expect(Array.from(transformPoints([0, 0, 1], scale2, false))).toEqual([0, 0, 2]);
  });
});

describe("levels of detail", () => {
  it("hangs levels on their base in level order, dropping those without a base", () => {
    const mesh = decodeQovr(
      encodeQovr([
        tri({ id: "a" }),
        tri({ id: "a.2", lod_of: "a", lod: 2 }),
        tri({ id: "a.1", lod_of: "a", lod: 1 }),
        tri({ id: "a.x", lod_of: "a", lod: 0.5 }),
        tri({ id: "z.1", lod_of: "z", lod: 1 }),
        placed({ id: "p", instance_of: "a", instance_matrix: MOVE_X10 }),
      ]),
    );
    expect(mesh.bodies.map((b) => b.meta.id)).toEqual(["a", "p"]);
    const a = mesh.bodies[0] as QovrBody;
    expect(a.lods!.map((l) => [l.meta.id, l.level])).toEqual([
      ["a.1", 1],
      ["a.x", 1],
      ["a.2", 2],
    ]);
    expect(mesh.bodies[1].lods).toBe(a.lods);
  });
});

describe("encoding", () => {
  it.each([
    ["positions not in threes", { positions: [0, 0], normals: [0, 0] }],
    ["normals that do not match", { normals: [0, 0, 1] }],
    ["indices not in threes", { indices: [0, 1] }],
    ["edge points not in threes", { edgePoints: [0, 0, 0, 1] }],
  ])("refuses %s", (_name, extra) => {
    expect(() => encodeQovr([tri({ id: "a" }, extra)])).toThrow(
      "encodeQovr: body a has inconsistent array lengths",
    );
  });
});
