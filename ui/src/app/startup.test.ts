import { describe, expect, it } from "vitest";
import { checkHealth, fetchDemoMesh } from "./health";
import { demoBodies, demoQovr } from "../mesh/demoBodies";
import { sidewaysDelta } from "../frame/RibbonStrip";
import { dialogIdentity } from "../frame/MainColumn";

const answer = (status: number, body: unknown) =>
  (async () => new Response(JSON.stringify(body), { status })) as unknown as typeof fetch;

describe("health check", () => {
  it.each([
    [answer(200, { ok: true, version: "1.4" }), { status: "ok", version: "1.4" }],
    [answer(200, { ok: false }), { status: "error", message: "backend not ok" }],
    [answer(503, {}), { status: "error", message: "/health: HTTP 503" }],
    [
      (async () => {
        throw new TypeError("Failed to fetch");
      }) as unknown as typeof fetch,
      { status: "error", message: "Failed to fetch" },
    ],
  ])("%#", async (fetcher, expected) => {
    expect(await checkHealth("http://127.0.0.1:1", fetcher)).toEqual(expected);
  });
});

describe("the demonstration mesh", () => {
  const serving = (status: number, bytes: Uint8Array<ArrayBuffer>) =>
    (async () => new Response(bytes, { status })) as unknown as typeof fetch;

  it("decodes the bodies the backend serves", async () => {
    const mesh = await fetchDemoMesh("http://127.0.0.1:1", serving(200, demoQovr()));
    expect(mesh.bodies.map((b) => b.meta.id)).toEqual(demoBodies().map((b) => b.meta.id));
  });

  it("fails with the path and the status", async () => {
    await expect(fetchDemoMesh("http://127.0.0.1:1", serving(404, new Uint8Array()))).rejects.toThrow(
      "/demo/mesh: HTTP 404",
    );
  });
});

describe("the ribbon strip's wheel", () => {
  it.each([
    [{ deltaX: 0, deltaY: 3, deltaMode: 1 }, true, 48],
    [{ deltaX: 0, deltaY: 40, deltaMode: 0 }, true, 40],
    [{ deltaX: 0, deltaY: 40, deltaMode: 0 }, false, null],
    [{ deltaX: 30, deltaY: 10, deltaMode: 0 }, true, null],
    [{ deltaX: 0, deltaY: 0, deltaMode: 0 }, true, null],
  ])("%o overflowing %s → %s", (event, overflows, expected) => {
    expect(sidewaysDelta(event, overflows)).toBe(expected);
  });
});

describe("dialog identity", () => {
  it("a new feature or a new edit target starts a fresh dialog", () => {
    expect(dialogIdentity({ kind: "feature", mode: "create", featureType: "extrude" })).toBe("c:extrude");
    expect(dialogIdentity({ kind: "feature", mode: "edit", featureId: "f1" })).toBe("e:f1");
    expect(dialogIdentity({ kind: "params" })).toBe("params");
    expect(dialogIdentity(null)).toBeNull();
  });
});
