import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../desktop/testing";
import { mainState, resetMainStore } from "../store";
import { startDesktopEarly } from "./desktopStartup";

let shell: FakeShell;
let stop: () => void;

beforeEach(() => {
  resetMainStore();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  shell = installFakeShell({ selftest_config: null });
});

afterEach(() => {
  stop?.();
  shell.remove();
  vi.restoreAllMocks();
});

describe("desktop start-up", () => {
  it("asks for all three shell events before anything is awaited", () => {
    stop = startDesktopEarly();
    const listened = shell.calls
      .filter((c) => c.cmd === "plugin:event|listen")
      .map((c) => (c.args as { event: string }).event);
    expect(listened.sort()).toEqual(["backend-status", "close-requested", "open-files"]);
  });

  it("shows a backend restart as the toast its status event maps to", async () => {
    mainState().setBackendUrl("http://127.0.0.1:8000");
    stop = startDesktopEarly();
    await vi.waitFor(() => expect(shell.argsOf("plugin:event|listen")).toHaveLength(3));
    await Promise.resolve();
    shell.emit("backend-status", { state: "restarting", port: 8000, restarts: 1, message: "exit status 1" });
    expect(mainState().toasts.map((t) => t.text)).toEqual([
      "The backend stopped unexpectedly (exit status 1). Restarting it…",
    ]);
  });
});
