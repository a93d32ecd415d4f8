import { describe, expect, it } from "vitest";
import { Color, Mesh, type MeshBasicMaterial, type Material, Vector3 } from "three";
import { decodeQovr, encodeQovr, type QovrMesh } from "../mesh/qovr";
import { boxWithHole, cylinder, demoBodies } from "../mesh/demoBodies";
import { threadHelix } from "./bodyView";
import { ViewportController } from "./controller";
import { defaultColors } from "./colors";
import { buildVolumeShapes, gridStep } from "./layers/buildVolume";
import { CanvasLayer } from "./layers/canvasLayer";
import { mapPalette, mapValueColor, type ColorMap } from "./layers/colorMap";
import { fakeHost, manualFrames } from "./testing";

function controller() {
  const { host, canvas } = fakeHost();
  const frames = manualFrames();
  const c = new ViewportController(host, { createRenderer: () => null, ...frames, now: () => 0 });
  return { c, canvas, frames };
}

const demo = (): QovrMesh => decodeQovr(encodeQovr(demoBodies()));
const hex = (c: Color) => "#" + c.getHexString();

describe("colour map values", () => {
  const palette = mapPalette(defaultColors());
  const half = (towards: Color) => hex(palette.ok.clone().lerp(towards, 0.5));
  it.each([
    ["a value on the low limit is ok", 2, palette.ok],
    ["a value at 0.75 of the low limit is fully low", 1.5, palette.low],
    ["a value far below is fully low", -10, palette.low],
    ["a value on the high limit is ok", 8, palette.ok],
    ["a value a quarter of the high limit above is fully high", 10, palette.high],
    ["no value", null, palette.none],
    ["not a finite value", Number.NaN, palette.none],
    ["an undercut class", "undercut", palette.low],
    ["a draft class", "draft", palette.high],
    ["a core class", "core", palette.ok],
    ["an unknown class", "sideways", palette.none],
  ])("%s", (_, value, expected) => {
    expect(hex(mapValueColor(value as number | string | null, { low: 2, high: 8 }, palette))).toBe(
      hex(expected),
    );
  });

  it("mixes half way just past a limit, and a missing limit is no limit", () => {
    expect(hex(mapValueColor(2 - 1e-9, { low: 2 }, palette))).toBe(half(palette.low));
    expect(hex(mapValueColor(8 + 1e-9, { high: 8 }, palette))).toBe(half(palette.high));
    expect(hex(mapValueColor(-1e6, { high: 8 }, palette))).toBe(hex(palette.ok));
    expect(hex(mapValueColor(5, null, palette))).toBe(hex(palette.ok));
  });
});

describe("colour map layer", () => {
  const triangle = (body: string, values: (number | null)[], extra = {}) => ({
    body,
    positions: [0, 0, 0, 10, 0, 0, 0, 10, 0],
    indices: [0, 1, 2],
    values,
    ...extra,
  });

  it("draws each map body with its own colours, follows hiding and the section, and clears", () => {
    const { c, canvas } = controller();
    c.setMesh(demo());
    const [first, second] = c.bodyIds();
    const map: ColorMap = {
      quantity: "wall",
      thresholds: { low: 1, high: 4 },
      bodies: [
        triangle(first, [2, 0.5, null]),
        // The body's own limits win over the map's.
        triangle(second, [2, 2, 2], {
          thresholds: { low: 3 },
          matrix: [1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1],
        }),
      ],
    };
    c.setColorMap(map);
    expect(canvas.dataset.colormap).toBe("wall:2");
    const p = mapPalette(c.colors);
    expect(c.colorMapColors(first)).toEqual([hex(p.ok), hex(p.low), hex(p.none)]);
    expect(new Set(c.colorMapColors(second))).toEqual(new Set([hex(mapValueColor(2, { low: 3 }, p))]));
    const shown = c.scene.getObjectByName(`map:${second}`) as Mesh;
    expect(shown.renderOrder).toBe(50);
    shown.updateWorldMatrix(true, false);
    expect(new Vector3(0, 0, 0).applyMatrix4(shown.matrixWorld).x).toBe(5);

    c.setVisibility(first, false);
    expect(c.scene.getObjectByName(`map:${first}`)!.visible).toBe(false);
    c.setSectionPlane({ origin: [0, 0, 1], normal: [0, 0, 1] });
    expect(((shown.material as Material).clippingPlanes ?? []).length).toBe(1);

    // A theme change re-colours the map.
    c.colors.mapLow.set("#000000");
    c.refreshTheme();
    expect(c.colorMapColors(first)![1]).toBe("#000000");

    c.setColorMap(null);
    expect(canvas.dataset.colormap).toBe("off");
    expect(c.getColorMap()).toBeNull();
    expect(c.scene.getObjectByName(`map:${second}`)).toBeUndefined();
  });
});

describe("build volume", () => {
  it.each([
    [220, 220, 10],
    [1000, 600, 100],
    [39, 10, 10],
    [0, 0, 10],
  ])("grids a %d x %d bed every %d mm", (w, d, step) => expect(gridStep(w, d)).toBe(step));

  it("outlines a box with two rectangles and four verticals, its grid and zones on the floor", () => {
    const s = buildVolumeShapes({
      shape: "box",
      min: [-110, -110, 0],
      size: [220, 220, 250],
      zones: [[10, 20, 0, 0]],
      reach: [-80, -110, 110, 110],
    });
    expect(s.outline.length / 6).toBe(12);
    expect(s.floor).toEqual({ kind: "rect", rect: [-110, -110, 110, 110], z: -0.05 });
    // Lines every 10 mm strictly inside the bed, both ways.
    expect(s.grid.length / 6).toBe(2 * 21);
    expect(s.zones[0].rect).toEqual([0, 0, 10, 20]);
    expect(s.zones[0].z).toBeCloseTo(0.02, 9);
    expect(s.reach!.length / 6).toBe(4);
    expect(s.reach![2]).toBeCloseTo(0.04, 9);
    expect(
      buildVolumeShapes({ shape: "box", min: [0, 0, 0], size: [1, 1, 1], reach: [5, 5, 5, 9] }).reach,
    ).toBeNull();
  });

  it("outlines a cylinder with two circles of 96 segments and keeps its grid inside the disc", () => {
    const s = buildVolumeShapes({ shape: "cylinder", min: [0, 0, 0], size: [200, 200, 300] });
    expect(s.outline.length / 6).toBe(2 * 96 + 4);
    expect(s.floor).toMatchObject({ kind: "disc", centre: [100, 100], radius: 100 });
    for (let i = 0; i < s.grid.length; i += 3)
      expect(Math.hypot(s.grid[i] - 100, s.grid[i + 1] - 100)).toBeLessThanOrEqual(100 + 1e-9);
  });

  it("shows its shape and size, frames it and counts in the drawn bounds", () => {
    const { c, canvas, frames } = controller();
    c.setBuildVolume({ shape: "box", min: [0, 0, 0], size: [220, 220, 250] });
    expect(canvas.dataset.buildVolume).toBe("box:220x220x250");
    expect(c.scene.getObjectByName("build-volume")!.children.length).toBeGreaterThan(2);
    c.fitBuildVolume(false);
    c.rig.step(1e9);
    expect(c.getCameraState().target.map(Math.round)).toEqual([110, 110, 125]);
    frames.flush();
    expect(c.rig.drawnSphere!.radius).toBeCloseTo(Math.hypot(220, 220, 250) / 2, 6);
    c.setBuildVolume(null);
    expect(canvas.dataset.buildVolume).toBe("off");
    expect(c.scene.getObjectByName("build-volume")!.children.length).toBe(0);
  });
});

describe("plate copies", () => {
  const at = (x: number) => [1, 0, 0, x, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];

  it("draws known bodies at their copy matrix from the body's geometry, and follows the bodies", () => {
    const { c, canvas } = controller();
    c.setMesh(decodeQovr(encodeQovr([boxWithHole(), cylinder()])));
    const [box, cyl] = c.bodyIds();
    c.setCopies([
      { bodyId: box, matrix: at(300) },
      { bodyId: "nowhere", matrix: at(0) },
      { bodyId: cyl, matrix: at(-300) },
    ]);
    expect(canvas.dataset.copies).toBe("2");
    const copy = c.scene.getObjectByName(`copy:${box}`) as Mesh;
    expect(copy.geometry).toBe(c.bodyView(box)!.shared.levels[0].faces);
    expect(copy.matrix.elements[12]).toBe(300);

    c.setAppearance(box, [1, 0, 0, 1]);
    const red = (c.scene.getObjectByName(`copy:${box}`) as Mesh).material as MeshBasicMaterial;
    expect(hex(red.color)).toBe("#ff0000");

    c.setMesh(decodeQovr(encodeQovr([cylinder()])));
    expect(canvas.dataset.copies).toBe("1");
    expect(c.scene.getObjectByName(`copy:${box}`)).toBeUndefined();
  });
});

describe("reference images", () => {
  const corners = (z: number) =>
    [
      [0, 0, z],
      [40, 0, z],
      [40, 30, z],
      [0, 30, z],
    ] as [number, number, number][];

  it("shares one texture per picture, keeps it while a quad shows it and frees it with the last", () => {
    const layer = new CanvasLayer();
    const picture = { width: 4, height: 3 };
    const other = { width: 2, height: 2 };
    layer.set([
      { id: "a", image: picture, corners: corners(0), opacity: 1.7 },
      { id: "b", image: picture, corners: corners(5), opacity: -1 },
      { id: "c", image: other, corners: corners(9), opacity: 0.5 },
    ]);
    expect(layer.ids()).toEqual(["a", "b", "c"]);
    expect(layer.textureCount).toBe(2);
    const quad = (id: string) => layer.group.getObjectByName(`canvas:${id}`) as Mesh;
    const material = (id: string) => quad(id).material as MeshBasicMaterial;
    expect([material("a").opacity, material("b").opacity]).toEqual([1, 0]);
    expect(material("a").map).toBe(material("b").map);
    expect(material("a").depthWrite).toBe(false);
    expect(quad("a").renderOrder).toBe(-1);

    const kept = material("a").map!;
    let freed = 0;
    kept.addEventListener("dispose", () => freed++);
    layer.set([{ id: "b", image: picture, corners: corners(5), opacity: 0.4 }]);
    expect(material("b").map).toBe(kept);
    expect([layer.textureCount, freed]).toEqual([1, 0]);
    layer.set([]);
    expect([layer.textureCount, freed]).toEqual([0, 1]);
  });
});

describe("cosmetic threads", () => {
  const thread = { origin: [0, 0, 0], direction: [0, 0, 2], pitch: 1, major_diameter: 10, minor_diameter: 8 };
  const radiusOf = (points: Float32Array) => Math.hypot(points[0], points[1]);

  it("follows the face's extent, the length and the hand, 24 samples a turn", () => {
    const p = threadHelix({ ...thread, kind: "external" }, [-5, 10])!;
    // From max(0, -5) to 10: ten turns.
    expect(p.length / 3).toBe(241);
    expect(radiusOf(p)).toBeCloseTo(5 * 1.012, 5);
    expect(p[p.length - 1]).toBeCloseTo(10, 5);
    const internal = threadHelix({ ...thread, length: 4 }, [0, 10])!;
    expect(radiusOf(internal)).toBeCloseTo(4 * 0.988, 5);
    expect(internal[internal.length - 1]).toBeCloseTo(4, 5);
    // A quarter turn in: right hand goes to +90 degrees, left hand to -90.
    const right = new Vector3().fromArray(threadHelix(thread, [0, 10])!, 6 * 3);
    const left = new Vector3().fromArray(threadHelix({ ...thread, hand: "left" }, [0, 10])!, 6 * 3);
    expect(Math.sign(right.clone().cross(left).z)).toBe(-1);
  });

  it.each([
    ["a pitch that is not positive", { ...thread, pitch: 0 }, [0, 10]],
    ["an empty range", thread, [12, 10]],
    ["a face entirely below the origin", thread, [-8, -1]],
  ])("draws nothing for %s", (_, t, extent) => {
    expect(threadHelix(t, extent as [number, number])).toBeNull();
  });

  it("draws a threaded face of a body as one helix, cut by the section like the body", () => {
    const { c } = controller();
    const body = cylinder();
    const side = body.meta.faces.find((f) => f.name === "side")!;
    (side as { thread?: unknown }).thread = {
      ...thread,
      origin: [50, 0, 0],
      major_diameter: 24,
      kind: "external",
    };
    c.setMesh(decodeQovr(encodeQovr([body])));
    const view = c.bodyView("cyl")!;
    expect(view.built).toBe(true);
    const helix = view.content.getObjectByName("thread:side") as Mesh;
    // The side runs from z 0 to 25: 25 turns of pitch 1.
    expect(helix.geometry.getAttribute("position").count).toBe(601);
    c.setSectionPlane({ origin: [0, 0, 10], normal: [0, 0, 1] });
    expect(((helix.material as Material).clippingPlanes ?? []).length).toBe(1);
  });

  it("caps the samples at 6000", () => {
    expect(threadHelix({ ...thread, pitch: 0.01 }, [0, 100])!.length / 3).toBe(6000);
  });
});

describe("previews and branch differences", () => {
  it("colours tool previews by operation and lists differences by id", () => {
    const { c, canvas } = controller();
    c.setMesh(demo());
    const base = demoBodies()[0];
    const tool = (id: string, operation: string) => ({
      ...base,
      meta: { ...base.meta, id, preview: "tool", operation },
    });
    c.setPreview(decodeQovr(encodeQovr([tool("t1", "cut"), tool("t2", "intersect"), tool("t3", "join")])));
    expect(canvas.dataset.preview).toBe("3");
    expect(c.previewBodies().sort()).toEqual(["tool:t1", "tool:t2", "tool:t3"]);
    const diff = decodeQovr(
      encodeQovr([
        { ...base, meta: { ...base.meta, id: "z", diff: "removed" } },
        { ...base, meta: { ...base.meta, id: "a", diff: "added" } },
      ]),
    );
    c.setDiff(diff);
    expect(canvas.dataset.diff).toBe("a,z");
    // A theme change re-colours tool previews and differences by their role.
    c.colors.previewCut.set("#123456");
    c.colors.diffRemoved.set("#654321");
    c.refreshTheme();
    const faceColor = (id: string) =>
      hex(
        (
          (c.scene.getObjectByName(`body:${id}`)!.getObjectByName("faces") as Mesh)
            .material as MeshBasicMaterial
        ).color,
      );
    expect(faceColor("t1")).toBe("#123456");
    expect(faceColor("z")).toBe("#654321");
    c.setDiff({ version: 1, bodies: [] });
    expect(canvas.dataset.diff).toBe("none");
    c.setDiff(null);
    expect(canvas.dataset.diff).toBe("off");
  });
});
