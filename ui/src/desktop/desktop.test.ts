import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { open, save } from "./dialog";
import { listen } from "./event";
import { readFile, writeFile } from "./fs";
import { invoke, isDesktop, NO_SHELL, type InvokeArgs, type InvokeOptions } from "./ipc";
import { close } from "./resources";

interface Call {
  cmd: string;
  args: InvokeArgs | undefined;
  options: InvokeOptions | null | undefined;
}

// A stand-in for the shell's internal IPC object: records calls, answers from a table.
function fakeShell(answers: Record<string, unknown> = {}) {
  const calls: Call[] = [];
  const callbacks = new Map<number, (d: unknown) => void>();
  let next = 1;
  const ipc = {
    invoke(cmd: string, args?: InvokeArgs, options?: InvokeOptions | null) {
      calls.push({ cmd, args, options });
      const answer = answers[cmd];
      return answer instanceof Error ? Promise.reject(answer.message) : Promise.resolve(answer ?? null);
    },
    transformCallback(fn: (d: unknown) => void) {
      callbacks.set(next, fn);
      return next++;
    },
    unregisterCallback(id: number) {
      callbacks.delete(id);
    },
  };
  Object.assign(globalThis, { __TALVO_IPC__: ipc, __TALVO_DESKTOP__: true });
  return { calls, callbacks };
}

afterEach(() => {
  const g = globalThis as Record<string, unknown>;
  delete g.__TALVO_IPC__;
  delete g.__TALVO_DESKTOP__;
});

describe("outside the shell", () => {
  it("reports no shell and calls nothing", async () => {
    expect(isDesktop()).toBe(false);
    await expect(invoke("update_check")).rejects.toThrow(NO_SHELL);
  });
});

describe("inside the shell", () => {
  let shell: ReturnType<typeof fakeShell>;
  beforeEach(() => {
    shell = fakeShell({
      "plugin:event|listen": 7,
      "plugin:fs|read_file": new Uint8Array([1, 2]).buffer,
      bad: new Error("no"),
    });
  });

  it("passes the shell's error text through", async () => {
    expect(isDesktop()).toBe(true);
    await expect(invoke("bad")).rejects.toBe("no");
  });

  it("listens with a persistent callback and unlistens by event id", async () => {
    const seen: unknown[] = [];
    const unlisten = await listen<{ n: number }>("open-files", (e) => seen.push(e.payload));
    const [handler] = [...shell.callbacks.keys()];
    expect(shell.calls[0]).toEqual({
      cmd: "plugin:event|listen",
      args: { event: "open-files", target: { kind: "Any" }, handler },
      options: null,
    });
    shell.callbacks.get(handler)!({ event: "open-files", id: 7, payload: { n: 1 } });
    expect(seen).toEqual([{ n: 1 }]);
    await unlisten();
    expect(shell.callbacks.size).toBe(0);
    expect(shell.calls[1]).toMatchObject({
      cmd: "plugin:event|unlisten",
      args: { event: "open-files", eventId: 7 },
    });
  });

  it("sends files as a raw body with the encoded path header and reads bytes back", async () => {
    const data = new Uint8Array([9, 8]);
    await writeFile("/home/u/a b.step", data);
    expect(shell.calls[0]).toEqual({
      cmd: "plugin:fs|write_file",
      args: data,
      options: { headers: { path: "%2Fhome%2Fu%2Fa%20b.step" } },
    });
    expect(Array.from(await readFile("/home/u/x"))).toEqual([1, 2]);
    expect(shell.calls[1].args).toEqual({ path: "/home/u/x" });
  });

  it("wraps dialog options and resource ids", async () => {
    await open({ filters: [{ name: "Talvo", extensions: ["talvo"] }] });
    await save({ defaultPath: "/home/u/a.talvo" });
    await close(3);
    expect(shell.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["plugin:dialog|open", { options: { filters: [{ name: "Talvo", extensions: ["talvo"] }] } }],
      ["plugin:dialog|save", { options: { defaultPath: "/home/u/a.talvo" } }],
      ["plugin:resources|close", { rid: 3 }],
    ]);
  });
});
