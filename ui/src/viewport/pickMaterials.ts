/**
 * Pick materials: each writes the 32-bit id of what it draws as four bytes,
 * least significant in red, unblended. Ids are composed in unsigned integers
 * on the GPU, so they stay exact at any size.
 */
import { DoubleSide, LessEqualDepth, NoBlending, ShaderMaterial, Vector2 } from "three";
import { drawSegmentRange } from "./segmentGeometry";

const ID_OUT = /* glsl */ `
  flat varying uint vId;
  void main() {
    #include <clipping_planes_fragment>
    gl_FragColor = vec4(float(vId & 255u), float((vId >> 8u) & 255u), float((vId >> 16u) & 255u), float(vId >> 24u)) / 255.0;
  }`;

function pickMaterial(
  vertexShader: string,
  extra: Partial<ConstructorParameters<typeof ShaderMaterial>[0]> = {},
) {
  return new ShaderMaterial({
    uniforms: {
      base: { value: 0 },
      offset: { value: 0 },
      width: { value: 1 },
      resolution: { value: new Vector2(1, 1) },
    },
    vertexShader,
    fragmentShader: `#include <common>\n#include <clipping_planes_pars_fragment>\n${ID_OUT}`,
    blending: NoBlending,
    clipping: true,
    ...extra,
  });
}

/**
 * Faces: the id of the vertex's face, 0 for a vertex no face owns. Both sides
 * are drawn, like the faces on screen, so that a body opened by the section
 * cut is still under the pointer where its inside shows.
 */
export function facePickMaterial(displayBody: boolean): ShaderMaterial {
  const material = pickMaterial(/* glsl */ `
    #include <common>
    #include <clipping_planes_pars_vertex>
    attribute float aFace;
    uniform uint base;
    flat varying uint vId;
    void main() {
      vId = aFace >= 0.0 ? base + uint(aFace + 0.5) : 0u;
      vec4 mvPosition = modelViewMatrix * vec4(position, 1.0);
      gl_Position = projectionMatrix * mvPosition;
      #include <clipping_planes_vertex>
    }`);
  material.side = DoubleSide;
  material.polygonOffset = true;
  material.polygonOffsetFactor = displayBody ? -1 : 1;
  material.polygonOffsetUnits = displayBody ? -2 : 2;
  return material;
}

/**
 * Faces of an instanced batch: each instance carries its body's base id as an
 * unsigned integer attribute, so ids stay exact past 2^24.
 */
export function instancedFacePickMaterial(): ShaderMaterial {
  const material = pickMaterial(/* glsl */ `
    #include <common>
    #include <clipping_planes_pars_vertex>
    attribute float aFace;
    attribute uint aBase;
    flat varying uint vId;
    void main() {
      vId = aFace >= 0.0 ? aBase + uint(aFace + 0.5) : 0u;
      vec4 mvPosition = vec4(position, 1.0);
      #ifdef USE_INSTANCING
        mvPosition = instanceMatrix * mvPosition;
      #endif
      mvPosition = modelViewMatrix * mvPosition;
      gl_Position = projectionMatrix * mvPosition;
      #include <clipping_planes_vertex>
    }`);
  material.side = DoubleSide;
  material.polygonOffset = true;
  material.polygonOffsetFactor = 1;
  material.polygonOffsetUnits = 2;
  return material;
}

/** Edges: screen-space quads a fixed number of pixels wide over fat-line segments. */
export function edgePickMaterial(widthPx = 7): ShaderMaterial {
  const material = pickMaterial(/* glsl */ `
    #include <common>
    #include <clipping_planes_pars_vertex>
    attribute vec3 instanceStart;
    attribute vec3 instanceEnd;
    attribute float aEdge;
    uniform uint base;
    uniform uint offset;
    uniform float width;
    uniform vec2 resolution;
    flat varying uint vId;
    void main() {
      vId = base + offset + uint(aEdge + 0.5);
      vec4 start = modelViewMatrix * vec4(instanceStart, 1.0);
      vec4 end = modelViewMatrix * vec4(instanceEnd, 1.0);
      vec4 cs = projectionMatrix * start;
      vec4 ce = projectionMatrix * end;
      vec2 dir = ce.xy / ce.w - cs.xy / cs.w;
      float aspect = resolution.x / resolution.y;
      dir.x *= aspect;
      dir = length(dir) > 0.0 ? normalize(dir) : vec2(1.0, 0.0);
      vec2 side = vec2(-dir.y, dir.x);
      side.x /= aspect;
      vec4 clip = position.y < 0.5 ? cs : ce;
      clip.xy += side * width * position.x / resolution.y * clip.w;
      gl_Position = clip;
      vec4 mvPosition = position.y < 0.5 ? start : end;
      #include <clipping_planes_vertex>
    }`);
  material.uniforms.width.value = widthPx;
  // The quad's winding follows the segment's screen direction.
  material.side = DoubleSide;
  // The boxes, whose caps fold onto the ends: the geometry may be left on another range.
  material.onBeforeRender = (_renderer, _scene, _camera, geometry) => drawSegmentRange(geometry, "all");
  return material;
}

/** Vertices: points a fixed number of pixels wide, the id of the meta vertex owning each. */
export function vertexPickMaterial(sizePx = 11): ShaderMaterial {
  const material = pickMaterial(
    /* glsl */ `
    #include <common>
    #include <clipping_planes_pars_vertex>
    attribute float aVert;
    uniform uint base;
    uniform uint offset;
    uniform float width;
    flat varying uint vId;
    void main() {
      vId = aVert >= 0.0 ? base + offset + uint(aVert + 0.5) : 0u;
      vec4 mvPosition = modelViewMatrix * vec4(position, 1.0);
      gl_Position = projectionMatrix * mvPosition;
      gl_PointSize = width;
      #include <clipping_planes_vertex>
    }`,
    { depthFunc: LessEqualDepth },
  );
  material.uniforms.width.value = sizePx;
  return material;
}
