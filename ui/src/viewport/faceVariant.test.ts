import { describe, expect, it } from "vitest";
import {
  BoxGeometry,
  Group,
  Camera,
  Mesh,
  Scene,
  WebGLRenderer,
  type WebGLProgramParametersWithUniforms,
} from "three";
import { FaceStates, Shading, faceMaterial, faceVariant } from "./materials";

interface On {
  analysis?: "draft" | "zebra";
  takes?: boolean;
  ao?: boolean;
  tone?: number;
  marked?: boolean;
  hover?: number;
  body?: number;
  wire?: boolean;
}

const VARIANTS: [string, On, number][] = [
  ["nothing on, neutral tone mapping", {}, 10],
  ["draft", { analysis: "draft" }, 1010],
  ["zebra", { analysis: "zebra" }, 2010],
  ["draft on a body that takes no analysis", { analysis: "draft", takes: false }, 10],
  ["occlusion", { ao: true }, 110],
  ["occlusion on a body that takes no analysis", { ao: true, takes: false }, 10],
  ["no tone mapping", { tone: 0 }, 0],
  ["ACES", { tone: 3 }, 30],
  ["a marked face", { marked: true }, 11],
  ["a hovered face", { hover: 2 }, 11],
  ["a body state", { body: 1 }, 11],
  ["wireframe", { wire: true }, 11],
];

describe("face program variants", () => {
  it.each(VARIANTS)("%s: %i", (_, o, expected) => {
    const shading = new Shading();
    shading.setAnalysis(o.analysis ? { mode: o.analysis, direction: [0, 0, 1] } : null);
    shading.uniforms.kAoOn.value = !!o.ao;
    shading.uniforms.kToneMap.value = o.tone ?? 1;
    const states = new FaceStates(4);
    states.uniforms.kTakesAnalysis.value = o.takes ?? true;
    states.uniforms.kHoverFace.value = o.hover ?? -1;
    states.uniforms.kBodyState.value = o.body ?? 0;
    states.uniforms.kWire.value = !!o.wire;
    states.fill(new Map(o.marked ? [[1, 1]] : [[1, 0]]));
    expect(faceVariant(shading, states.uniforms, states.marked)).toBe(expected);
  });

  it("switches a material to the program of its variant before it draws, and keeps the code of each part only while on", () => {
    const shading = new Shading();
    const states = new FaceStates(4);
    const material = faceMaterial(shading, states);
    const mesh = new Mesh(new BoxGeometry(), material);
    const renderer = { clippingPlanes: [] } as unknown as WebGLRenderer;
    const draw = () =>
      material.onBeforeRender(renderer, new Scene(), new Camera(), mesh.geometry, mesh, new Group());
    const compiled = () => {
      const shader = {
        uniforms: {},
        vertexShader: "#include <common>\n#include <begin_vertex>\n#include <project_vertex>",
        fragmentShader:
          "#include <common>\n#include <color_fragment>\n#include <aomap_fragment>\n#include <opaque_fragment>\n#include <tonemapping_fragment>",
      } as unknown as WebGLProgramParametersWithUniforms;
      material.onBeforeCompile(shader, renderer);
      return { key: material.customProgramCacheKey(), ...shader };
    };
    const version = material.version;
    draw();
    expect(material.version, "nothing changed").toBe(version);
    const plain = compiled();
    expect(plain.fragmentShader).toContain("#define KELDA_ANALYSIS 0");
    expect(plain.fragmentShader).toContain("#define KELDA_STATES 0");
    expect(plain.vertexShader).not.toContain("aFace");

    shading.setAnalysis({ mode: "zebra", direction: [0, 0, 1] });
    states.fill(new Map([[2, 1]]));
    draw();
    expect(material.version).toBe(version + 1);
    const zebra = compiled();
    expect(zebra.key).not.toBe(plain.key);
    expect(zebra.fragmentShader).toContain("#define KELDA_ANALYSIS 2");
    expect(zebra.fragmentShader).toContain("#define KELDA_STATES 1");
    expect(zebra.vertexShader).toContain("kFace = aFace;");
    expect(zebra.vertexShader).toContain("kWorldNormal =");
  });
});
