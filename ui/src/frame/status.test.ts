import { describe, expect, it } from "vitest";
import {
  connectionIndicator,
  healthIndicator,
  recomputeIndicator,
  revisionText,
  triangleCount,
  trianglesText,
} from "./status";

describe("status bar texts", () => {
  it.each([
    ["idle", false, "Not connected", "offline"],
    ["connecting", false, "Connecting…", "idle"],
    ["open", false, "Connected", "online"],
    ["open", true, "Connected (mock)", "online"],
    ["reconnecting", false, "Reconnecting…", "idle"],
    ["closed", false, "Disconnected", "offline"],
  ] as const)("connection %s (mock %s)", (status, mock, text, tone) => {
    expect(connectionIndicator(status, mock)).toEqual({ text, tone });
  });

  it("revision", () => {
    expect(revisionText(-1)).toBe("Rev –");
    expect(revisionText(null)).toBe("Rev –");
    expect(revisionText(0)).toBe("Rev 0");
    expect(revisionText(12)).toBe("Rev 12");
  });

  const base = { state: "idle", done: [] as string[], timings: {}, errorCount: 0 };
  it.each([
    [base, "Recompute: idle"],
    [{ ...base, state: "pending" }, "Recompute: pending"],
    [{ ...base, state: "running", done: ["a", "b"] }, "Recompute: running (2 done)"],
    [{ ...base, state: "done", errorCount: 1 }, "Recompute: 1 error"],
    [{ ...base, state: "done", errorCount: 3 }, "Recompute: 3 errors"],
    [{ ...base, state: "done" }, "Recompute: done"],
    [{ ...base, state: "done", timings: { a: 1.4, b: 2.4 } }, "Recompute: done in 4 ms"],
  ])("recompute %o", (recompute, text) => {
    expect(recomputeIndicator(recompute).text).toBe(text);
  });

  it("tones follow the state", () => {
    expect(recomputeIndicator({ ...base, state: "done" }).tone).toBe("online");
    expect(recomputeIndicator({ ...base, state: "done", errorCount: 2 }).tone).toBe("busy");
    expect(recomputeIndicator({ ...base, state: "running" }).tone).toBe("idle");
  });

  it("health", () => {
    expect(healthIndicator({ status: "ok", version: "1.2" })).toEqual({
      text: "Backend OK (v1.2)",
      tone: "online",
    });
    expect(healthIndicator({ status: "error", message: "backend not ok" }).text).toBe(
      "Backend error: backend not ok",
    );
    expect(healthIndicator({ status: "pending" }).text).toBe("Backend: connecting…");
  });

  it("triangles in en-US digits", () => {
    expect(trianglesText(1234567)).toBe("1,234,567 triangles");
    expect(triangleCount([{ indices: new Uint32Array(9) }, { indices: [0, 1, 2] }, {}])).toBe(4);
    expect(triangleCount(null)).toBe(0);
  });
});
