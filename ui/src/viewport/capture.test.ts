import { describe, expect, it, vi } from "vitest";
import { RPC_CODES, RpcError } from "../backend";
import type { Vec3 } from "../base/vec3";
import { NOT_OPEN_HERE, ViewportRegistration, base64, capturedNoticeText } from "./capture";

function setup(docId: string | null = "d1") {
  const listeners = new Map<string, (params: unknown) => void>();
  const request = vi.fn(async (_m: string, _p?: unknown, _t?: number): Promise<unknown> => ({ ok: true }));
  const client = { request, on: (m: string, l: (p: unknown) => void) => (listeners.set(m, l), () => {}) };
  const viewport = {
    screenshot: vi.fn(async () => new Blob([new Uint8Array([1, 2, 3])])),
    getCameraState: () => ({ projection: "perspective" }) as never,
    hiddenBodies: () => ["h"],
    getSectionPlane: () => ({ origin: [0, 0, 5] as Vec3, normal: [0, 0, 1] as Vec3 }),
  };
  const notice = vi.fn();
  const registration = new ViewportRegistration(client, {
    docId: () => docId,
    viewport: () => viewport,
    revision: () => 7,
    notice,
    flushSelection: async () => {},
    openHere: (id: string) => id === "d1" || id === "d2",
  });
  const answered = () =>
    new Promise<unknown>((resolve) =>
      request.mockImplementation(async (m, p) => (m === "viewport.capture_result" && resolve(p), null)),
    );
  return { listeners, request, viewport, notice, registration, answered };
}

describe("viewport capture", () => {
  it("refuses a document that is not open in this window and takes no picture", async () => {
    const t = setup();
    const answer = t.answered();
    t.listeners.get("viewport.capture")!({ request_id: "r1", doc_id: "other" });
    expect(await answer).toEqual({ request_id: "r1", error: NOT_OPEN_HERE });
    expect(t.viewport.screenshot).not.toHaveBeenCalled();
  });

  it("answers the current document with the picture and the view", async () => {
    const t = setup();
    const answer = t.answered();
    t.listeners.get("viewport.capture")!({ request_id: "r2", doc_id: "d1" });
    expect(await answer).toEqual({
      request_id: "r2",
      data: "AQID",
      camera: { projection: "perspective" },
      hidden: ["h"],
      section: { origin: [0, 0, 5], normal: [0, 0, 1] },
      branch: "main",
      revision: 7,
    });
  });

  it("tells the user each time someone looked at a document open in this window", () => {
    const t = setup();
    const captured = t.listeners.get("viewport.captured")!;
    captured({ doc_id: "d1", by: { kind: "agent", id: "7" }, source: "client" });
    captured({ doc_id: "d1", by: { kind: "agent", id: "7" }, source: "client" });
    captured({ doc_id: "d1", by: { kind: "user", id: "<b>x</b>" }, source: "render" });
    captured({ doc_id: "d2", by: { kind: "agent", id: "8" }, source: "render" });
    captured({ doc_id: "d3", by: { kind: "agent", id: "7" }, source: "client" });
    expect(t.notice.mock.calls.map((c) => c[0])).toEqual([
      "Agent 7 took a screenshot of your viewport",
      "Agent 7 took a screenshot of your viewport",
      "user:<b>x</b> rendered your view",
      "Agent 8 rendered your view",
    ]);
    expect(capturedNoticeText({})).toBe(": rendered your view");
  });

  it("encodes large pictures in chunks", () => {
    const bytes = new Uint8Array(100_000).map((_, i) => i & 0xff);
    expect(base64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
  });

  it("attaches each document once and sends context captures with a picture unless declined", async () => {
    const t = setup();
    await t.registration.attach();
    await t.registration.attach();
    expect(t.request.mock.calls.filter((c) => c[0] === "viewport.attach")).toHaveLength(1);
    await t.registration.contextCapture({ question: "q", screenshot: false });
    expect(t.request).toHaveBeenLastCalledWith(
      "context.capture",
      { doc_id: "d1", camera: { projection: "perspective" }, question: "q" },
      120_000,
    );
    await expect(setup(null).registration.contextCapture({})).rejects.toThrow("no document open");
  });

  it("says nothing of an attach cut off by a lost connection, and attaches again after the reconnect", async () => {
    const t = setup();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    t.request.mockRejectedValueOnce(
      new RpcError({ code: RPC_CODES.disconnected, message: "connection lost" }),
    );
    await t.registration.attach();
    expect(error).not.toHaveBeenCalled();
    await t.registration.reconnected();
    expect(t.request.mock.calls.filter((c) => c[0] === "viewport.attach")).toHaveLength(2);
    t.request.mockRejectedValueOnce(new Error("down"));
    await t.registration.reconnected();
    expect(error).toHaveBeenCalledWith("viewport.attach failed", expect.any(Error));
    error.mockRestore();
  });
});
