/**
 * The materials of model edges: the visible edges as screen-space fat lines,
 * and the hidden edges, dashed and drawn only where something nearer hides them.
 */
import { Color, GreaterDepth, ShaderMaterial, Vector2 } from "three";
import { LineMaterial } from "three/examples/jsm/lines/LineMaterial.js";

export function edgeMaterial(color: Color, width: number): LineMaterial {
  return new LineMaterial({ color: color.getHex(), linewidth: width, worldUnits: false, transparent: true });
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
