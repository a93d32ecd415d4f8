import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { Color, OrthographicCamera, PerspectiveCamera, Vector3 } from "three";
import { decodeQovr, encodeQovr } from "../mesh/qovr";
import { boxWithHole } from "../mesh/demoBodies";
import { BodyView, emptyStates, wireFacesShown, type HighlightStates } from "./bodyView";
import { BodyGeometryCache } from "./geometryCache";
import { Shading } from "./materials";
import { contrastRatio, defaultColors, READABLE_CONTRAST, readableInk, wireShade } from "./colors";
import { drawsOwn, grownCapacity, projectedRadius } from "./batching";

function view(alpha = 1, wire = 1) {
  const box = boxWithHole();
  const body = decodeQovr(encodeQovr([{ ...box, meta: { ...box.meta, color: [0.5, 0.5, 0.5, alpha] } }]))
    .bodies[0];
  const ctx = { shading: new Shading(), colors: defaultColors(), wireShade: wire, pixelRatio: 1 };
  return new BodyView(body, new BodyGeometryCache().acquire(body), ctx);
}

describe("body look", () => {
  it.each([
    ["plain", {}, 1, 1],
    ["transparent colour", { alpha: 0.5 }, 0.5, 1],
    ["tool colour", { tool: true }, 0.38, 0.8],
    ["ghost", { ghost: true }, 0.12, 0.25],
    ["dimmed", { dimmed: true }, 0.18, 0.35],
    ["dimmed ghost", { ghost: true, dimmed: true }, 0.12, 0.25],
  ])(
    "%s: faces %f, edges %f",
    (_, o: { alpha?: number; tool?: boolean; ghost?: boolean; dimmed?: boolean }, face, edge) => {
      const v = view(o.alpha ?? 1);
      if (o.tool) v.setPreviewTool(new Color(0, 1, 0));
      v.setGhost(!!o.ghost);
      v.setDimmed(!!o.dimmed);
      expect(v.opacities()).toEqual({ face, edge });
    },
  );

  it("darkens wireframe edges to 0.55 of the body colour on a light background", () => {
    expect(wireShade(new Color("#f6f7f9"))).toBe(0.55);
    expect(wireShade(new Color("#182131"))).toBe(1);
    const v = view(1, 0.55);
    v.setDisplay({ style: "wireframe", hiddenEdges: false });
    const edge = v.edgeColor();
    const body = new Color().setRGB(0.5, 0.5, 0.5, "srgb");
    expect(edge.r).toBeCloseTo(body.r * 0.55, 6);
  });

  it("skips the face pass in wireframe exactly when the face shader would discard every face", () => {
    // The face shader's rule in wireframe, face by face (face -1: triangles outside any face).
    const shaderDraws = (s: HighlightStates, face: number) => {
      let st = s.body;
      let hovered = false;
      if (st > 6.5) {
        hovered = true;
        st = 0;
      }
      if (face >= 0 && st < 0.5) st = s.faces.get(face) ?? 0;
      if (s.hoverFace >= 0 && face === s.hoverFace) hovered = true;
      return st >= 0.5 || hovered;
    };
    const faceCount = 4;
    for (const body of [0, 1, 2, 5, 7])
      for (const hoverFace of [-1, 0, 3])
        for (const faces of [[], [[2, 1]], [[1, 5]], [[0, 0]], [[3, 3]]] as [number, number][][]) {
          const s = { ...emptyStates(), body, hoverFace, faces: new Map(faces) };
          const drawn = [-1, ...Array.from({ length: faceCount }, (_, i) => i)].some((f) =>
            shaderDraws(s, f),
          );
          expect(wireFacesShown(s), JSON.stringify([body, hoverFace, faces])).toBe(drawn);
        }

    const v = view();
    v.ensureBuilt();
    const faces = v.group.getObjectByName("faces")!;
    v.setDisplay({ style: "wireframe", hiddenEdges: false });
    expect(faces.visible).toBe(false);
    v.setStates({ ...emptyStates(), hoverFace: 0 });
    expect(faces.visible).toBe(true);
    v.setStates(emptyStates());
    expect(faces.visible).toBe(false);
    v.setDisplay({ style: "shaded", hiddenEdges: false });
    expect(faces.visible).toBe(true);
  });

  it("leaves the batch for states, ghosts, on-top, tool colours and sections, and when dimmed alone", () => {
    const base = { needsOwnDraw: false, dimmed: false };
    expect(drawsOwn(base, true, false)).toBe(false);
    expect(drawsOwn(base, false, false)).toBe(true);
    expect(drawsOwn({ ...base, needsOwnDraw: true }, true, false)).toBe(true);
    expect(drawsOwn({ ...base, dimmed: true }, true, false)).toBe(true);
    expect(drawsOwn({ ...base, dimmed: true }, true, true)).toBe(false);
  });
});

describe("batch levels", () => {
  it("measures the projected radius in pixels for both projections", () => {
    const p = new PerspectiveCamera(35, 1, 0.1, 1000);
    p.position.set(0, 0, 100);
    p.updateMatrixWorld();
    p.updateProjectionMatrix();
    const p11 = p.projectionMatrix.elements[5];
    expect(projectedRadius(5, new Vector3(), p, 800)).toBeCloseTo(5 / ((2 * 100) / (p11 * 800)), 9);
    const o = new OrthographicCamera(-50, 50, 50, -50, -100, 100);
    o.updateProjectionMatrix();
    expect(projectedRadius(5, new Vector3(), o, 800)).toBeCloseTo(40, 9);
  });

  it.each([
    [16, 3, 16],
    [16, 17, 32],
    [16, 40, 40],
    [32, 33, 64],
  ])("capacity %i grows for %i members to %i", (capacity, needed, grown) => {
    expect(grownCapacity(capacity, needed)).toBe(grown);
  });
});

describe("view cube labels", () => {
  // The themes' own cube colours, as the style sheet gives them.
  const tokens = readFileSync(new URL("../styles/tokens.css", import.meta.url), "utf8");
  const themeColor = (theme: string, name: string) => {
    const block = tokens.slice(tokens.indexOf("." + theme + " {"));
    const value = block.match(new RegExp(`--cad-cube-${name}:\\s*(#[0-9a-f]{6})`))?.[1];
    if (!value) throw new Error(`no --cad-cube-${name} in the ${theme} theme`);
    return new Color(value);
  };

  it.each([
    ["#000000", "#ffffff", 21],
    ["#767676", "#ffffff", 4.54],
    ["#2a2f38", "#2a2f38", 1],
  ])("contrast of %s and %s is %f", (a, b, ratio) => {
    expect(contrastRatio(new Color(a), new Color(b))).toBeCloseTo(ratio, 2);
  });

  it.each(["dark", "light"])(
    "read at 4.5:1 or more in the %s theme, at rest and under the pointer",
    (theme) => {
      const text = themeColor(theme, "text");
      for (const ground of [themeColor(theme, "face"), themeColor(theme, "hover")])
        expect(contrastRatio(ground, readableInk(ground, text))).toBeGreaterThanOrEqual(READABLE_CONTRAST);
      // At rest the theme's own text colour is used.
      expect(readableInk(themeColor(theme, "face"), text)).toBe(text);
    },
  );

  it("takes black or white where the theme's text would not read", () => {
    expect(readableInk(new Color("#3d7bf2"), new Color("#d6dae2")).getHexString()).toBe("000000");
    expect(readableInk(new Color("#1e3a8a"), new Color("#2b3039")).getHexString()).toBe("ffffff");
  });
});
