import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RpcError } from "../backend";
import type { CameraInfo } from "./controller";
import type { BodyInfo } from "../selection";
import {
  CAMERA_POLL_MS,
  SYNC_DELAY_MS,
  SelectionSync,
  cameraKey,
  reportedSelection,
  selectionItems,
} from "./selectionSync";

const CAMERA: CameraInfo = {
  projection: "perspective",
  position: [0, 0, 100],
  target: [1.234, 0, 0],
  direction: [0, 0, 1],
  up: [0, 1, 0],
  distance: 100.04,
  fov: 45,
};

function setup() {
  const state = { items: [] as unknown[], camera: { ...CAMERA } };
  const request = vi.fn(async (_method: string, _params?: unknown): Promise<unknown> => null);
  const sync = new SelectionSync(
    { request },
    {
      connected: () => true,
      docId: () => "d1",
      workspace: () => "Part",
      items: () => state.items,
      revision: () => 3,
      camera: () => state.camera,
    },
  );
  return { state, request, sync };
}

describe("selection sync", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("rounds the camera into its key", () => {
    expect(cameraKey(CAMERA)).toBe("perspective|0.00,0.00,1.00|0.00,1.00,0.00|1.2,0.0,0.0|100.0");
    expect(cameraKey({ ...CAMERA, distance: 100.01, direction: [0, 0.001, 1] })).toBe(cameraKey(CAMERA));
  });

  it("debounces triggers, sends once and skips what was already sent", async () => {
    const { state, request, sync } = setup();
    state.items = [{ kind: "feature", feature_id: "f1", source: "browser" }];
    sync.trigger();
    await vi.advanceTimersByTimeAsync(SYNC_DELAY_MS - 10);
    sync.trigger();
    await vi.advanceTimersByTimeAsync(SYNC_DELAY_MS - 10);
    expect(request).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(20);
    expect(request).toHaveBeenCalledExactlyOnceWith("selection.set", {
      doc_id: "d1",
      items: state.items,
      workspace: "Part",
      revision: 3,
      camera: CAMERA,
    });
    sync.trigger();
    await vi.advanceTimersByTimeAsync(SYNC_DELAY_MS);
    expect(request).toHaveBeenCalledOnce();
    sync.reconnected();
    await vi.advanceTimersByTimeAsync(SYNC_DELAY_MS);
    expect(request).toHaveBeenCalledTimes(2);
    sync.stop();
  });

  it("sends the camera once, after it has rested for a poll", async () => {
    const { state, request, sync } = setup();
    await sync.flush();
    expect(request).toHaveBeenCalledOnce();
    for (let i = 0; i < 3; i++) {
      state.camera = { ...state.camera, direction: [0, i + 1, 0] };
      await vi.advanceTimersByTimeAsync(CAMERA_POLL_MS);
    }
    expect(request).toHaveBeenCalledOnce();
    await vi.advanceTimersByTimeAsync(CAMERA_POLL_MS + SYNC_DELAY_MS);
    expect(request).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(5 * CAMERA_POLL_MS);
    expect(request).toHaveBeenCalledTimes(2);
    sync.stop();
  });

  it("stops for good on method not found and resends after any other failure", async () => {
    const { state, request, sync } = setup();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    request.mockRejectedValueOnce(new Error("down"));
    await sync.flush();
    expect(error).toHaveBeenCalledWith("selection.set failed", expect.any(Error));
    await sync.flush();
    expect(request).toHaveBeenCalledTimes(2);
    request.mockRejectedValueOnce(new RpcError({ code: -32601, message: "no" }));
    state.items = [1];
    await sync.flush();
    state.items = [2];
    await sync.flush();
    sync.trigger();
    await vi.advanceTimersByTimeAsync(5 * CAMERA_POLL_MS);
    expect(request).toHaveBeenCalledTimes(3);
    error.mockRestore();
  });

  it("sends picks as references, each key once, then the sketch's, the browser's feature and each input's picks", () => {
    const metas: Record<string, BodyInfo & { occurrence_id?: string }> = {
      box: { id: "box", feature_id: "Extrude1" },
      part: { id: "part", feature_id: "Extrude2", occurrence_id: "occ1" },
      plane: { id: "Plane1/plane", feature_id: "Plane1", kind: "construction", construction: "plane" },
    };
    const items = selectionItems({
      selection: [
        { bodyId: "box", kind: "face", name: "Extrude1/top" },
        { bodyId: "box", kind: "face", name: "top" },
        { bodyId: "part", kind: "edge", name: "e1" },
        { bodyId: "plane", kind: "face", name: "Plane1/plane" },
        { bodyId: "gone", kind: "face", name: "f" },
      ],
      meta: (id) => metas[id],
      workspace: "Assembly",
      sketch: reportedSelection("Sketch1", ["p1"], [{ id: "d1", kind: "dimension" }]),
      selectedFeatureId: "Plane1",
      inputs: [{ id: "edges", refs: [{ bodyId: "part", kind: "edge", name: "e2" }] }],
    });
    expect(items).toEqual([
      { kind: "face", feature_id: "Extrude1", role: "top", body_id: "box", source: "viewport" },
      {
        kind: "edge",
        feature_id: "Extrude2",
        role: "e1",
        body_id: "part",
        occurrence: "occ1",
        source: "viewport",
      },
      { kind: "occurrence", id: "occ1", source: "viewport" },
      { kind: "feature", feature_id: "Plane1", source: "viewport" },
      { kind: "sketch_entity", feature_id: "Sketch1", role: "entity:p1", source: "sketch" },
      { kind: "sketch_dimension", sketch_id: "Sketch1", item_id: "d1", source: "sketch" },
      {
        kind: "edge",
        feature_id: "Extrude2",
        role: "e2",
        body_id: "part",
        occurrence: "occ1",
        source: "tool:edges",
      },
    ]);
  });
});
