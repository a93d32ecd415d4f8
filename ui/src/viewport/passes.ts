/**
 * Screen passes of the viewport: screen-space ambient occlusion (normals,
 * occlusion, blur) and anti-aliasing by accumulating jittered frames while
 * the view rests.
 */
import {
  Color,
  DepthStencilFormat,
  DepthTexture,
  DoubleSide,
  HalfFloatType,
  Mesh,
  MeshNormalMaterial,
  NearestFilter,
  NoBlending,
  OrthographicCamera,
  BufferAttribute,
  BufferGeometry,
  Plane,
  Scene,
  ShaderMaterial,
  SRGBColorSpace,
  UnsignedByteType,
  UnsignedInt248Type,
  Vector2,
  Vector3,
  WebGLRenderTarget,
  type Camera,
  type PerspectiveCamera,
  type WebGLRenderer,
} from "three";

export const AO_LAYER = 3;
const BAYER = [0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5].map((v) => v / 16);

/** The 16 occlusion kernel vectors: a spiral over the hemisphere, denser near the point. */
export function aoKernel(): Vector3[] {
  return Array.from({ length: 16 }, (_, i) => {
    const r = Math.sqrt((i + 0.5) / 16);
    const theta = i * 2.399963;
    const scale = 0.1 + 0.9 * ((i + 1) / 16) ** 2;
    return new Vector3(r * Math.cos(theta), r * Math.sin(theta), Math.sqrt(1 - r * r)).multiplyScalar(scale);
  });
}

/** The radical inverse of n in a base: the jitter of accumulated sample n. */
export function radicalInverse(n: number, base: number): number {
  let result = 0;
  let f = 1 / base;
  while (n > 0) {
    result += f * (n % base);
    n = Math.floor(n / base);
    f /= base;
  }
  return result;
}

/** Sub-pixel jitter of sample n in drawing-buffer pixels; sample 0 is not moved. */
export function jitter(n: number): [number, number] {
  return n === 0 ? [0, 0] : [radicalInverse(n, 2) - 0.5, radicalInverse(n, 3) - 0.5];
}

const FULLSCREEN_VERTEX = /* glsl */ `
  varying vec2 vUv;
  void main() { vUv = position.xy * 0.5 + 0.5; gl_Position = vec4(position.xy, 0.0, 1.0); }`;

const VIEW_POSITION = /* glsl */ `
  uniform sampler2D tDepth;
  uniform mat4 projection;
  uniform mat4 inverseProjection;
  vec3 viewPosition(vec2 uv, float depth) {
    vec4 p = inverseProjection * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    return p.xyz / p.w;
  }`;

export class RenderPasses {
  readonly scene = new Scene();
  readonly camera = new OrthographicCamera(-1, 1, 1, -1, 0, 1);
  readonly quad: Mesh;
  readonly normal: WebGLRenderTarget;
  readonly occlusion: WebGLRenderTarget;
  readonly blurred: WebGLRenderTarget;
  readonly frame: WebGLRenderTarget;
  /** Frames drawn while the view moves, shown on the canvas as they are. */
  readonly moving: WebGLRenderTarget;
  private accumulation: [WebGLRenderTarget, WebGLRenderTarget];
  readonly normalMaterial = new MeshNormalMaterial({ side: DoubleSide });
  readonly occlusionMaterial: ShaderMaterial;
  readonly blurMaterial: ShaderMaterial;
  readonly accumulateMaterial: ShaderMaterial;
  readonly presentMaterial: ShaderMaterial;
  readonly copyMaterial: ShaderMaterial;
  /** Samples accumulated so far. */
  samples = 0;

  constructor(
    private readonly renderer: WebGLRenderer,
    width: number,
    height: number,
  ) {
    const geometry = new BufferGeometry();
    geometry.setAttribute(
      "position",
      new BufferAttribute(new Float32Array([-1, -1, 0, 3, -1, 0, -1, 3, 0]), 3),
    );
    this.quad = new Mesh(geometry);
    this.quad.frustumCulled = false;
    this.scene.add(this.quad);

    const depthTexture = new DepthTexture(width, height);
    this.normal = new WebGLRenderTarget(width, height, { depthTexture });
    this.occlusion = new WebGLRenderTarget(width, height, { depthBuffer: false });
    this.blurred = new WebGLRenderTarget(width, height, { depthBuffer: false });
    const frameDepth = new DepthTexture(width, height, UnsignedInt248Type);
    frameDepth.format = DepthStencilFormat;
    this.frame = new WebGLRenderTarget(width, height, {
      colorSpace: SRGBColorSpace,
      depthBuffer: true,
      stencilBuffer: true,
      depthTexture: frameDepth,
    });
    // Drawn as the canvas is, without its samples: three encodes sRGB in the
    // shaders for a target it takes for the screen, and the bytes are kept as
    // they come, so translucent things blend on encoded colours exactly as on
    // the canvas (a target it decodes would blend them in linear light, and
    // the grid would brighten while the view moves).
    this.moving = new WebGLRenderTarget(width, height, { depthBuffer: true, stencilBuffer: true });
    this.moving.texture.colorSpace = SRGBColorSpace;
    this.moving.texture.internalFormat = "RGBA8";
    (this.moving as WebGLRenderTarget & { isXRRenderTarget: boolean }).isXRRenderTarget = true;
    // Half floats keep many blended samples exact; without them 8 bits still
    // give a smoothed picture rather than none.
    const halfFloat =
      renderer.extensions.has("EXT_color_buffer_float") ||
      renderer.extensions.has("EXT_color_buffer_half_float");
    const accumulationType = halfFloat ? HalfFloatType : UnsignedByteType;
    const makeAccumulation = () =>
      new WebGLRenderTarget(width, height, {
        type: accumulationType,
        depthBuffer: false,
        minFilter: NearestFilter,
        magFilter: NearestFilter,
      });
    this.accumulation = [makeAccumulation(), makeAccumulation()];

    this.occlusionMaterial = new ShaderMaterial({
      uniforms: {
        tNormal: { value: this.normal.texture },
        tDepth: { value: depthTexture },
        projection: { value: null },
        inverseProjection: { value: null },
        kernel: { value: aoKernel() },
        bayer: { value: BAYER },
        radius: { value: 1 },
        frame: { value: 0 },
        intensity: { value: 1 },
        size: { value: new Vector2(width, height) },
      },
      vertexShader: FULLSCREEN_VERTEX,
      fragmentShader: /* glsl */ `
        varying vec2 vUv;
        uniform sampler2D tNormal;
        uniform vec3 kernel[16];
        uniform float bayer[16];
        uniform float radius;
        uniform float frame;
        uniform float intensity;
        uniform vec2 size;
        ${VIEW_POSITION}
        void main() {
          float depth = texture2D(tDepth, vUv).r;
          if (depth >= 1.0) { gl_FragColor = vec4(1.0); return; }
          vec3 P = viewPosition(vUv, depth);
          vec3 N = normalize(texture2D(tNormal, vUv).xyz * 2.0 - 1.0);
          ivec2 px = ivec2(gl_FragCoord.xy) % 4;
          float b = bayer[px.y * 4 + px.x];
          float angle = 6.283185307 * fract(b + frame * 0.618034);
          vec3 rand = vec3(cos(angle), sin(angle), 0.0);
          vec3 T = rand - N * dot(rand, N);
          if (length(T) < 1e-4) T = cross(N, vec3(0.0, 0.0, 1.0));
          T = normalize(T);
          mat3 TBN = mat3(T, cross(N, T), N);
          float bias = 0.03 * radius;
          float occlusion = 0.0;
          for (int i = 0; i < 16; i++) {
            vec3 S = P + TBN * kernel[i] * radius;
            vec4 clip = projection * vec4(S, 1.0);
            vec2 uv = clip.xy / clip.w * 0.5 + 0.5;
            if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) continue;
            float d = texture2D(tDepth, uv).r;
            if (d >= 1.0) continue;
            float z = viewPosition(uv, d).z;
            if (z >= S.z + bias) occlusion += smoothstep(0.0, 1.0, radius / abs(P.z - z));
          }
          float a = pow(clamp(1.0 - occlusion / 16.0, 0.0, 1.0), intensity);
          gl_FragColor = vec4(a, a, a, 1.0);
        }`,
      blending: NoBlending,
      depthTest: false,
      depthWrite: false,
    });

    this.blurMaterial = new ShaderMaterial({
      uniforms: {
        tOcclusion: { value: this.occlusion.texture },
        tDepth: { value: depthTexture },
        projection: { value: null },
        inverseProjection: { value: null },
        radius: { value: 1 },
        texel: { value: new Vector2(1 / width, 1 / height) },
      },
      vertexShader: FULLSCREEN_VERTEX,
      fragmentShader: /* glsl */ `
        varying vec2 vUv;
        uniform sampler2D tOcclusion;
        uniform float radius;
        uniform vec2 texel;
        ${VIEW_POSITION}
        void main() {
          float centre = viewPosition(vUv, texture2D(tDepth, vUv).r).z;
          float sum = 0.0;
          float count = 0.0;
          for (int i = 0; i < 4; i++) for (int j = 0; j < 4; j++) {
            vec2 uv = vUv + (vec2(float(i), float(j)) - 1.5) * texel;
            float z = viewPosition(uv, texture2D(tDepth, uv).r).z;
            if (abs(z - centre) <= 0.5 * radius) { sum += texture2D(tOcclusion, uv).r; count += 1.0; }
          }
          float a = count > 0.0 ? sum / count : 1.0;
          gl_FragColor = vec4(a, a, a, 1.0);
        }`,
      blending: NoBlending,
      depthTest: false,
      depthWrite: false,
    });

    this.accumulateMaterial = new ShaderMaterial({
      uniforms: { tNew: { value: null }, tOld: { value: null }, weight: { value: 1 } },
      vertexShader: FULLSCREEN_VERTEX,
      fragmentShader: /* glsl */ `
        varying vec2 vUv;
        uniform sampler2D tNew;
        uniform sampler2D tOld;
        uniform float weight;
        void main() {
          vec4 n = texture2D(tNew, vUv);
          vec4 o = texture2D(tOld, vUv);
          gl_FragColor = vec4(weight * n.rgb + (1.0 - weight) * o.rgb, n.a);
        }`,
      blending: NoBlending,
      depthTest: false,
      depthWrite: false,
    });

    this.presentMaterial = new ShaderMaterial({
      uniforms: { tColor: { value: null } },
      vertexShader: FULLSCREEN_VERTEX,
      fragmentShader: /* glsl */ `
        varying vec2 vUv;
        uniform sampler2D tColor;
        void main() {
          gl_FragColor = texture2D(tColor, vUv);
          #include <colorspace_fragment>
        }`,
      blending: NoBlending,
      depthTest: false,
      depthWrite: false,
    });

    this.copyMaterial = new ShaderMaterial({
      uniforms: { tColor: { value: null } },
      vertexShader: FULLSCREEN_VERTEX,
      fragmentShader: /* glsl */ `
        varying vec2 vUv;
        uniform sampler2D tColor;
        void main() { gl_FragColor = texture2D(tColor, vUv); }`,
      blending: NoBlending,
      depthTest: false,
      depthWrite: false,
    });
  }

  setSize(width: number, height: number) {
    for (const target of this.targets()) target.setSize(width, height);
    this.occlusionMaterial.uniforms.size.value.set(width, height);
    this.blurMaterial.uniforms.texel.value.set(1 / width, 1 / height);
    this.samples = 0;
  }

  private draw(material: ShaderMaterial, target: WebGLRenderTarget | null) {
    this.quad.material = material;
    this.renderer.setRenderTarget(target);
    this.renderer.render(this.scene, this.camera);
  }

  /**
   * Draws the occlusion of the opaque model faces into the blurred target:
   * normals with only the occlusion layer on, then occlusion, then blur.
   */
  drawOcclusion(
    scene: Scene,
    camera: Camera,
    options: { radius: number; intensity: number; frame: number; section: Plane | null },
  ) {
    const renderer = this.renderer;
    const previousTarget = renderer.getRenderTarget();
    const previousClear = renderer.getClearColor(new Color());
    const previousAlpha = renderer.getClearAlpha();
    const previousPlanes = renderer.clippingPlanes;
    const previousOverride = scene.overrideMaterial;
    const previousMask = camera.layers.mask;
    const previousBackground = scene.background;

    camera.layers.set(AO_LAYER);
    scene.overrideMaterial = this.normalMaterial;
    this.normalMaterial.clippingPlanes = options.section ? [options.section] : null;
    scene.background = null;
    renderer.setRenderTarget(this.normal);
    renderer.setClearColor(0x8080ff, 1);
    renderer.clear(true, true, true);
    renderer.render(scene, camera);
    camera.layers.mask = previousMask;
    scene.overrideMaterial = previousOverride;
    scene.background = previousBackground;
    renderer.clippingPlanes = previousPlanes;

    const projection = (camera as PerspectiveCamera).projectionMatrix;
    const inverse = (camera as PerspectiveCamera).projectionMatrixInverse;
    for (const m of [this.occlusionMaterial, this.blurMaterial]) {
      m.uniforms.projection.value = projection;
      m.uniforms.inverseProjection.value = inverse;
      m.uniforms.radius.value = options.radius;
    }
    this.occlusionMaterial.uniforms.frame.value = options.frame;
    this.occlusionMaterial.uniforms.intensity.value = options.intensity;
    this.draw(this.occlusionMaterial, this.occlusion);
    this.draw(this.blurMaterial, this.blurred);

    renderer.setRenderTarget(previousTarget);
    renderer.setClearColor(previousClear, previousAlpha);
  }

  /** Blends the frame target into the accumulation as sample n. */
  accumulate() {
    const [older, newer] = this.accumulation;
    const m = this.accumulateMaterial;
    m.uniforms.tNew.value = this.frame.texture;
    m.uniforms.tOld.value = older.texture;
    m.uniforms.weight.value = 1 / (this.samples + 1);
    this.draw(m, newer);
    this.accumulation = [newer, older];
    this.samples++;
  }

  /** Draws the accumulated picture to the screen. */
  present() {
    this.presentMaterial.uniforms.tColor.value = this.accumulation[0].texture;
    this.draw(this.presentMaterial, null);
  }

  /** Draws the frame drawn while moving to the screen, byte for byte. */
  showMoving() {
    this.copyMaterial.uniforms.tColor.value = this.moving.texture;
    this.draw(this.copyMaterial, null);
  }

  private targets() {
    return [this.normal, this.occlusion, this.blurred, this.frame, this.moving, ...this.accumulation];
  }

  dispose() {
    for (const target of this.targets()) {
      target.depthTexture?.dispose();
      target.dispose();
    }
    for (const m of [
      this.normalMaterial,
      this.occlusionMaterial,
      this.blurMaterial,
      this.accumulateMaterial,
      this.presentMaterial,
      this.copyMaterial,
    ])
      m.dispose();
    this.quad.geometry.dispose();
  }
}
