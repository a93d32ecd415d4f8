/**
 * The orbit pivot marker: a small dot in a ring at the point the view turns
 * about, shown while an orbit drag lasts, the same size on screen at any zoom
 * and drawn over the model.
 */
import { Color, DataTexture, RGBAFormat, Sprite, SpriteMaterial, type Camera, type Vector3 } from "three";

export const PIVOT_MARKER_PX = 14;
const TEXTURE_PX = 32;

/** The marker's mask: a dot within 0.35 of the radius and a ring from 0.65 to 0.95; white, opaque where drawn. */
export function pivotTexels(size = TEXTURE_PX): Uint8Array {
  const texels = new Uint8Array(size * size * 4);
  const r = size / 2;
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      const d = Math.hypot(x + 0.5 - r, y + 0.5 - r) / r;
      const on = d <= 0.35 || (d >= 0.65 && d <= 0.95);
      texels.set([255, 255, 255, on ? 255 : 0], (y * size + x) * 4);
    }
  return texels;
}

/**
 * The sprite scale that makes it `px` pixels tall on a viewport `height`
 * pixels high. A sprite without size attenuation spans its scale times the
 * projection's vertical scale in clip space, in either projection.
 */
export function pivotScale(camera: Camera, height: number, px = PIVOT_MARKER_PX): number {
  const p11 = camera.projectionMatrix.elements[5];
  return (2 * px) / (p11 * Math.max(height, 1));
}

export class PivotMarker {
  readonly sprite: Sprite;
  private readonly texture: DataTexture;

  constructor(color: Color) {
    this.texture = new DataTexture(pivotTexels(), TEXTURE_PX, TEXTURE_PX, RGBAFormat);
    this.texture.needsUpdate = true;
    const material = new SpriteMaterial({
      map: this.texture,
      color: color.clone(),
      alphaTest: 0.5,
      depthTest: false,
      depthWrite: false,
      sizeAttenuation: false,
    });
    this.sprite = new Sprite(material);
    this.sprite.name = "orbit-pivot";
    this.sprite.renderOrder = 1000;
    this.sprite.visible = false;
  }

  /** Shows the marker at the pivot (hidden without one), sized for this camera and viewport. */
  place(pivot: Vector3 | null, camera: Camera, height: number) {
    this.sprite.visible = pivot !== null;
    if (!pivot) return;
    this.sprite.position.copy(pivot);
    this.sprite.scale.setScalar(pivotScale(camera, height));
  }

  setColor(color: Color) {
    this.sprite.material.color.copy(color);
  }

  dispose() {
    this.sprite.removeFromParent();
    this.sprite.material.dispose();
    this.texture.dispose();
  }
}
