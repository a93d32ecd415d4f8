// The block result and a large surface for the extraction benchmark, and the reader.
export { blockArrays, blockResult } from "../src/fea/extract/blockFixture";
export { decodeResult, surfaceCopy } from "../src/fea/resultFile";

/** A wavy square sheet of side quads (two triangles each), on four model faces by quadrant. */
export function sheet(side: number) {
  const m = side + 1;
  const nodes = new Float32Array(3 * m * m);
  for (let j = 0; j < m; j++)
    for (let i = 0; i < m; i++) nodes.set([i, j, 5 * Math.sin(i / 40) * Math.cos(j / 55)], 3 * (i + m * j));
  const tris = new Uint32Array(6 * side * side);
  const triFace = new Int32Array(2 * side * side);
  let t = 0;
  for (let j = 0; j < side; j++)
    for (let i = 0; i < side; i++) {
      const a = i + m * j;
      tris.set([a, a + 1, a + 1 + m, a, a + 1 + m, a + m], 6 * t);
      const face = (i < side / 2 ? 0 : 1) + (j < side / 2 ? 0 : 2);
      triFace[2 * t] = face;
      triFace[2 * t + 1] = face;
      t++;
    }
  return { nodes, tris, triFace };
}
