// A picture chosen for a canvas: told PNG or JPEG by its bytes, measured by its
// header, decoded by the browser's image decoder from a Blob (never through
// markup or an address) only when it fits a texture, uploaded under its digest.
// Anything else fails with "Image failed: …".

import { errorText } from "../base/errors";
import { CANVAS_TEXTS, imageMime, imageSize, MAX_IMAGE_SIDE, type ImageMime } from "./canvasRules";

export interface DecodedImage {
  width: number;
  height: number;
  /** What the viewport's canvas layer draws. */
  image: TexImageSource | object;
}

export interface Picture extends DecodedImage {
  mime: ImageMime;
  sha256: string;
  filename: string;
  size: number;
}

export interface PictureDeps {
  decode(blob: Blob): Promise<DecodedImage>;
  upload(bytes: Uint8Array, filename: string): Promise<string>;
}

/** The browser's own decoder; the bitmap is what WebGL takes as a texture. */
export async function decodeBlob(blob: Blob): Promise<DecodedImage> {
  const bitmap = await createImageBitmap(blob);
  return { width: bitmap.width, height: bitmap.height, image: bitmap };
}

export async function decodeBytes(
  bytes: Uint8Array,
  decode: PictureDeps["decode"],
): Promise<DecodedImage & { mime: ImageMime }> {
  const mime = imageMime(bytes);
  const size = mime ? imageSize(bytes, mime) : null;
  if (!mime || !size || !(size.width > 0 && size.height > 0)) throw new Error(CANVAS_TEXTS.notAnImage);
  if (size.width > MAX_IMAGE_SIDE || size.height > MAX_IMAGE_SIDE)
    throw new Error(CANVAS_TEXTS.tooLarge(size.width, size.height));
  const decoded = await decode(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: mime }));
  if (!(decoded.width > 0 && decoded.height > 0)) throw new Error(CANVAS_TEXTS.notAnImage);
  return { ...decoded, mime };
}

/** Decodes, then uploads: a picture the backend has, or the failure's text. */
export async function loadPicture(
  file: { name: string; bytes: Uint8Array },
  deps: PictureDeps,
): Promise<{ ok: true; picture: Picture } | { ok: false; message: string }> {
  try {
    const decoded = await decodeBytes(file.bytes, deps.decode);
    const sha256 = await deps.upload(file.bytes, file.name);
    return { ok: true, picture: { ...decoded, sha256, filename: file.name, size: file.bytes.length } };
  } catch (error) {
    return { ok: false, message: CANVAS_TEXTS.failed(errorText(error)) };
  }
}
