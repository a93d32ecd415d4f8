import { Matrix4, Quaternion, Vector3 } from "three";
import { describe, expect, it } from "vitest";
import { transformPoint } from "./vec3";

// three's matrices are the reference: the page moves points the way the viewport draws them.
describe("transformPoint", () => {
  const rotations = [new Quaternion(), new Quaternion(0.2, -0.5, 0.1, 0.8).normalize()];
  const matrices = rotations.flatMap((q) =>
    [new Vector3(), new Vector3(10, -3, 1e4)].flatMap((t) =>
      [new Vector3(1, 1, 1), new Vector3(2, 0.5, -1)].map((s) => new Matrix4().compose(t, q, s)),
    ),
  );
  matrices.push(new Matrix4().makePerspective(-1, 1, 1, -1, 0.1, 100));
  const points: [number, number, number][] = [
    [0, 0, -2],
    [1, 2, 3],
    [-7.5, 1e3, -0.25],
  ];

  it.each(matrices.flatMap((m, i) => points.map((p) => [i, m, p] as const)))(
    "matrix %i moves %j",
    (_i, m, p) => {
      const want = new Vector3(...p).applyMatrix4(m).toArray();
      transformPoint(m.elements, p).forEach((v, k) => expect(v).toBeCloseTo(want[k], 6));
    },
  );
});
