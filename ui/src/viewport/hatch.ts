/** The hatch pattern of section caps: diagonal grey lines on white, 32 x 32 texels. */
import {
  DataTexture,
  LinearFilter,
  LinearMipmapLinearFilter,
  RepeatWrapping,
  RGBAFormat,
  SRGBColorSpace,
  UnsignedByteType,
} from "three";

export function hatchPixels(): Uint8Array {
  const size = 32;
  const data = new Uint8Array(size * size * 4);
  for (let r = 0; r < size; r++)
    for (let c = 0; c < size; c++) {
      const i = (c + r + 1) % size;
      const a = Math.min(i, size - i) / Math.SQRT2;
      const o = Math.min(1, Math.max(0, 1.9 - a));
      const grey = Math.round(255 * (1 - 0.6 * o));
      data.set([grey, grey, grey, 255], (r * size + c) * 4);
    }
  return data;
}

export function hatchTexture(rotated: boolean): DataTexture {
  const texture = new DataTexture(hatchPixels(), 32, 32, RGBAFormat, UnsignedByteType);
  texture.colorSpace = SRGBColorSpace;
  texture.wrapS = texture.wrapT = RepeatWrapping;
  texture.magFilter = LinearFilter;
  texture.minFilter = LinearMipmapLinearFilter;
  texture.generateMipmaps = true;
  texture.anisotropy = 8;
  texture.center.set(0.5, 0.5);
  texture.rotation = rotated ? Math.PI / 2 : 0;
  texture.needsUpdate = true;
  return texture;
}
