import { afterEach, describe, expect, it, vi } from "vitest";
import {
  backendStatusAction,
  invokeCommand,
  listenShellEvent,
  portOfUrl,
  reportToShell,
  resolveBackendUrl,
  type StatusEvent,
} from "./bridge";
import { NO_SHELL } from "./ipc";
import { installFakeShell, type FakeShell } from "./testing";

let shell: FakeShell | null = null;

afterEach(() => {
  shell?.remove();
  shell = null;
  vi.restoreAllMocks();
});

describe("commands and events", () => {
  it("calls nothing outside the shell", async () => {
    await expect(invokeCommand("opened_files")).rejects.toThrow(NO_SHELL);
    expect(await reportToShell("set_unsaved", { unsaved: true })).toBe(false);
  });

  it("passes arguments and answers through, and rejects with the shell's text", async () => {
    shell = installFakeShell({ last_files: { paths: ["/a.talvo"] }, remember_file: new Error("/x: denied") });
    expect(await invokeCommand("last_files")).toEqual({ paths: ["/a.talvo"] });
    await expect(invokeCommand("remember_file", { path: "/x" })).rejects.toBe("/x: denied");
    expect(shell.calls[1]).toMatchObject({ cmd: "remember_file", args: { path: "/x" } });
  });

  it("a state report that fails is a console warning naming the command", async () => {
    shell = installFakeShell({ set_open_files: new Error("disk full") });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(await reportToShell("set_open_files", { paths: [] })).toBe(false);
    expect(warn).toHaveBeenCalledWith("set_open_files", "disk full");
  });

  it("hands the listener only the event's payload, until it unlistens", async () => {
    shell = installFakeShell();
    const seen: unknown[] = [];
    const unlisten = await listenShellEvent<string[]>("open-files", (paths) => seen.push(paths));
    shell.emit("open-files", ["/a.talvo"]);
    shell.emit("close-requested", null);
    await unlisten();
    shell.emit("open-files", ["/b.talvo"]);
    expect(seen).toEqual([["/a.talvo"]]);
  });
});

describe("backend address", () => {
  it.each([
    [undefined, "http://127.0.0.1:8765"],
    ["  ", "http://127.0.0.1:8765"],
    ["  http://host:9000/  ", "http://host:9000"],
    ["http://host:9000///", "http://host:9000"],
  ])("in a browser the setting %j gives %s", async (setting, url) => {
    expect(await resolveBackendUrl(setting)).toBe(url);
  });

  it("in the shell asks backend_port and ignores the build setting", async () => {
    shell = installFakeShell({ backend_port: 41234 });
    expect(await resolveBackendUrl("http://elsewhere:1")).toBe("http://127.0.0.1:41234");
  });

  it.each([
    ["http://127.0.0.1:8765", 8765],
    ["http://host", null],
    [null, null],
  ])("the port of %j is %j", (url, port) => {
    expect(portOfUrl(url)).toBe(port);
  });
});

const status = (state: StatusEvent["state"], extra: Partial<StatusEvent> = {}): StatusEvent => ({
  state,
  port: 8000,
  restarts: 0,
  message: null,
  ...extra,
});

describe("backend status", () => {
  it.each<[string, StatusEvent, string | null, ReturnType<typeof backendStatusAction>]>([
    [
      "restarting with a reason",
      status("restarting", { message: "exit code 1", restarts: 1 }),
      "http://127.0.0.1:8000",
      {
        kind: "toast",
        toast: "error",
        text: "The backend stopped unexpectedly (exit code 1). Restarting it…",
      },
    ],
    [
      "restarting without one",
      status("restarting"),
      null,
      { kind: "toast", toast: "error", text: "The backend stopped unexpectedly. Restarting it…" },
    ],
    ["first ready", status("ready"), "http://127.0.0.1:9999", { kind: "none" }],
    [
      "ready again on the same port",
      status("ready", { restarts: 1 }),
      "http://127.0.0.1:8000",
      { kind: "toast", toast: "info", text: "The backend was restarted and the document reloaded." },
    ],
    [
      "ready again on another port",
      status("ready", { restarts: 1 }),
      "http://127.0.0.1:8001",
      { kind: "reload" },
    ],
    [
      "ready again with no port of our own",
      status("ready", { restarts: 2 }),
      null,
      { kind: "toast", toast: "info", text: "The backend was restarted and the document reloaded." },
    ],
    [
      "failed with a text",
      status("failed", { port: null, message: "gave up after 5 restarts" }),
      null,
      {
        kind: "toast",
        toast: "error",
        text: "The backend could not be restarted: gave up after 5 restarts. Please restart Talvo.",
      },
    ],
    [
      "failed without one",
      status("failed", { port: null }),
      null,
      {
        kind: "toast",
        toast: "error",
        text: "The backend could not be restarted: unknown error. Please restart Talvo.",
      },
    ],
    ["starting", status("starting"), null, { kind: "none" }],
    ["stopped", status("stopped", { port: null }), null, { kind: "none" }],
  ])("%s", (_name, event, url, action) => {
    expect(backendStatusAction(event, url)).toEqual(action);
  });
});
