import { describe, expect, it, vi } from "vitest";
import {
  applyCalibration,
  canvasScale,
  imageMime,
  imageSize,
  pixelToPlane,
  planeCorners,
  planeToPixel,
  readCanvasInputs,
  scaleLocked,
  type CanvasFrame,
  type ImageMime,
  type Placement,
} from "./canvasRules";
import { loadPicture } from "./picture";
import { placedImages, refreshPlacements, shownCanvases } from "./placedCanvases";

const be32 = (n: number) => [n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
/** A PNG's signature and IHDR chunk, as far as the size. */
const png = (w: number, h: number) =>
  new Uint8Array([
    0x89,
    0x50,
    0x4e,
    0x47,
    0x0d,
    0x0a,
    0x1a,
    0x0a,
    0,
    0,
    0,
    13,
    0x49,
    0x48,
    0x44,
    0x52,
    ...be32(w),
    ...be32(h),
    8,
    6,
    0,
    0,
    0,
  ]);
/** A JPEG's start, an APP0 segment, a fill byte, a DHT table, then the frame header of the given SOF marker. */
const jpeg = (w: number, h: number, sof = 0xc0) =>
  new Uint8Array([
    0xff,
    0xd8,
    0xff,
    0xe0,
    0,
    4,
    0x4a,
    0x46,
    0xff,
    0xff,
    0xc4,
    0,
    3,
    0,
    0xff,
    sof,
    0,
    11,
    8,
    h >> 8,
    h & 255,
    w >> 8,
    w & 255,
    1,
    1,
    0x11,
    0,
  ]);
const PNG = png(4, 3);
const JPEG = jpeg(4, 3);
const SVG = new TextEncoder().encode('<svg xmlns="http://www.w3.org/2000/svg"/>');

const mm = (text: string) => {
  const m = /^([\d.]+) mm$/.exec(text);
  return m ? Number(m[1]) : null;
};

describe("canvas images", () => {
  it.each([
    [PNG, "image/png"],
    [JPEG, "image/jpeg"],
    [SVG, null],
    [new Uint8Array([0x89, 0x50]), null],
  ])("tells the picture by its signature (%#)", (bytes, mime) => {
    expect(imageMime(bytes)).toBe(mime);
  });

  it.each<[string, { name: string; bytes: Uint8Array }, { ok: boolean; mime?: string }]>([
    ["PNG bytes named .jpg", { name: "photo.jpg", bytes: PNG }, { ok: true, mime: "image/png" }],
    ["SVG named .png", { name: "drawing.png", bytes: SVG }, { ok: false }],
  ])("%s", async (_case, file, expected) => {
    const decode = vi.fn(async (blob: Blob) => ({ width: 4, height: 3, image: { type: blob.type } }));
    const upload = vi.fn(async () => "abc");
    const result = await loadPicture(file, { decode, upload });
    expect(result.ok).toBe(expected.ok);
    if (result.ok) {
      expect(result.picture).toMatchObject({
        mime: expected.mime,
        width: 4,
        height: 3,
        sha256: "abc",
        size: file.bytes.length,
      });
      expect(decode.mock.calls[0][0].type).toBe(expected.mime);
    } else {
      expect(result.message).toBe("Image failed: not a PNG or JPEG image");
      expect(decode).not.toHaveBeenCalled();
      expect(upload).not.toHaveBeenCalled();
    }
  });

  it.each<[string, Uint8Array, ImageMime, { width: number; height: number } | null]>([
    ["a PNG", png(640, 480), "image/png", { width: 640, height: 480 }],
    ["a baseline JPEG", jpeg(640, 480), "image/jpeg", { width: 640, height: 480 }],
    ["a progressive JPEG", jpeg(20000, 300, 0xc2), "image/jpeg", { width: 20000, height: 300 }],
    ["a PNG cut short", png(640, 480).slice(0, 20), "image/png", null],
    [
      "a PNG whose first chunk is not IHDR",
      png(640, 480).map((b, i) => (i === 12 ? 0 : b)),
      "image/png",
      null,
    ],
    ["a JPEG cut before its frame header", jpeg(640, 480).slice(0, 16), "image/jpeg", null],
    [
      "a JPEG whose scan starts before any frame",
      new Uint8Array([0xff, 0xd8, 0xff, 0xda, 0, 2]),
      "image/jpeg",
      null,
    ],
  ])("reads the size of %s from its header", (_case, bytes, mime, size) => {
    expect(imageSize(bytes, mime)).toEqual(size);
  });

  it.each([
    [
      "a 20,000 × 20,000 px PNG",
      png(20000, 20000),
      "the picture is 20000 × 20000 px; a canvas takes at most 8192 px a side",
    ],
    [
      "a JPEG 8,193 px wide",
      jpeg(8193, 10),
      "the picture is 8193 × 10 px; a canvas takes at most 8192 px a side",
    ],
    ["a PNG of 0 × 0 px", png(0, 0), "not a PNG or JPEG image"],
  ])("refuses %s before decoding it", async (_case, bytes, message) => {
    const decode = vi.fn(async () => ({ width: 1, height: 1, image: {} }));
    const upload = vi.fn(async () => "abc");
    expect(await loadPicture({ name: "big.png", bytes }, { decode, upload })).toEqual({
      ok: false,
      message: "Image failed: " + message,
    });
    expect(decode).not.toHaveBeenCalled();
    expect(upload).not.toHaveBeenCalled();
  });

  it("takes a picture of the largest side", async () => {
    const decode = vi.fn(async () => ({ width: 8192, height: 8192, image: {} }));
    const result = await loadPicture(
      { name: "a.png", bytes: png(8192, 8192) },
      { decode, upload: async () => "abc" },
    );
    expect(result.ok).toBe(true);
  });

  it("reports a refused upload as an image failure", async () => {
    const result = await loadPicture(
      { name: "a.png", bytes: PNG },
      {
        decode: async () => ({ width: 1, height: 1, image: {} }),
        upload: async () => {
          throw new Error("method exchange.upload_blob not found");
        },
      },
    );
    expect(result).toEqual({ ok: false, message: "Image failed: method exchange.upload_blob not found" });
  });

  const placement = (extra: Partial<Placement> = {}): Placement => ({
    anchor: [200, 150],
    position: [0, 0],
    scale: 0.1,
    rotation: 0,
    flip: false,
    ...extra,
  });

  it.each([
    ["plain", {}, [-20, 15]],
    ["flipped", { flip: true }, [20, 15]],
    ["at 90°", { rotation: 90 }, [-15, -20]],
    ["moved", { position: [5, -5] as [number, number] }, [-15, 10]],
  ])("maps pixel (0, 0) of a 400 × 300 image %s", (_case, extra, point) => {
    const p = placement(extra);
    const [x, y] = pixelToPlane(p, [0, 0]);
    expect(x).toBeCloseTo(point[0], 9);
    expect(y).toBeCloseTo(point[1], 9);
    const back = planeToPixel(p, [x, y]);
    expect(back[0]).toBeCloseTo(0, 9);
    expect(back[1]).toBeCloseTo(0, 9);
  });

  it("mirrors a flipped image about its anchor", () => {
    const plain = planeCorners(placement(), [400, 300]);
    const flipped = planeCorners(placement({ flip: true }), [400, 300]);
    flipped.forEach((corner, i) => {
      expect(corner[0]).toBeCloseTo(-plain[i][0], 9);
      expect(corner[1]).toBeCloseTo(plain[i][1], 9);
    });
  });

  it("a calibration of two pixels 200 apart set to 50 mm gives 0.25 mm per pixel", () => {
    const p = placement({ scale: 0.1 });
    const applied = applyCalibration(p, [0, 0], [200, 0], 50);
    expect(applied.calibration).toEqual({ a: [0, 0], b: [200, 0], distance: "50 mm" });
    expect(applied.position).toEqual(pixelToPlane(p, [0, 0]));
    expect(canvasScale({ scale: 0.1, calibration: applied.calibration }, mm)).toBe(0.25);
    expect(scaleLocked(applied)).toBe(true);
    expect(scaleLocked({ calibration: null })).toBe(false);
    expect(canvasScale({ scale: 0.1, calibration: { ...applied.calibration!, distance: "x" } }, mm)).toBe(
      0.1,
    );
  });

  it("fills a canvas feature's defaults", () => {
    expect(readCanvasInputs({})).toMatchObject({
      plane: { kind: "standard", plane: "XZ" },
      scale: 0.1,
      opacity: 0.5,
      rotation: "0 deg",
      flip: false,
      calibration: null,
      image: null,
    });
  });
});

describe("placed canvases", () => {
  const feature = (id: string, extra: Record<string, unknown> = {}) => ({
    id,
    name: id,
    inputs: { type: "canvas", image: { sha256: "s-" + id, filename: "a.png", size: 1 } },
    ...extra,
  });
  const doc = { features: [feature("c1"), feature("c2", { suppressed: true }), feature("c3")] } as never;
  const square = [
    [0, 0, 0],
    [1, 0, 0],
    [1, 1, 0],
    [0, 1, 0],
  ] as [number, number, number][];
  const picture = { width: 4, height: 2, image: { id: "bitmap" } };

  it("draws placements with a loaded picture, skips suppressed ones and shows the edited one as drafted", () => {
    const state = {
      images: { "s-c1": picture, "s-c2": picture },
      placements: {
        c1: { sha256: "s-c1", corners: square, opacity: 0.4, frame: null, revision: 3 },
        c2: { sha256: "s-c2", corners: square, opacity: 0.4, frame: null, revision: 3 },
        c3: { sha256: "s-c3", corners: square, opacity: 0.4, frame: null, revision: 3 },
      },
      draft: null,
    };
    expect(placedImages(state, doc).map((p) => p.id)).toEqual(["c1"]);
    const draft = {
      featureId: "c1",
      inputs: {
        ...readCanvasInputs(feature("c1").inputs),
        pixel_size: [4, 2] as [number, number],
        anchor: [2, 1] as [number, number],
      },
      frame: { origin: [0, 0, 0], x: [1, 0, 0], y: [0, 1, 0], normal: [0, 0, 1] } as CanvasFrame,
      scale: 1,
      rotation: 0,
      picks: [],
      picking: false,
    };
    const drafted = placedImages({ ...state, draft }, doc);
    expect(drafted.map((p) => [p.id, p.corners[0]])).toEqual([["c1", [-2, 1, 0]]]);
  });

  it("asks once per revision, for the picture only when not loaded, and again after a failure", async () => {
    const asked: unknown[] = [];
    let state = {
      images: { "s-c1": picture } as Record<string, typeof picture>,
      placements: { c3: { sha256: "s-c3", corners: square, opacity: 1, frame: null, revision: 5 } },
      draft: null,
      set(update: object) {
        state = { ...state, ...update };
      },
    };
    const deps = {
      request: async (_method: string, params: unknown) => {
        asked.push(params);
        if ((params as { feature_id: string }).feature_id === "c1") throw new Error("busy");
        return {};
      },
      decode: async () => picture,
      get: () => state as never,
      warn: vi.fn(),
    };
    await refreshPlacements("d1", doc, 5, deps);
    expect(asked).toEqual([{ doc_id: "d1", feature_id: "c1", image: false }]);
    expect(deps.warn).toHaveBeenCalledTimes(1);
    await refreshPlacements("d1", doc, 6, deps);
    expect(asked.slice(1)).toEqual([
      { doc_id: "d1", feature_id: "c1", image: false },
      { doc_id: "d1", feature_id: "c3", image: true },
    ]);
  });

  const table = (active: string | null, suppressed: string[], component: string | null = null) => ({
    component,
    active,
    rows: [
      { id: "r1", name: "Long", suppressed },
      { id: "r2", name: "Short", suppressed: ["c1", "c3"] },
    ],
  });
  it.each<[string, object[], string[]]>([
    ["no configurations", [], ["c1", "c3"]],
    ["the active row suppressing c3", [table("r1", ["c3"])], ["c1"]],
    ["no active row", [table(null, ["c3"])], ["c1", "c3"]],
    ["another component's active row naming c1", [table("r2", [], "comp-1")], ["c1", "c3"]],
  ])("with %s, asks for and draws %j", async (_case, configurations, shown) => {
    const configured = { ...(doc as object), configurations } as never;
    expect(shownCanvases(configured).map((f) => f.id)).toEqual(shown);
    const asked: string[] = [];
    const state = { images: {}, placements: {}, draft: null, set: () => {} };
    await refreshPlacements("d1", configured, 1, {
      request: async (_method, params) => void asked.push((params as { feature_id: string }).feature_id),
      decode: async () => picture,
      get: () => state as never,
      warn: () => {},
    });
    expect(asked).toEqual(shown);
    const placements = Object.fromEntries(
      ["c1", "c3"].map((id) => [
        id,
        { sha256: "s-" + id, corners: square, opacity: 1, frame: null, revision: 1 },
      ]),
    );
    const images = { "s-c1": picture, "s-c3": picture };
    expect(placedImages({ images, placements, draft: null }, configured).map((p) => p.id)).toEqual(shown);
  });
});
