/**
 * The materials of model edges: the visible edges as screen-space fat lines,
 * and the hidden edges, dashed and drawn only where something nearer hides them.
 */
import { Color, GreaterDepth, ShaderMaterial, Vector2, type OrthographicCamera } from "three";
import { LineMaterial } from "three/examples/jsm/lines/LineMaterial.js";
import type { Shading } from "./materials";
import { beyondNearPlane } from "./faceSides";
import { segmentRanges } from "./segmentGeometry";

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
#if KELDA_CAPSULE
// The segment's ends on screen and the corner's place, in pixels of the resolution from its
// centre; the place times the corner's w, and w, so that the fragment gets it as the screen has it.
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
  #if !KELDA_CAPSULE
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
  #if KELDA_CAPSULE
  vec2 toPixels = 0.5 * resolution;
  vEnds = vec4(ndcStart.xy * toPixels, ndcEnd.xy * toPixels);
  vAt = vec3(clip.xy * toPixels, clip.w);
  #endif
  vec4 mvPosition = (position.y < 0.5) ? start : end;
  #include <clipping_planes_vertex>
}`;

// Solid colour; a cap keeps the half disc past its end. A segment drawn as one quad over both of
// its caps keeps what lies within half the width of it: its body and both half discs.
const EDGE_FRAGMENT = /* glsl */ `
uniform vec3 diffuse;
uniform float opacity;
#if KELDA_CAPSULE
uniform float linewidth;
flat varying vec4 vEnds;
varying vec3 vAt;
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
  #if KELDA_CAPSULE
  vec2 along = vEnds.zw - vEnds.xy;
  vec2 from = vAt.xy / vAt.z - vEnds.xy;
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

/**
 * Fat lines a fixed number of pixels wide: the add-on's material (its
 * uniforms and settings) with a program of our own. Given the shading, a
 * frame drawn while the view moves (one sample per pixel) draws a
 * segmentGeometry's segments as one quad each (KELDA_CAPSULE), which covers
 * the same shape with a third of the triangles.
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
  let trim = true;
  let capsules = false;
  material.defines.KELDA_TRIM = 1;
  material.defines.KELDA_CAPSULE = 0;
  material.onBeforeRender = (_renderer, _scene, camera, geometry, object) => {
    const ranges = shading ? segmentRanges(geometry) : null;
    const quads = !!ranges && shading!.movingFrame;
    if (ranges) {
      const range = quads ? ranges.quads : ranges.all;
      geometry.setDrawRange(range.start, range.count);
    }
    const orthographic = (camera as OrthographicCamera).isOrthographicCamera === true;
    const next = !orthographic && !beyondNearPlane(object, geometry, camera);
    if (next === trim && quads === capsules) return;
    trim = next;
    capsules = quads;
    material.defines.KELDA_TRIM = trim ? 1 : 0;
    material.defines.KELDA_CAPSULE = capsules ? 1 : 0;
    material.needsUpdate = true;
  };
  return material;
}

/**
 * Hidden edges: each segment of a fat-line geometry (instanceStart,
 * instanceEnd) becomes a screen-space quad, dashed every 7 px, drawn only
 * where something nearer hides it.
 */
export function hiddenEdgeMaterial(color: Color): ShaderMaterial {
  return new ShaderMaterial({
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
}
