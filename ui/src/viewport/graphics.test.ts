import { describe, expect, it } from "vitest";
import { memoryStorage } from "../base/testing";
import {
  GRAPHICS_KEY,
  GRAPHICS_PRESETS,
  createGraphicsStore,
  isSoftwareRendererName,
  matchPreset,
  parseGraphics,
} from "./graphicsSettings";

const memory = (initial?: string) => memoryStorage(initial === undefined ? {} : { [GRAPHICS_KEY]: initial });

describe("graphics settings", () => {
  it.each([
    [null, null],
    ["not json", null],
    ["[1]", null],
    ["{}", GRAPHICS_PRESETS.quality],
    [
      JSON.stringify({ aaFrames: 100, toneMapping: "filmic", ao: "yes", exposure: 0.1, envSize: 100 }),
      { ...GRAPHICS_PRESETS.quality, aaFrames: 64, toneMapping: "neutral", exposure: 0.5 },
    ],
    [
      JSON.stringify({ aaFrames: 9.6, maxPixelRatio: 9, tessellation: "fine" }),
      {
        ...GRAPHICS_PRESETS.quality,
        aaFrames: 10,
        maxPixelRatio: 4,
        tessellation: "fine",
      },
    ],
  ])("reads %s field by field", (text, expected) => {
    expect(parseGraphics(text)).toEqual(expected);
  });

  it("matches presets chosen by hand and calls anything else custom", () => {
    expect(matchPreset({ ...GRAPHICS_PRESETS.performance })).toBe("performance");
    expect(matchPreset({ ...GRAPHICS_PRESETS.quality, aaFrames: 25 })).toBe("custom");
  });

  it.each([
    ["Google SwiftShader", true],
    ["llvmpipe (LLVM 15.0.6, 256 bits)", true],
    ["Microsoft Basic Render Driver", true],
    ["ANGLE (NVIDIA GeForce RTX)", false],
  ])("%s is a software renderer: %s", (name, software) => {
    expect(isSoftwareRendererName(name)).toBe(software);
  });

  it("starts from the machine preset, and a software renderer changes only the preset once saved", () => {
    const storage = memory();
    const store = createGraphicsStore(storage, () => true);
    expect(store.getState()).toMatchObject({ saved: false, machinePreset: "performance" });
    expect(store.getState().settings).toEqual(GRAPHICS_PRESETS.performance);
    store.getState().setMachine(false);
    expect(store.getState().settings).toEqual(GRAPHICS_PRESETS.quality);
    store.getState().set({ ao: false });
    expect(JSON.parse(storage.map.get(GRAPHICS_KEY)!).ao).toBe(false);
    store.getState().setMachine(true);
    expect(store.getState()).toMatchObject({ saved: true, machinePreset: "performance" });
    expect(store.getState().settings.ao).toBe(false);
    expect(store.getState().settings.envSize).toBe(256);
    store.getState().reset();
    expect(storage.map.has(GRAPHICS_KEY)).toBe(false);
    expect(store.getState()).toMatchObject({ saved: false, settings: GRAPHICS_PRESETS.performance });
  });

  it("reads stored settings as saved with the quality machine preset, and survives a throwing storage", () => {
    const stored = createGraphicsStore(memory(JSON.stringify({ ao: false })), () => true);
    expect(stored.getState()).toMatchObject({ saved: true, machinePreset: "quality" });
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
      removeItem: () => {
        throw new Error("denied");
      },
    };
    const store = createGraphicsStore(broken, () => false);
    store.getState().applyPreset("performance");
    expect(store.getState().settings).toEqual(GRAPHICS_PRESETS.performance);
  });
});

describe("tessellation request", () => {
  it("stops asking a connection that lacks or refuses the method, and logs other failures", async () => {
    const { TessellationRequester } = await import("./tessellation");
    const { RpcError, RPC_CODES } = await import("../backend/errors");
    const logged: string[] = [];
    const requester = new TessellationRequester((m) => logged.push(m));
    const calls: unknown[] = [];
    const failing = (code: number) => ({
      request: async (method: string, params: unknown) => {
        calls.push([method, params]);
        throw new RpcError({ code, message: "no" });
      },
    });
    const missing = failing(-32601);
    await requester.send(missing, "fine");
    await requester.send(missing, "coarse");
    const denied = failing(-32003);
    await requester.send(denied, "fine");
    await requester.send(denied, "fine");
    const broken = failing(-32603);
    await requester.send(broken, "fine");
    await requester.send(broken, "fine");
    // A connection lost under the request is no failure: the reconnect asks again.
    const cut = failing(RPC_CODES.disconnected);
    await requester.send(cut, "fine");
    await requester.send(cut, "fine");
    expect(calls).toEqual(Array(6).fill(["viewport.tessellation", { quality: "fine" }]));
    expect(logged).toEqual(["viewport.tessellation failed", "viewport.tessellation failed"]);
  });
});

describe("tessellation sync with the backend", () => {
  it("asks after the greeting, after each reconnect and on a change while open, until refused", async () => {
    const { syncTessellation } = await import("./tessellation");
    const { RpcError } = await import("../backend/errors");
    const graphics = createGraphicsStore(memory(), () => false);
    const sent: unknown[] = [];
    let reconnect = () => {};
    let refuse = false;
    const client = {
      status: "open",
      request: async (_method: string, params: unknown) => {
        sent.push(params);
        if (refuse) throw new RpcError({ code: -32601, message: "no" });
      },
      onReconnect: (listener: () => void) => {
        reconnect = listener;
        return () => (reconnect = () => {});
      },
    };
    const stop = syncTessellation(client, graphics);
    graphics.getState().set({ tessellation: "fine" });
    graphics.getState().set({ aaFrames: 8 });
    client.status = "reconnecting";
    graphics.getState().set({ tessellation: "coarse" });
    client.status = "open";
    reconnect();
    refuse = true;
    graphics.getState().set({ tessellation: "fine" });
    // The refusal arrives with the answer.
    await new Promise((resolve) => setTimeout(resolve, 0));
    graphics.getState().set({ tessellation: "standard" });
    reconnect();
    stop();
    graphics.getState().set({ tessellation: "fine" });
    expect(sent).toEqual([
      { quality: "standard" },
      { quality: "fine" },
      { quality: "coarse" },
      { quality: "fine" },
    ]);
  });
});
