/**
 * Face splitting: per-face highlight states are drawn from a per-vertex face
 * index, so a vertex shared by two faces must be copied for the later one.
 */

export interface FaceSpan {
  tri_start: number;
  tri_count: number;
}

export interface SplitFaces {
  positions: Float32Array;
  normals: Float32Array;
  indices: Uint32Array;
  /** The owning face of each vertex, -1 for vertices no face uses. */
  faceOf: Float32Array;
}

/**
 * A vertex belongs to the first face (in list order) whose triangles use it; a
 * later face that uses it gets one copy of it (position and normal) and its
 * triangles point at the copy. Indices at or past the vertex count are left
 * untouched and belong to no face.
 */
export function splitFaces(
  positions: ArrayLike<number>,
  normals: ArrayLike<number>,
  indices: ArrayLike<number>,
  faces: readonly FaceSpan[],
): SplitFaces {
  const vertexCount = Math.floor(positions.length / 3);
  const owner = new Int32Array(vertexCount).fill(-1);
  const stamp = new Int32Array(vertexCount).fill(-1);
  const copyIndex = new Int32Array(vertexCount);
  const out = Uint32Array.from(indices);

  const ranges = faces.map((face) => {
    const start = Math.max(0, Math.floor(face.tri_start)) * 3;
    const end = Math.min(out.length, (Math.floor(face.tri_start) + Math.floor(face.tri_count)) * 3);
    return [start, end] as const;
  });

  // First pass: find owners and count the copies, so the arrays are sized once.
  let copies = 0;
  ranges.forEach(([start, end], f) => {
    for (let i = start; i < end; i++) {
      const v = out[i];
      if (v >= vertexCount) continue;
      if (owner[v] === -1) owner[v] = f;
      else if (owner[v] !== f && stamp[v] !== f) {
        stamp[v] = f;
        copies++;
      }
    }
  });

  const total = vertexCount + copies;
  const pos = new Float32Array(total * 3);
  const nor = new Float32Array(total * 3);
  for (let i = 0; i < vertexCount * 3; i++) pos[i] = positions[i];
  for (let i = 0, n = Math.min(normals.length, vertexCount * 3); i < n; i++) nor[i] = normals[i];
  const faceOf = new Float32Array(total);
  for (let v = 0; v < vertexCount; v++) faceOf[v] = owner[v];

  stamp.fill(-1);
  let next = vertexCount;
  ranges.forEach(([start, end], f) => {
    for (let i = start; i < end; i++) {
      const v = out[i];
      if (v >= vertexCount || owner[v] === f) continue;
      if (stamp[v] !== f) {
        stamp[v] = f;
        copyIndex[v] = next;
        for (let k = 0; k < 3; k++) {
          pos[next * 3 + k] = pos[v * 3 + k];
          nor[next * 3 + k] = nor[v * 3 + k];
        }
        faceOf[next] = f;
        next++;
      }
      out[i] = copyIndex[v];
    }
  });

  return { positions: pos, normals: nor, indices: out, faceOf };
}

/** The per-face state texture: one byte per face, at most 2048 texels a row. */
export function stateTextureSize(faceCount: number): { width: number; height: number } {
  const width = Math.max(1, Math.min(faceCount, 2048));
  return { width, height: Math.max(1, Math.ceil(faceCount / width)) };
}
