/**
 * The viewport's materials: the physically based face material extended at
 * its shader chunks (highlight states, draft and zebra analysis, ambient
 * occlusion, tone mapping), point sprites and the grid.
 * Uniforms shared by every model material live in one `Shading` object, so a
 * change reaches every body without touching its material.
 */
import {
  Color,
  ColorManagement,
  DataTexture,
  DoubleSide,
  FrontSide,
  LessEqualDepth,
  Matrix3,
  MeshStandardMaterial,
  RedFormat,
  ShaderChunk,
  ShaderMaterial,
  SRGBTransfer,
  Texture,
  UnsignedByteType,
  Vector2,
  Vector3,
  type IUniform,
  type WebGLProgramParametersWithUniforms,
} from "three";
import { FACE_ENVIRONMENT } from "./faceEnvironment";
import { frontFacesSuffice } from "./faceSides";
import { stateTextureSize } from "./faceSplit";
import { drawInCacheOrder } from "./vertexOrder";
import type { ViewportColors } from "./colors";

export const FACE_STATE = {
  none: 0,
  selected: 1,
  highlighted: 2,
  tool: 3,
  toolDim: 4,
  emphasis: 5,
  hovered: 7,
} as const;

export const TONE_MAP_INDEX = { none: 0, neutral: 1, agx: 2, aces: 3 } as const;

/** The analysis shading of model faces: draft against a pull direction, or zebra stripes. */
export interface Analysis {
  mode: "draft" | "zebra";
  /** The pull or stripe direction; normalised when set. */
  direction: readonly [number, number, number];
  /** Draft: the required draft angle in degrees (default 1). */
  draftAngle?: number;
  /** Zebra: the stripe frequency (default 12). */
  frequency?: number;
}

const ANALYSIS_MODE = { draft: 1, zebra: 2 } as const;

/** Uniforms every model material reads. */
export class Shading {
  /**
   * The frame is drawn while the view moves: closed bodies may then draw their
   * front faces only (frontFacesSuffice). Only there, since where a face is seen
   * edge on, its back face can win a sample of the outline over its front face:
   * the view at rest keeps both sides, and a moving frame differs from it only
   * along outlines.
   */
  movingFrame = false;
  /**
   * Set while the programs of the face materials' highlight variants are
   * compiled ahead (RenderLoop): a first hover or selection then finds its
   * program made.
   */
  warmStates = false;

  readonly uniforms = {
    kAnalysisMode: { value: 0 },
    kAnalysisDir: { value: new Vector3(0, 0, 1) },
    kDraftThreshold: { value: Math.sin(Math.PI / 180) },
    kZebraFrequency: { value: 12 },
    kDraftPositive: { value: new Color() },
    kDraftNegative: { value: new Color() },
    kDraftVertical: { value: new Color() },
    kZebraDark: { value: new Color() },
    kZebraLight: { value: new Color() },
    kAoMap: { value: null as Texture | null },
    kAoOn: { value: false },
    kAoTexel: { value: new Vector2(1, 1) },
    kToneMap: { value: 1 },
    kSelected: { value: new Color() },
    kHighlight: { value: new Color() },
    kTool: { value: new Color() },
    kToolDim: { value: new Color() },
    kEmphasis: { value: new Color() },
    kHover: { value: new Color() },
  };

  /** Turns the analysis shading on (draft or zebra) or off (null). */
  setAnalysis(analysis: Analysis | null) {
    const u = this.uniforms;
    u.kAnalysisMode.value = analysis ? ANALYSIS_MODE[analysis.mode] : 0;
    if (!analysis) return;
    const direction = new Vector3(...analysis.direction);
    if (direction.lengthSq() > 1e-24) u.kAnalysisDir.value.copy(direction.normalize());
    u.kDraftThreshold.value = Math.sin(((analysis.draftAngle ?? 1) * Math.PI) / 180);
    u.kZebraFrequency.value = analysis.frequency ?? 12;
  }

  setColors(c: ViewportColors) {
    const u = this.uniforms;
    u.kDraftPositive.value.copy(c.draftPositive);
    u.kDraftNegative.value.copy(c.draftNegative);
    u.kDraftVertical.value.copy(c.draftVertical);
    u.kZebraDark.value.copy(c.zebraDark);
    u.kZebraLight.value.copy(c.zebraLight);
    u.kSelected.value.copy(c.selected);
    u.kHighlight.value.copy(c.highlight);
    u.kTool.value.copy(c.tool);
    u.kToolDim.value.copy(c.toolDim);
    u.kEmphasis.value.copy(c.emphasis);
    u.kHover.value.copy(c.hover);
  }
}

// Three's tone-mapping functions, declared by us because the renderer itself
// maps nothing. The variant compiled in names the mapping (the index uniform
// of the shading), so a program carries only the mapping it applies.
function toneMapPars(toneMap: number) {
  return `
${ShaderChunk.tonemapping_pars_fragment}
vec3 keldaToneMap(vec3 c) {
  #if ${toneMap} == 1
  return NeutralToneMapping(c);
  #elif ${toneMap} == 2
  return AgXToneMapping(c);
  #elif ${toneMap} == 3
  return ACESFilmicToneMapping(c);
  #else
  return c;
  #endif
}`;
}

// The analysis shading's code is compiled in only for the mode that is on:
// KELDA_ANALYSIS is 0 (none), 1 (draft) or 2 (zebra).
const ANALYSIS_PARS = `
uniform vec3 kAnalysisDir;
uniform float kDraftThreshold;
uniform float kZebraFrequency;
uniform vec3 kDraftPositive, kDraftNegative, kDraftVertical, kZebraDark, kZebraLight;
uniform sampler2D kAoMap;
uniform vec2 kAoTexel;
#if KELDA_ANALYSIS
varying vec3 kWorldNormal;
varying vec3 kWorldPos;
#endif
#if KELDA_ANALYSIS == 2
vec3 kStripe = vec3(0.0);
#endif
vec3 keldaAnalysis(vec3 base) {
#if KELDA_ANALYSIS == 0
  return base;
#else
  vec3 n = normalize(kWorldNormal) * (gl_FrontFacing ? 1.0 : -1.0);
#if KELDA_ANALYSIS == 1
  float s = dot(n, kAnalysisDir);
  if (s >= kDraftThreshold - 1e-4) return kDraftPositive;
  if (s <= -kDraftThreshold + 1e-4) return kDraftNegative;
  return kDraftVertical;
#else
  vec3 forward = -vec3(viewMatrix[0][2], viewMatrix[1][2], viewMatrix[2][2]);
  vec3 view = isOrthographic ? forward : normalize(kWorldPos - cameraPosition);
  float t = asin(clamp(dot(reflect(view, n), kAnalysisDir), -1.0, 1.0));
  kStripe = fract(t * kZebraFrequency / PI) < 0.5 ? kZebraDark : kZebraLight;
  return kStripe;
#endif
#endif
}`;

const AO_APPLY = `
#include <aomap_fragment>
#if KELDA_AO
{
  float kAo = texture2D(kAoMap, gl_FragCoord.xy * kAoTexel).r;
  reflectedLight.indirectDiffuse *= kAo;
  reflectedLight.indirectSpecular *= kAo;
  reflectedLight.directDiffuse *= mix(1.0, kAo, 0.5);
}
#endif`;

const WORLD_VERTEX = `
#include <project_vertex>
{
  vec4 kw = vec4(transformed, 1.0);
  #ifdef USE_INSTANCING
    kw = instanceMatrix * kw;
  #endif
  kWorldPos = (modelMatrix * kw).xyz;
  vec3 kn = objectNormal;
  #ifdef USE_INSTANCING
    kn = mat3(instanceMatrix) * kn;
  #endif
  kWorldNormal = normalize(mat3(modelMatrix) * kn);
}`;

const STATE_PARS = `
uniform sampler2D kStateTex;
uniform vec2 kStateSize;
uniform float kBodyState;
uniform float kHoverFace;
uniform bool kWire;
uniform vec3 kSelected, kHighlight, kTool, kToolDim, kEmphasis, kHover;
#if KELDA_STATES
flat varying float kFace;
#endif`;

const STATE_APPLY = `
#include <color_fragment>
diffuseColor.rgb = keldaAnalysis(diffuseColor.rgb);
#if KELDA_STATES
{
  float st = kBodyState;
  bool hovered = false;
  if (st > 6.5) { hovered = true; st = 0.0; }
  if (kFace >= 0.0 && st < 0.5) {
    int w = int(kStateSize.x);
    int f = int(kFace + 0.5);
    st = floor(texelFetch(kStateTex, ivec2(f - (f / w) * w, f / w), 0).r * 255.0 + 0.5);
  }
  if (kHoverFace >= 0.0 && abs(kFace - kHoverFace) < 0.5) hovered = true;
  if (st > 0.5 && st < 1.5) diffuseColor.rgb = mix(diffuseColor.rgb, kSelected, 0.65);
  else if (st < 2.5 && st > 1.5) diffuseColor.rgb = mix(diffuseColor.rgb, kHighlight, 0.6);
  else if (st < 3.5 && st > 2.5) { diffuseColor.rgb = mix(diffuseColor.rgb, kTool, 0.7); diffuseColor.a = max(diffuseColor.a, 0.75); }
  else if (st < 4.5 && st > 3.5) { diffuseColor.rgb = mix(diffuseColor.rgb, kToolDim, 0.5); diffuseColor.a = max(diffuseColor.a, 0.5); }
  else if (st < 5.5 && st > 4.5) { diffuseColor.rgb = mix(diffuseColor.rgb, kEmphasis, 0.75); diffuseColor.a = max(diffuseColor.a, 0.85); }
  if (hovered) { diffuseColor.rgb = mix(diffuseColor.rgb, kHover, 0.45); diffuseColor.a = max(diffuseColor.a, 0.6); }
  if (kWire) {
    if (st < 0.5 && !hovered) discard;
    diffuseColor.a = min(diffuseColor.a, 0.5);
  }
}
#endif`;

const ZEBRA = `
#include <opaque_fragment>
#if KELDA_ANALYSIS == 2
gl_FragColor.rgb = mix(gl_FragColor.rgb, kStripe, 0.8);
#endif`;

const TONE_APPLY = `
#include <tonemapping_fragment>
gl_FragColor.rgb = keldaToneMap(gl_FragColor.rgb);`;

function shareUniforms(shader: WebGLProgramParametersWithUniforms, uniforms: Record<string, IUniform>) {
  for (const [name, uniform] of Object.entries(uniforms)) shader.uniforms[name] = uniform;
}

/** The uniforms of one face material beside the shared shading. */
export interface FaceUniforms {
  kStateTex: { value: DataTexture | null };
  kStateSize: { value: Vector2 };
  kBodyState: { value: number };
  kHoverFace: { value: number };
  kWire: { value: boolean };
  kTakesAnalysis: { value: boolean };
}

/** The per-body state texture and the uniforms the face shader reads it with. */
export class FaceStates {
  readonly texture: DataTexture;
  readonly uniforms: FaceUniforms = {
    kStateTex: { value: null },
    kStateSize: { value: new Vector2(1, 1) },
    kBodyState: { value: 0 },
    kHoverFace: { value: -1 },
    kWire: { value: false },
    kTakesAnalysis: { value: true },
  };
  /** Some face has a state: the shader must read the texture. */
  marked = false;

  constructor(readonly faceCount: number) {
    const { width, height } = stateTextureSize(faceCount);
    this.texture = new DataTexture(
      new Uint8Array(width * height),
      width,
      height,
      RedFormat,
      UnsignedByteType,
    );
    this.texture.unpackAlignment = 1;
    this.texture.needsUpdate = true;
    this.uniforms.kStateTex.value = this.texture;
    this.uniforms.kStateSize.value.set(width, height);
  }

  /** Clears to none and writes the given face codes, in place. */
  fill(faces: ReadonlyMap<number, number>) {
    const data = this.texture.image.data as Uint8Array;
    data.fill(0);
    this.marked = false;
    for (const [face, code] of faces)
      if (face >= 0 && face < this.faceCount && code !== 0) {
        data[face] = code;
        this.marked = true;
      }
    this.texture.needsUpdate = true;
  }

  dispose() {
    this.texture.dispose();
  }
}

/**
 * What a face program is compiled with, as one number: the analysis mode the
 * body shows (0 none, 1 draft, 2 zebra), the occlusion, the tone mapping and
 * whether any highlight state can change a face. A software renderer runs
 * every branch of a shader whether it is taken or not, so a program carries
 * only the code of what is on; the code kept is the same, and so are the
 * pixels.
 */
export function faceVariant(shading: Shading, own: FaceUniforms, facesMarked: boolean): number {
  const u = shading.uniforms;
  const takes = own.kTakesAnalysis.value;
  const analysis = takes ? u.kAnalysisMode.value : 0;
  const ao = takes && u.kAoOn.value;
  const states = own.kBodyState.value !== 0 || own.kHoverFace.value >= 0 || own.kWire.value || facesMarked;
  return analysis * 1000 + (ao ? 100 : 0) + u.kToneMap.value * 10 + (states ? 1 : 0);
}

function variantParts(variant: number) {
  return {
    analysis: Math.floor(variant / 1000),
    ao: Math.floor(variant / 100) % 10,
    toneMap: Math.floor(variant / 10) % 10,
    states: variant % 10,
  };
}

/**
 * The face material: three's standard material in the body colour, with the
 * analysis shading, highlight states, occlusion and tone mapping inserted,
 * each compiled in only while it is on (faceVariant): a change of what is on
 * switches the material to the program of the new variant before it draws.
 * Faces are drawn from both sides, or while the view moves from the front
 * only where that shows the same but for outlines (frontFacesSuffice), and
 * then in the order the vertex cache reuses best (vertexOrder).
 */
export function faceMaterial(
  shading: Shading,
  states: FaceStates | null,
  instanced = false,
): MeshStandardMaterial {
  const material = new MeshStandardMaterial({ metalness: 0.05, roughness: 0.55, side: DoubleSide });
  const own: FaceUniforms = states?.uniforms ?? {
    kStateTex: { value: null },
    kStateSize: { value: new Vector2(1, 1) },
    kBodyState: { value: 0 },
    kHoverFace: { value: -1 },
    kWire: { value: false },
    kTakesAnalysis: { value: true },
  };
  material.userData.kelda = own;
  const current = () => faceVariant(shading, own, states?.marked ?? false);
  let variant = current();
  material.onBeforeRender = (renderer, _scene, camera, geometry, object) => {
    const side =
      shading.movingFrame &&
      frontFacesSuffice(object, geometry, material, camera, renderer.clippingPlanes.length > 0)
        ? FrontSide
        : DoubleSide;
    // Front faces only: the triangles may come in the order the vertex cache reuses best.
    if (side === FrontSide) drawInCacheOrder(geometry);
    const next = current();
    if (next === variant && side === material.side) return;
    variant = next;
    material.side = side;
    material.needsUpdate = true;
  };
  // The variant a program is made for: the one drawn, or its highlight variant while those are made ahead.
  const compiled = () => (shading.warmStates ? variant - (variant % 10) + 1 : variant);
  material.onBeforeCompile = (shader) => {
    const v = variantParts(compiled());
    shareUniforms(shader, shading.uniforms);
    shareUniforms(shader, own as unknown as Record<string, IUniform>);
    const defines = `#define KELDA_ANALYSIS ${v.analysis}\n#define KELDA_AO ${v.ao}\n#define KELDA_STATES ${v.states}\n`;
    const vertexDeclarations = [
      v.states ? "attribute float aFace;\nflat varying float kFace;" : "",
      v.analysis ? "varying vec3 kWorldNormal;\nvarying vec3 kWorldPos;" : "",
    ].join("\n");
    shader.vertexShader = shader.vertexShader.replace(
      "#include <common>",
      `#include <common>\n${vertexDeclarations}`,
    );
    if (v.states)
      shader.vertexShader = shader.vertexShader.replace(
        "#include <begin_vertex>",
        `#include <begin_vertex>\nkFace = ${instanced ? "-1.0" : "aFace"};`,
      );
    if (v.analysis)
      shader.vertexShader = shader.vertexShader.replace("#include <project_vertex>", WORLD_VERTEX);
    shader.fragmentShader = shader.fragmentShader
      .replace(
        "#include <common>",
        `#include <common>\n${defines}${ANALYSIS_PARS}\n${STATE_PARS}\n${toneMapPars(v.toneMap)}\n`,
      )
      .replace("#include <envmap_physical_pars_fragment>", FACE_ENVIRONMENT)
      .replace("#include <color_fragment>", STATE_APPLY)
      .replace("#include <aomap_fragment>", AO_APPLY)
      .replace("#include <opaque_fragment>", ZEBRA)
      .replace("#include <tonemapping_fragment>", TONE_APPLY);
  };
  material.customProgramCacheKey = () => `${instanced ? "kelda-batch-face" : "kelda-face"}-${compiled()}`;
  return material;
}

/** A material that only tone-maps, with the mapping the shading names compiled in: the section caps. */
export function toneMappedMaterial(
  shading: Shading,
  params: ConstructorParameters<typeof MeshStandardMaterial>[0],
) {
  const material = new MeshStandardMaterial(params);
  let toneMap = shading.uniforms.kToneMap.value;
  material.onBeforeRender = () => {
    if (shading.uniforms.kToneMap.value === toneMap) return;
    toneMap = shading.uniforms.kToneMap.value;
    material.needsUpdate = true;
  };
  material.onBeforeCompile = (shader) => {
    shader.fragmentShader = shader.fragmentShader
      .replace("#include <common>", `#include <common>\n${toneMapPars(toneMap)}\n`)
      .replace("#include <tonemapping_fragment>", TONE_APPLY);
  };
  material.customProgramCacheKey = () => `kelda-tone-mapped-${toneMap}`;
  return material;
}

/** Round point sprites with a dark outer ring: highlighted vertices and cage points. */
export function pointSpriteMaterial(size: number): ShaderMaterial {
  return new ShaderMaterial({
    uniforms: { size: { value: size } },
    vertexShader: /* glsl */ `
      #include <common>
      #include <clipping_planes_pars_vertex>
      attribute vec3 color;
      uniform float size;
      varying vec3 vColor;
      void main() {
        vColor = color;
        vec4 mvPosition = modelViewMatrix * vec4(position, 1.0);
        gl_Position = projectionMatrix * mvPosition;
        gl_PointSize = size;
        #include <clipping_planes_vertex>
      }`,
    fragmentShader: /* glsl */ `
      #include <common>
      #include <clipping_planes_pars_fragment>
      varying vec3 vColor;
      void main() {
        #include <clipping_planes_fragment>
        float r = length(gl_PointCoord - vec2(0.5));
        if (r > 0.5) discard;
        gl_FragColor = vec4(r > 0.33 ? vec3(0.08) : vColor, 1.0);
        #include <colorspace_fragment>
      }`,
    depthFunc: LessEqualDepth,
    clipping: true,
  });
}

/**
 * The grid's colour as the target stores it: three's output encoding of the frame's colour space
 * (the same text three gives the fragment stage), applied once per vertex to the one colour
 * instead of once per fragment. The grid's four corners pass it on unchanged.
 */
function outputEncoding(colorSpace: string): string {
  // The matrix three builds its own encoding from (not in its typings).
  const management = ColorManagement as typeof ColorManagement & {
    _getMatrix(target: Matrix3, from: string, to: string): Matrix3;
  };
  const matrix = management._getMatrix(new Matrix3(), ColorManagement.workingColorSpace, colorSpace);
  const transfer =
    ColorManagement.getTransfer(colorSpace) === SRGBTransfer ? "sRGBTransferOETF" : "LinearTransferOETF";
  return `vec4 kOutputTexel(vec4 value) {
  return ${transfer}(vec4(value.rgb * mat3(${matrix.elements.map((v) => v.toFixed(4))}), value.a));
}`;
}

/** The ground grid: minor lines every cell, major every ten, fading out with distance. */
export function gridMaterial(color: Color): ShaderMaterial {
  const material = new ShaderMaterial({
    uniforms: {
      color: { value: color.clone() },
      cell: { value: 10 },
      centre: { value: new Vector2() },
      fade: { value: 1000 },
    },
    vertexShader: /* glsl */ `
      uniform vec3 color;
      varying vec2 vWorld;
      flat varying vec3 vColor;
      #include <colorspace_pars_fragment>
      KELDA_OUTPUT_TEXEL
      void main() {
        vec4 world = modelMatrix * vec4(position, 1.0);
        vWorld = world.xy;
        vColor = kOutputTexel(vec4(color, 1.0)).rgb;
        gl_Position = projectionMatrix * viewMatrix * world;
      }`,
    fragmentShader: /* glsl */ `
      uniform float cell;
      uniform vec2 centre;
      uniform float fade;
      varying vec2 vWorld;
      flat varying vec3 vColor;
      float lines(float size) {
        vec2 g = abs(fract(vWorld / size - 0.5) - 0.5) / fwidth(vWorld / size);
        return 1.0 - min(min(g.x, g.y), 1.0);
      }
      void main() {
        float f = 1.0 - smoothstep(0.25 * fade, fade, distance(vWorld, centre));
        float a = max(lines(cell) * 0.09, lines(cell * 10.0) * 0.22) * f;
        if (a < 0.003) discard;
        gl_FragColor = vec4(vColor, a);
      }`,
    transparent: true,
    depthWrite: false,
    side: DoubleSide,
  });
  material.onBeforeCompile = (shader) => {
    shader.vertexShader = shader.vertexShader.replace(
      "KELDA_OUTPUT_TEXEL",
      outputEncoding(shader.outputColorSpace),
    );
  };
  return material;
}
