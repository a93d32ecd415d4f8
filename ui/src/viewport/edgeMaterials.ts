/**
 * The materials of model edges: the visible edges as screen-space fat lines,
 * and the hidden edges, dashed and drawn only where something nearer hides them.
 */
import { Color, GreaterDepth, ShaderMaterial, Vector2, type OrthographicCamera } from "three";
import { LineMaterial } from "three/examples/jsm/lines/LineMaterial.js";
import type { Shading } from "./materials";
import { beyondNearPlane } from "./faceSides";
import { segmentRanges, drawSegmentRange } from "./segmentGeometry";

// The fat line's corners, as the add-on lays them out: x is the side (-1 or 1), y the row: 0 at
// the start, 1 at the end, -1 and 2 the caps past them. Each corner is the end of its row moved
// half the width across the line, and a cap's a width along it. The arithmetic is the add-on's,
// step for step, so every corner lands where the add-on's does; what differs is what is compiled
// in: a software renderer runs every branch, taken or not, so the program carries no world
// units, no dashes, no fog, and cuts a segment at the camera plane (KELDA_TRIM) only while the
// lines are not wholly beyond the near plane.
const EDGE_VERTEX = /* glsl */ `
#include <common>
#include <color_pars_vertex>
#include <clipping_planes_pars_vertex>
uniform float linewidth;
uniform vec2 resolution;
attribute vec3 instanceStart;
attribute vec3 instanceEnd;
attribute vec3 instanceColorStart;
attribute vec3 instanceColorEnd;
#if KELDA_SHAPE == 2
// The segment's ends on screen and the corner's place, in pixels of the resolution from its
// centre; the triangle's w is 1, so the place is interpolated as the screen has it.
flat varying vec4 vEnds;
varying vec2 vAt;
#elif KELDA_SHAPE == 1
// The same, the place times the corner's w, and w, so that the fragment gets it as the screen
// has it.
flat varying vec4 vEnds;
varying vec3 vAt;
#else
varying vec2 vUv;
#endif
#if KELDA_TRIM
// Where a segment from a point before the camera to one behind it meets a plane just short of
// the near plane (the depth range's near end in either depth convention).
float cameraCut(const in vec4 front, const in vec4 back) {
  float a = projectionMatrix[2][2];
  float b = projectionMatrix[3][2];
  float near = (a > 0.0) ? (-b / (a + 1.0)) : (-0.5 * b / a);
  return (near - front.z) / (back.z - front.z);
}
#endif
void main() {
  #ifdef USE_COLOR
  vColor.xyz = (position.y < 0.5) ? instanceColorStart : instanceColorEnd;
  #endif
  float aspect = resolution.x / resolution.y;
  vec4 start = modelViewMatrix * vec4(instanceStart, 1.0);
  vec4 end = modelViewMatrix * vec4(instanceEnd, 1.0);
  #if KELDA_SHAPE == 0
  vUv = uv;
  #endif
  #if KELDA_TRIM
  if (projectionMatrix[2][3] == -1.0) {
    if (start.z < 0.0 && end.z >= 0.0) end.xyz = mix(start.xyz, end.xyz, cameraCut(start, end));
    else if (end.z < 0.0 && start.z >= 0.0) start.xyz = mix(end.xyz, start.xyz, cameraCut(end, start));
  }
  #endif
  vec4 clipStart = projectionMatrix * start;
  vec4 clipEnd = projectionMatrix * end;
  vec3 ndcStart = clipStart.xyz / clipStart.w;
  vec3 ndcEnd = clipEnd.xyz / clipEnd.w;
  #if KELDA_SHAPE == 2
  // In pixels along the segment (u) and across it (v), h half the width: corners at (-h, -h),
  // (-h, 3h) and (2 length + 3h, -h), whose long side passes through the corner past the end.
  vec2 toPixels = 0.5 * resolution;
  vec2 a = ndcStart.xy * toPixels;
  vec2 b = ndcEnd.xy * toPixels;
  float span = length(b - a);
  vec2 along = (b - a) / span;
  vec2 across = vec2(along.y, -along.x);
  float h = 0.5 * linewidth;
  bool beyond = position.y > 0.5;
  vec2 at = a + along * (beyond ? 2.0 * span + 3.0 * h : -h) + across * (position.x > 0.0 ? 3.0 * h : -h);
  // The depth runs from the start's at u = -h to the end's at u = length + h, as over the quad.
  gl_Position = vec4(at / toPixels, beyond ? 2.0 * ndcEnd.z - ndcStart.z : ndcStart.z, 1.0);
  vEnds = vec4(a, b);
  vAt = at;
  #else
  // The direction on screen, in pixels' proportions, and the side across it.
  vec2 dir = ndcEnd.xy - ndcStart.xy;
  dir.x *= aspect;
  dir = normalize(dir);
  vec2 offset = vec2(dir.y, -dir.x);
  dir.x /= aspect;
  offset.x /= aspect;
  // The side is -1 or 1, and a cap row is 1 beyond its end's: both multiply exactly.
  offset *= position.x;
  offset += dir * (position.y - clamp(position.y, 0.0, 1.0));
  offset *= linewidth;
  offset /= resolution.y;
  vec4 clip = (position.y < 0.5) ? clipStart : clipEnd;
  offset *= clip.w;
  clip.xy += offset;
  gl_Position = clip;
  #if KELDA_SHAPE == 1
  vec2 toPixels = 0.5 * resolution;
  vEnds = vec4(ndcStart.xy * toPixels, ndcEnd.xy * toPixels);
  vAt = vec3(clip.xy * toPixels, clip.w);
  #endif
  #endif
  vec4 mvPosition = (position.y < 0.5) ? start : end;
  #include <clipping_planes_vertex>
}`;

// Solid colour; a cap keeps the half disc past its end. A segment drawn as one quad or triangle
// over both of its caps keeps what lies within half the width of it: its body and both half discs.
const EDGE_FRAGMENT = /* glsl */ `
uniform vec3 diffuse;
uniform float opacity;
#if KELDA_SHAPE
uniform float linewidth;
flat varying vec4 vEnds;
#if KELDA_SHAPE == 2
varying vec2 vAt;
#else
varying vec3 vAt;
#endif
#else
varying vec2 vUv;
#endif
#include <common>
#include <color_pars_fragment>
#include <clipping_planes_pars_fragment>
void main() {
  float alpha = opacity;
  vec4 diffuseColor = vec4(diffuse, alpha);
  #include <clipping_planes_fragment>
  #if KELDA_SHAPE
  vec2 along = vEnds.zw - vEnds.xy;
  #if KELDA_SHAPE == 2
  vec2 from = vAt - vEnds.xy;
  #else
  vec2 from = vAt.xy / vAt.z - vEnds.xy;
  #endif
  vec2 across = from - along * clamp(dot(from, along) / dot(along, along), 0.0, 1.0);
  float radius = 0.5 * linewidth;
  if (dot(across, across) > radius * radius) discard;
  #else
  if (abs(vUv.y) > 1.0) {
    float a = vUv.x;
    float b = (vUv.y > 0.0) ? vUv.y - 1.0 : vUv.y + 1.0;
    if (a * a + b * b > 1.0) discard;
  }
  #endif
  #include <color_fragment>
  gl_FragColor = vec4(diffuseColor.rgb, alpha);
  #include <tonemapping_fragment>
  #include <colorspace_fragment>
  #include <premultiplied_alpha_fragment>
}`;

/** What an edge program is made for: segments cut at the camera plane or not, and their shape. */
export interface EdgeVariant {
  trim: boolean;
  /** The segment drawn as its box (0), one quad (1) or one triangle (2): KELDA_SHAPE. */
  shape: 0 | 1 | 2;
}

const SHAPE_RANGES = ["all", "quads", "triangles"] as const;

/**
 * Fat lines a fixed number of pixels wide: the add-on's material (its
 * uniforms and settings) with a program of our own. Given the shading, a
 * frame drawn while the view moves (one sample per pixel) draws a
 * segmentGeometry's segments as one triangle each, or as one quad each
 * where planes clip the lines: a plane's test needs each pixel's place in
 * the view, which the quad's corners, on the segment's ends, carry and the
 * triangle's do not. The program's variant is in userData.edgeVariant; while
 * programs are made ahead (Shading.warmStates) it is the one a frame drawn
 * while moving would take, so that frame finds its program made.
 */
export function edgeMaterial(color: Color, width: number, shading?: Shading): LineMaterial {
  const material = new LineMaterial({
    color: color.getHex(),
    linewidth: width,
    worldUnits: false,
    transparent: true,
  });
  material.vertexShader = EDGE_VERTEX;
  material.fragmentShader = EDGE_FRAGMENT;
  const variant: EdgeVariant = { trim: true, shape: 0 };
  material.userData.edgeVariant = variant;
  const movingShape = (clipped: boolean) => (clipped ? 1 : 2);
  const compiled = (): EdgeVariant =>
    shading?.warmStates
      ? { trim: variant.trim, shape: movingShape((material.clippingPlanes?.length ?? 0) > 0) }
      : variant;
  material.onBeforeRender = (renderer, _scene, camera, geometry, object) => {
    const ranges = shading ? segmentRanges(geometry) : null;
    const clipped = (material.clippingPlanes?.length ?? 0) > 0 || renderer.clippingPlanes.length > 0;
    const shape = ranges && shading!.movingFrame ? movingShape(clipped) : 0;
    if (ranges) drawSegmentRange(geometry, SHAPE_RANGES[shape]);
    const orthographic = (camera as OrthographicCamera).isOrthographicCamera === true;
    const trim = !orthographic && !beyondNearPlane(object, geometry, camera);
    if (trim === variant.trim && shape === variant.shape) return;
    variant.trim = trim;
    variant.shape = shape;
    material.needsUpdate = true;
  };
  material.onBeforeCompile = (shader) => {
    const { trim, shape } = compiled();
    const defines = `#define KELDA_TRIM ${trim ? 1 : 0}\n#define KELDA_SHAPE ${shape}\n`;
    shader.vertexShader = defines + shader.vertexShader;
    shader.fragmentShader = defines + shader.fragmentShader;
  };
  material.customProgramCacheKey = () => {
    const { trim, shape } = compiled();
    return `kelda-edge-${trim ? 1 : 0}${shape}`;
  };
  return material;
}

/**
 * Hidden edges: each segment of a fat-line geometry (instanceStart,
 * instanceEnd) becomes a screen-space quad, dashed every 7 px, drawn only
 * where something nearer hides it. Of a segmentGeometry it draws the boxes,
 * or, in a frame drawn while the view moves, the quads: the same quads, as
 * it folds each cap onto its end.
 */
export function hiddenEdgeMaterial(color: Color, shading?: Shading): ShaderMaterial {
  const material = new ShaderMaterial({
    uniforms: {
      diffuse: { value: color.clone() },
      opacity: { value: 0.55 },
      linewidth: { value: 1.4 },
      resolution: { value: new Vector2(1, 1) },
      dash: { value: 7 },
    },
    vertexShader: /* glsl */ `
      #include <common>
      #include <clipping_planes_pars_vertex>
      attribute vec3 instanceStart;
      attribute vec3 instanceEnd;
      uniform float linewidth;
      uniform vec2 resolution;
      varying vec2 vDir;
      void main() {
        vec4 start = modelViewMatrix * vec4(instanceStart, 1.0);
        vec4 end = modelViewMatrix * vec4(instanceEnd, 1.0);
        // A segment crossing the camera plane is cut at the near distance.
        bool perspective = projectionMatrix[2][3] == -1.0;
        if (perspective) {
          float near = -0.5 * projectionMatrix[3][2] / projectionMatrix[2][2];
          if (start.z > -near && end.z < -near) start.xyz = mix(end.xyz, start.xyz, (-near - end.z) / (start.z - end.z));
          else if (end.z > -near && start.z < -near) end.xyz = mix(start.xyz, end.xyz, (-near - start.z) / (end.z - start.z));
        }
        vec4 cs = projectionMatrix * start;
        vec4 ce = projectionMatrix * end;
        vec2 ns = cs.xy / cs.w;
        vec2 ne = ce.xy / ce.w;
        float aspect = resolution.x / resolution.y;
        vec2 dir = ne - ns;
        dir.x *= aspect;
        dir = length(dir) > 0.0 ? normalize(dir) : vec2(1.0, 0.0);
        vDir = dir;
        vec2 side = vec2(-dir.y, dir.x);
        dir.x /= aspect;
        side.x /= aspect;
        vec4 clip = position.y < 0.5 ? cs : ce;
        vec2 offset = side * linewidth * position.x + dir * linewidth * 0.5 * (position.y < 0.5 ? -1.0 : 1.0);
        offset /= resolution.y;
        clip.xy += offset * clip.w;
        gl_Position = clip;
        vec4 mvPosition = position.y < 0.5 ? start : end;
        #include <clipping_planes_vertex>
      }`,
    fragmentShader: /* glsl */ `
      #include <common>
      #include <clipping_planes_pars_fragment>
      uniform vec3 diffuse;
      uniform float opacity;
      uniform float dash;
      varying vec2 vDir;
      void main() {
        #include <clipping_planes_fragment>
        if (fract(dot(gl_FragCoord.xy, vDir) / dash) > 0.5) discard;
        gl_FragColor = vec4(diffuse, opacity);
        #include <colorspace_fragment>
      }`,
    transparent: true,
    depthWrite: false,
    depthFunc: GreaterDepth,
    clipping: true,
  });
  material.onBeforeRender = (_renderer, _scene, _camera, geometry) =>
    drawSegmentRange(geometry, shading?.movingFrame ? "quads" : "all");
  return material;
}
