/**
 * Decode throughput of the synthetic load (16 spheres, about a million triangles).
 * Run: npx vitest bench --run bench/qovr.bench.ts
 * Arrays are views into the message, so the decoder pays only for its checks and
 * for the body hash; the figures set it against copying the bytes once.
 */
import { bench, describe } from "vitest";
import { syntheticBodies } from "../src/mesh/demoBodies";
import {
  decodeMeshFrame,
  encodeMeshFrame,
  encodeQovr,
  hashWords,
  meshTriangleCount,
  type QovrBody,
} from "../src/mesh/qovr";

const frame = encodeMeshFrame({ type: "mesh", doc_id: "bench", revision: 1 }, encodeQovr(syntheticBodies()));
const megabytes = frame.byteLength / 1e6;

const { mesh } = decodeMeshFrame(frame.buffer);
const views = mesh.bodies.every((b) => {
  const body = b as QovrBody;
  return [body.positions, body.normals, body.indices, body.edgePoints, body.vertexPoints].every(
    (a) => a.buffer === frame.buffer,
  );
});
console.log(
  `frame: ${megabytes.toFixed(1)} MB, ${mesh.bodies.length} bodies, ${meshTriangleCount(mesh)} triangles; ` +
    `arrays are ${views ? "views into the message buffer" : "COPIES"}`,
);

function timed(label: string, run: () => void) {
  const rounds = 20;
  run();
  const start = performance.now();
  for (let i = 0; i < rounds; i++) run();
  const ms = (performance.now() - start) / rounds;
  console.log(`${label}: ${ms.toFixed(2)} ms per frame, ${(megabytes / (ms / 1000)).toFixed(0)} MB/s`);
}

timed("decodeMeshFrame", () => decodeMeshFrame(frame.buffer));
// The body hash reads every word through a serial multiply chain; it is the floor
// under the decoder's cost and is shown apart so the rest can be judged.
const words = new Uint32Array(frame.buffer, 0, frame.byteLength >> 2);
timed("of which the body hash (all words)", () => hashWords(words));
timed("copy the bytes once (slice)", () => frame.slice());
timed("copy the arrays value by value", () => {
  const out = new Float32Array(frame.byteLength / 4);
  const src = new Float32Array(frame.buffer);
  for (let i = 0; i < src.length; i++) out[i] = src[i];
});

describe("QOVR decode, synthetic load", () => {
  bench("decodeMeshFrame", () => {
    decodeMeshFrame(frame.buffer);
  });
  bench("copy the bytes once", () => {
    frame.slice();
  });
});
