import {
  Color,
  Group,
  Mesh,
  OrthographicCamera,
  PerspectiveCamera,
  Plane,
  Scene,
  Vector3,
  type Camera,
  type Material,
  type WebGLRenderer,
} from "three";
import { LineSegments2 } from "three/examples/jsm/lines/LineSegments2.js";
import { describe, expect, it } from "vitest";
import { edgeMaterial, hiddenEdgeMaterial, type EdgeVariant } from "./edgeMaterials";
import { edgePickMaterial } from "./pickMaterials";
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

const renderer = { clippingPlanes: [] } as unknown as WebGLRenderer;
const variantOf = (material: Material) => material.userData.edgeVariant as EdgeVariant;

/** The cube's edges seen by camera from eye, readied as the renderer readies them, and drawn once. */
function draw(o: {
  eye?: number[];
  camera?: Camera;
  shading?: Shading;
  translucent?: boolean;
  clipped?: boolean;
}) {
  const geometry = cubeEdges();
  const material = edgeMaterial(new Color(0, 0, 0), 1.4, o.shading);
  // As the views set it: translucent only with an opacity below one.
  material.transparent = o.translucent ?? false;
  if (o.clipped) material.clippingPlanes = [new Plane(new Vector3(1, 0, 0), 0)];
  const lines = new LineSegments2(geometry, material);
  const camera = o.camera ?? new PerspectiveCamera(35, 1.5, 0.1, 1000);
  camera.position.fromArray(o.eye ?? [10, -10, 8]);
  camera.lookAt(0, 0, 0);
  camera.updateMatrixWorld();
  lines.updateMatrixWorld();
  lines.modelViewMatrix.multiplyMatrices(camera.matrixWorldInverse, lines.matrixWorld);
  const version = material.version;
  material.onBeforeRender(renderer, new Scene(), camera, geometry, lines, new Group());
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
    expect(variantOf(material).trim).toBe(trim === 1);
    expect(material.customProgramCacheKey()).toBe(`kelda-edge-${trim}0`);
    // Made with the cut; a change of it makes the program of the other variant.
    expect(recompiled).toBe(trim === 0);
  });

  it.each([
    ["at rest", false, false, false, "all", 0],
    ["while the view moves", true, false, false, "triangles", 2],
    ["translucent, while the view moves", true, true, false, "triangles", 2],
    ["clipped by a plane, while the view moves", true, false, true, "quads", 1],
    ["clipped by a plane, at rest", false, false, true, "all", 0],
  ] as const)(
    "draws every segment's box, or one triangle each while the view moves (one quad where a plane clips): %s",
    (_, moving, translucent, clipped, range, shape) => {
      const shading = new Shading();
      shading.movingFrame = moving;
      const { geometry, material } = draw({ shading, translucent, clipped });
      const ranges = segmentRanges(geometry)!;
      expect(geometry.drawRange).toEqual(ranges[range]);
      expect(variantOf(material).shape).toBe(shape);
      // Twelve segments: a box is six triangles, a quad two, and then one.
      expect(ranges.all.count).toBe(12 * 6 * 3);
      expect(ranges.quads.count).toBe(12 * 2 * 3);
      expect(ranges.triangles.count).toBe(12 * 3);
    },
  );

  it.each([
    ["unclipped", false, 2],
    ["clipped by a plane", true, 1],
  ] as const)(
    "makes the program of a frame drawn while moving while programs are made ahead: %s",
    (_, clipped, shape) => {
      const shading = new Shading();
      const { material } = draw({ shading, clipped });
      expect(material.customProgramCacheKey()).toBe("kelda-edge-00");
      shading.warmStates = true;
      expect(material.customProgramCacheKey()).toBe(`kelda-edge-0${shape}`);
      const shader = { vertexShader: "v", fragmentShader: "f" } as Parameters<Material["onBeforeCompile"]>[0];
      material.onBeforeCompile(shader, renderer);
      expect(shader.vertexShader).toBe(`#define KELDA_TRIM 0\n#define KELDA_SHAPE ${shape}\nv`);
      expect(shader.fragmentShader).toBe(`#define KELDA_TRIM 0\n#define KELDA_SHAPE ${shape}\nf`);
      // The material itself stays on the variant it draws with.
      shading.warmStates = false;
      expect(material.customProgramCacheKey()).toBe("kelda-edge-00");
      expect(variantOf(material)).toEqual({ trim: false, shape: 0 });
    },
  );

  it.each([
    ["at rest", false, "all", "all"],
    ["while the view moves", true, "quads", "all"],
  ] as const)(
    "draws hidden edges and picks edges over the boxes or quads the edges left behind: %s",
    (_, moving, hidden, pick) => {
      const shading = new Shading();
      shading.movingFrame = true;
      const { geometry } = draw({ shading });
      expect(geometry.drawRange).toEqual(segmentRanges(geometry)!.triangles);
      shading.movingFrame = moving;
      const camera = new PerspectiveCamera();
      for (const [material, range] of [
        [hiddenEdgeMaterial(new Color(0, 0, 0), shading), hidden],
        [edgePickMaterial(7), pick],
      ] as const) {
        geometry.setDrawRange(segmentRanges(geometry)!.triangles.start, 3);
        material.onBeforeRender(renderer, new Scene(), camera, geometry, new Mesh(geometry), new Group());
        expect(geometry.drawRange).toEqual(segmentRanges(geometry)![range]);
      }
    },
  );

  it("draws lines given no shading, such as highlights, as boxes", () => {
    const { geometry, material } = draw({});
    expect(geometry.drawRange).toEqual(segmentRanges(geometry)!.all);
    expect(variantOf(material).shape).toBe(0);
  });
});
