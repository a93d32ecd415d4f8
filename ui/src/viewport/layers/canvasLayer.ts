/**
 * Reference images placed in the model: one textured quad per image over its
 * four world corners, drawn behind the bodies without writing depth. Quads of
 * one picture share its texture, which is freed with the last of them.
 */
import {
  BufferGeometry,
  DoubleSide,
  Float32BufferAttribute,
  Group,
  Mesh,
  MeshBasicMaterial,
  SRGBColorSpace,
  Texture,
  type Box3,
} from "three";
import { unionBox } from "./bounds";

export type Point3 = readonly [number, number, number];

export interface PlacedImage {
  id: string;
  /** The decoded picture; quads showing the same object share one texture. */
  image: TexImageSource | object;
  /** The world points of the image pixels (0, 0), (w, 0), (w, h) and (0, h). */
  corners: readonly Point3[];
  opacity: number;
}

interface SharedTexture {
  texture: Texture;
  users: number;
}

/** Texture coordinates of the corners: image rows run downwards, texture rows upwards. */
const CORNER_UV = [0, 1, 1, 1, 1, 0, 0, 0];

export class CanvasLayer {
  readonly group = new Group();
  private textures = new Map<object, SharedTexture>();
  private quads = new Map<string, { mesh: Mesh; image: object }>();

  constructor() {
    this.group.name = "canvases";
  }

  ids(): string[] {
    return [...this.quads.keys()];
  }

  /** Textures held, one per distinct picture. */
  get textureCount(): number {
    return this.textures.size;
  }

  set(images: readonly PlacedImage[]) {
    // The new quads take their textures before the old ones let go, so a
    // picture that stays is not uploaded again.
    const old = [...this.quads.values()];
    this.quads.clear();
    for (const image of images) {
      if (image.corners.length !== 4 || this.quads.has(image.id)) continue;
      const geometry = new BufferGeometry();
      geometry.setAttribute("position", new Float32BufferAttribute(image.corners.flat(), 3));
      geometry.setAttribute("uv", new Float32BufferAttribute(CORNER_UV, 2));
      geometry.setIndex([0, 1, 2, 0, 2, 3]);
      geometry.computeBoundingSphere();
      const opacity = Number.isFinite(image.opacity) ? Math.min(1, Math.max(0, image.opacity)) : 1;
      const material = new MeshBasicMaterial({
        map: this.acquire(image.image),
        transparent: true,
        opacity,
        depthWrite: false,
        side: DoubleSide,
        toneMapped: false,
      });
      const mesh = new Mesh(geometry, material);
      mesh.name = `canvas:${image.id}`;
      mesh.renderOrder = -1;
      this.group.add(mesh);
      this.quads.set(image.id, { mesh, image: image.image });
    }
    for (const quad of old) this.drop(quad);
  }

  bounds(into: Box3) {
    for (const { mesh } of this.quads.values()) unionBox(into, mesh);
  }

  private acquire(image: object): Texture {
    let shared = this.textures.get(image);
    if (!shared) {
      const texture = new Texture(image as TexImageSource);
      texture.anisotropy = 4;
      texture.colorSpace = SRGBColorSpace;
      texture.needsUpdate = true;
      shared = { texture, users: 0 };
      this.textures.set(image, shared);
    }
    shared.users++;
    return shared.texture;
  }

  private drop(quad: { mesh: Mesh; image: object }) {
    quad.mesh.geometry.dispose();
    (quad.mesh.material as MeshBasicMaterial).dispose();
    quad.mesh.removeFromParent();
    const shared = this.textures.get(quad.image);
    if (shared && --shared.users === 0) {
      shared.texture.dispose();
      this.textures.delete(quad.image);
    }
  }

  dispose() {
    this.set([]);
    this.group.removeFromParent();
  }
}
