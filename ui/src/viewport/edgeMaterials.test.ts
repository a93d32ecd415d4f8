import {
  Color,
  Group,
  OrthographicCamera,
  PerspectiveCamera,
  Scene,
  type Camera,
  type WebGLRenderer,
} from "three";
import { LineSegments2 } from "three/examples/jsm/lines/LineSegments2.js";
import { describe, expect, it } from "vitest";
import { edgeMaterial } from "./edgeMaterials";
import { Shading } from "./materials";
import { segmentGeometry, segmentRanges } from "./segmentGeometry";

/** The twelve edges of a 2 mm cube at the origin, as one closed loop and four posts. */
function cubeEdges() {
  const c = (x: number, y: number, z: number) => [x, y, z];
  const loop = [c(-1, -1, -1), c(1, -1, -1), c(1, 1, -1), c(-1, 1, -1), c(-1, -1, -1)];
  const top = loop.map(([x, y]) => c(x, y, 1));
  const out: number[] = [];
  for (const ring of [loop, top]) for (let i = 0; i < 4; i++) out.push(...ring[i], ...ring[i + 1]);
  for (let i = 0; i < 4; i++) out.push(...loop[i], ...top[i]);
  return segmentGeometry(Float32Array.from(out));
}

/** The cube's edges seen by camera from eye, readied as the renderer readies them, and drawn once. */
function draw(o: { eye?: number[]; camera?: Camera; shading?: Shading; translucent?: boolean }) {
  const geometry = cubeEdges();
  const material = edgeMaterial(new Color(0, 0, 0), 1.4, o.shading);
  // As the views set it: translucent only with an opacity below one.
  material.transparent = o.translucent ?? false;
  const lines = new LineSegments2(geometry, material);
  const camera = o.camera ?? new PerspectiveCamera(35, 1.5, 0.1, 1000);
  camera.position.fromArray(o.eye ?? [10, -10, 8]);
  camera.lookAt(0, 0, 0);
  camera.updateMatrixWorld();
  lines.updateMatrixWorld();
  lines.modelViewMatrix.multiplyMatrices(camera.matrixWorldInverse, lines.matrixWorld);
  const version = material.version;
  material.onBeforeRender({} as WebGLRenderer, new Scene(), camera, geometry, lines, new Group());
  return { geometry, material, recompiled: material.version !== version };
}

describe("edge lines", () => {
  it.each([
    ["wholly beyond the near plane", {}, 0],
    ["the eye inside the cube", { eye: [0.2, 0.1, 0.3] }, 1],
    ["the near plane through the cube", { eye: [0, 0, 1.05] }, 1],
    [
      "orthographic, the near plane through the cube",
      { eye: [0, 0, 1.05], camera: new OrthographicCamera(-5, 5, 5, -5, 0.1, 100) },
      0,
    ],
  ])("cut segments at the camera plane only where they may cross it: %s", (_, o, trim) => {
    const { material, recompiled } = draw(o);
    expect(material.defines.KELDA_TRIM).toBe(trim);
    // Made with the cut; a change of it makes the program of the other variant.
    expect(recompiled).toBe(trim === 0);
  });

  it.each([
    ["at rest", false, false, "all", 0],
    ["while the view moves", true, false, "quads", 1],
    ["translucent, while the view moves", true, true, "quads", 1],
  ] as const)(
    "draws every segment's box, or one quad each while the view moves: %s",
    (_, moving, translucent, range, capsule) => {
      const shading = new Shading();
      shading.movingFrame = moving;
      const { geometry, material } = draw({ shading, translucent });
      const ranges = segmentRanges(geometry)!;
      expect(geometry.drawRange).toEqual(ranges[range]);
      expect(material.defines.KELDA_CAPSULE).toBe(capsule);
      // Twelve segments: a box is six triangles, a quad two.
      expect(ranges.all.count).toBe(12 * 6 * 3);
      expect(ranges.quads.count).toBe(12 * 2 * 3);
    },
  );

  it("draws lines given no shading, such as highlights, as boxes", () => {
    const { geometry, material } = draw({});
    expect(geometry.drawRange).toEqual(segmentRanges(geometry)!.all);
    expect(material.defines.KELDA_CAPSULE).toBe(0);
  });
});
