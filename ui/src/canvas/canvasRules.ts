// Reference images on a plane, apart from React and WebGL: what kind of picture
// the bytes are, the image-to-plane mapping with scale, rotation, flip and
// anchor (and its inverse), calibration, the corners the viewport draws, and
// the feature inputs the dialog edits.

import { asList, asRecord, asNumber } from "../base/json";

/**
 * The largest side a canvas picture may have: what every WebGL2 device we meet takes as one
 * texture, and a decoded picture of at most 256 MB. A picture is measured before it is decoded,
 * since a small file can hold a picture the browser would need gigabytes to decode.
 */
export const MAX_IMAGE_SIDE = 8192;

export const CANVAS_TEXTS = {
  title: "Canvas",
  editTitle: (name: string) => "Edit " + name,
  layoutKey: "canvas",
  name: "Name",
  automatic: "automatic",
  image: "Image",
  choose: "Choose image…",
  replace: "Replace…",
  chooseTitle: "Choose image",
  filter: "Image",
  none: "none",
  imageLine: (name: string, w: number, h: number) => name + " (" + w + " × " + h + " px)",
  failed: (message: string) => "Image failed: " + message,
  notAnImage: "not a PNG or JPEG image",
  tooLarge: (w: number, h: number) =>
    "the picture is " + w + " × " + h + " px; a canvas takes at most " + MAX_IMAGE_SIDE + " px a side",
  plane: "Plane",
  planeLabel: "Canvas plane",
  face: "Face",
  opacity: "Opacity",
  scale: "Scale",
  scaleLabel: "Scale (mm per pixel)",
  scaleUnit: "mm/px",
  calibrated: "(calibrated)",
  rotation: "Rotation",
  rotationLabel: "Rotation (deg)",
  flip: "Flip",
  position: "Position",
  positionX: "Position x (mm)",
  positionY: "Position y (mm)",
  sizeOnPlane: (w: number, h: number) =>
    "Image size on the plane: " + w.toFixed(1) + " × " + h.toFixed(1) + " mm",
  afterOk: "The image is shown on its plane after OK (then edit it to calibrate).",
  calibrate: "Calibrate…",
  firstPoint: "Click the first point on the image (Esc cancels)",
  secondPoint: "Click the second point on the image (Esc cancels)",
  knownDistance: "Known distance (mm)",
  apply: "Apply",
  clear: "Clear",
  calibration: (pixels: number, distance: string) => pixels.toFixed(1) + " px = " + distance,
  needImage: "Choose an image first",
  ok: "OK",
  cancel: "Cancel",
} as const;

export const IMAGE_FILTER = { name: CANVAS_TEXTS.filter, extensions: ["png", "jpg", "jpeg"] };
export const DEFAULT_SCALE = 0.1;
export const MIN_SCALE = 1e-6;

export type ImageMime = "image/png" | "image/jpeg";

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const JPEG_SIGNATURE = [0xff, 0xd8, 0xff];

const startsWith = (bytes: Uint8Array, signature: readonly number[]) =>
  bytes.length >= signature.length && signature.every((b, i) => bytes[i] === b);

/** PNG or JPEG by the bytes' own signature, whatever the name or the backend says; none for anything else. */
export function imageMime(bytes: Uint8Array): ImageMime | null {
  if (startsWith(bytes, PNG_SIGNATURE)) return "image/png";
  if (startsWith(bytes, JPEG_SIGNATURE)) return "image/jpeg";
  return null;
}

const u16 = (b: Uint8Array, i: number) => (b[i] << 8) | b[i + 1];
const u32 = (b: Uint8Array, i: number) =>
  ((b[i] << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]) >>> 0;
const IHDR = [0x49, 0x48, 0x44, 0x52];

/** A JPEG's frame header markers: SOF0 to SOF15 but for the ones that are tables (DHT, JPG, DAC). */
const isFrameMarker = (m: number) => m >= 0xc0 && m <= 0xcf && m !== 0xc4 && m !== 0xc8 && m !== 0xcc;
const START_OF_SCAN = 0xda;

/** The pixel size a PNG or JPEG header declares, read without decoding; null when the header is not sound. */
export function imageSize(bytes: Uint8Array, mime: ImageMime): { width: number; height: number } | null {
  if (mime === "image/png") {
    // The signature, then the IHDR chunk first: its length (13), its type, width and height.
    if (bytes.length < 24 || u32(bytes, 8) !== 13 || !IHDR.every((c, k) => bytes[12 + k] === c)) return null;
    return { width: u32(bytes, 16), height: u32(bytes, 20) };
  }
  let i = 2;
  while (i + 4 <= bytes.length) {
    if (bytes[i] !== 0xff) return null;
    const marker = bytes[i + 1];
    if (marker === 0xff) {
      i += 1; // fill byte
      continue;
    }
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd9)) {
      i += 2; // markers without a segment
      continue;
    }
    if (marker === START_OF_SCAN) return null;
    const length = u16(bytes, i + 2);
    if (length < 2) return null;
    if (isFrameMarker(marker)) {
      if (i + 9 > bytes.length) return null;
      return { width: u16(bytes, i + 7), height: u16(bytes, i + 5) };
    }
    i += 2 + length;
  }
  return null;
}

export type Vec2 = [number, number];

export interface Calibration {
  a: Vec2;
  b: Vec2;
  /** A length expression: the typed distance and " mm". */
  distance: string;
}

export interface CanvasInputs {
  type: "canvas";
  plane: Record<string, unknown>;
  image: { sha256: string; filename: string; size: number } | null;
  pixel_size: Vec2;
  anchor: Vec2;
  position: Vec2;
  scale: number;
  rotation: string;
  flip: boolean;
  opacity: number;
  calibration: Calibration | null;
}

const vec2 = (v: unknown, fallback: Vec2): Vec2 => {
  const l = asList(v);
  return l.length >= 2 ? [asNumber(l[0], fallback[0]), asNumber(l[1], fallback[1])] : fallback;
};

/** A canvas feature's inputs with every default filled in. */
export function readCanvasInputs(raw: unknown): CanvasInputs {
  const r = asRecord(raw);
  const image = asRecord(r.image);
  const cal = r.calibration ? asRecord(r.calibration) : null;
  return {
    type: "canvas",
    plane: r.plane ? asRecord(r.plane) : { kind: "standard", plane: "XZ" },
    image:
      typeof image.sha256 === "string"
        ? { sha256: image.sha256, filename: String(image.filename ?? ""), size: asNumber(image.size, 0) }
        : null,
    pixel_size: vec2(r.pixel_size, [0, 0]),
    anchor: vec2(r.anchor, [0, 0]),
    position: vec2(r.position, [0, 0]),
    scale: asNumber(r.scale, DEFAULT_SCALE),
    rotation: typeof r.rotation === "string" ? r.rotation : "0 deg",
    flip: r.flip === true,
    opacity: asNumber(r.opacity, 0.5),
    calibration: cal
      ? { a: vec2(cal.a, [0, 0]), b: vec2(cal.b, [0, 0]), distance: String(cal.distance ?? "") }
      : null,
  };
}

export const pixelDistance = (a: Vec2, b: Vec2) => Math.hypot(b[0] - a[0], b[1] - a[1]);

/**
 * Millimetres per pixel: the calibration's distance over its pixel distance when the
 * distance evaluates, else the typed scale, else 0.1.
 */
export function canvasScale(
  inputs: Pick<CanvasInputs, "scale" | "calibration">,
  lengthMm: (expression: string) => number | null,
): number {
  const cal = inputs.calibration;
  if (cal) {
    const pixels = pixelDistance(cal.a, cal.b);
    const mm = lengthMm(cal.distance);
    if (pixels > 0 && mm !== null && mm > 0) return mm / pixels;
  }
  return inputs.scale > 0 ? inputs.scale : DEFAULT_SCALE;
}

/** A calibrated canvas takes its scale from the calibration: the typed scale is not offered. */
export const scaleLocked = (inputs: Pick<CanvasInputs, "calibration">) => inputs.calibration !== null;

export interface Placement {
  anchor: Vec2;
  position: Vec2;
  scale: number;
  /** Degrees, counter-clockwise. */
  rotation: number;
  flip: boolean;
}

/** The plane point of an image pixel: position + R(rotation) (dx, dy); image rows run downwards. */
export function pixelToPlane(p: Placement, pixel: Vec2): Vec2 {
  const dx = (pixel[0] - p.anchor[0]) * p.scale * (p.flip ? -1 : 1);
  const dy = (p.anchor[1] - pixel[1]) * p.scale;
  const r = (p.rotation * Math.PI) / 180;
  const c = Math.cos(r);
  const s = Math.sin(r);
  return [p.position[0] + c * dx - s * dy, p.position[1] + s * dx + c * dy];
}

/** The image pixel under a plane point. */
export function planeToPixel(p: Placement, point: Vec2): Vec2 {
  const r = (p.rotation * Math.PI) / 180;
  const c = Math.cos(r);
  const s = Math.sin(r);
  const ux = point[0] - p.position[0];
  const uy = point[1] - p.position[1];
  const dx = c * ux + s * uy;
  const dy = -s * ux + c * uy;
  return [p.anchor[0] + (dx / p.scale) * (p.flip ? -1 : 1), p.anchor[1] - dy / p.scale];
}

/** The plane points of the pixels (0, 0), (w, 0), (w, h) and (0, h). */
export function planeCorners(p: Placement, size: Vec2): Vec2[] {
  const [w, h] = size;
  return [
    [0, 0],
    [w, 0],
    [w, h],
    [0, h],
  ].map((px) => pixelToPlane(p, px as Vec2));
}

/** What "Apply" of a calibration changes: the anchor is the first pick, kept where it lies now. */
export function applyCalibration(
  p: Placement,
  a: Vec2,
  b: Vec2,
  distanceMm: number,
): Pick<CanvasInputs, "anchor" | "position" | "calibration"> {
  return {
    anchor: a,
    position: pixelToPlane(p, a),
    calibration: { a, b, distance: distanceMm + " mm" },
  };
}

/** A first image sits anchored at its centre on the plane's origin. */
export function firstImagePlacement(size: Vec2): Pick<CanvasInputs, "anchor" | "position" | "pixel_size"> {
  return { anchor: [size[0] / 2, size[1] / 2], position: [0, 0], pixel_size: size };
}

// ---- the plane in the world -------------------------------------------------------

export type Vec3 = [number, number, number];

/** A placement plane: its origin and in-plane axes in world millimetres. */
export interface CanvasFrame {
  origin: Vec3;
  x: Vec3;
  y: Vec3;
  normal: Vec3;
}

const vec3 = (v: unknown): Vec3 | null => {
  const l = asList(v);
  return l.length >= 3 && l.slice(0, 3).every((n) => typeof n === "number" && Number.isFinite(n))
    ? [l[0] as number, l[1] as number, l[2] as number]
    : null;
};

/** The backend's plane record; none when it lacks an origin or axes. */
export function readFrame(raw: unknown): CanvasFrame | null {
  const r = asRecord(raw);
  const origin = vec3(r.origin);
  const x = vec3(r.x ?? r.x_dir ?? r.xdir);
  const normal = vec3(r.normal ?? r.z);
  if (!origin || !x || !normal) return null;
  const y = vec3(r.y ?? r.y_dir ?? r.ydir) ?? cross(normal, x);
  return { origin, x, y, normal };
}

const cross = (a: Vec3, b: Vec3): Vec3 => [
  a[1] * b[2] - a[2] * b[1],
  a[2] * b[0] - a[0] * b[2],
  a[0] * b[1] - a[1] * b[0],
];
const dot = (a: Vec3, b: Vec3) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];

/** The world point of a plane point. */
export function planeToWorld(frame: CanvasFrame, p: Vec2): Vec3 {
  return [0, 1, 2].map((i) => frame.origin[i] + p[0] * frame.x[i] + p[1] * frame.y[i]) as Vec3;
}

/** Where a ray meets the plane, as a plane point; none when it runs along the plane or away from it. */
export function rayOnPlane(frame: CanvasFrame, origin: Vec3, direction: Vec3): Vec2 | null {
  const along = dot(direction, frame.normal);
  if (Math.abs(along) < 1e-12) return null;
  const t = dot([0, 1, 2].map((i) => frame.origin[i] - origin[i]) as Vec3, frame.normal) / along;
  if (t < 0) return null;
  const hit = [0, 1, 2].map((i) => origin[i] + t * direction[i] - frame.origin[i]) as Vec3;
  return [dot(hit, frame.x), dot(hit, frame.y)];
}

/** The world corners of an image placed on a plane. */
export function worldCorners(frame: CanvasFrame, placement: Placement, size: Vec2): Vec3[] {
  return planeCorners(placement, size).map((p) => planeToWorld(frame, p));
}
