import { describe, expect, it } from "vitest";
import { RpcError, RPC_CODES } from "../backend";
import { STANDARD_FRAMES, type PlaneFrame } from "./frames";
import { PlaneCache } from "./planeCache";

const key = { docId: "d1", branch: "", sketchId: "sk1" };
const settle = () => new Promise((r) => setTimeout(r, 0));

describe("plane cache", () => {
  it("fetches once per revision, keeps the last frame on null or failure, and redraws on a change", async () => {
    const answers: (PlaneFrame | null | Error)[] = [
      STANDARD_FRAMES.XZ,
      null,
      new Error("time-out"),
      STANDARD_FRAMES.YZ,
    ];
    let calls = 0;
    let changes = 0;
    const cache = new PlaneCache(
      async () => {
        const a = answers[calls++];
        if (a instanceof Error) throw a;
        return a;
      },
      () => changes++,
    );
    expect(cache.get(key, 1)).toBeUndefined();
    expect(cache.get(key, 1)).toBeUndefined();
    await settle();
    expect(calls).toBe(1);
    expect(cache.get(key, 1)).toEqual(STANDARD_FRAMES.XZ);
    expect(changes).toBe(1);
    cache.get(key, 2);
    await settle();
    expect(cache.get(key, 2)).toEqual(STANDARD_FRAMES.XZ);
    cache.get(key, 3);
    await settle();
    expect(cache.get(key, 3)).toEqual(STANDARD_FRAMES.XZ);
    cache.get(key, 4);
    await settle();
    expect(cache.get(key, 4)).toEqual(STANDARD_FRAMES.YZ);
    expect([calls, changes]).toEqual([4, 2]);
  });

  it("stops asking once the backend has no such method", async () => {
    let calls = 0;
    const cache = new PlaneCache(
      async () => {
        calls++;
        throw new RpcError({ code: RPC_CODES.methodNotFound, message: "Method not found" });
      },
      () => {},
    );
    for (let revision = 1; revision < 5; revision++) {
      cache.get(key, revision);
      await settle();
    }
    expect(calls).toBe(1);
  });
});
