import { afterEach, describe, expect, it } from "vitest";
import { type DemoEntry, loadShellMenus, type ReopenEntry, type ShellMenuDeps } from "./shellMenus";
import { installFakeShell, type FakeShell } from "./testing";

let shell: FakeShell | null = null;
afterEach(() => {
  shell?.remove();
  shell = null;
});

function deps() {
  const seen = {
    demos: [] as DemoEntry[],
    reopen: undefined as ReopenEntry | null | undefined,
    opened: [] as string[],
    toasts: [] as string[],
  };
  const d: ShellMenuDeps = {
    openDemo: (path) => seen.opened.push(path),
    setDemos: (demos) => (seen.demos = demos),
    setReopen: (entry) => (seen.reopen = entry),
    toast: (_kind, text) => seen.toasts.push(text),
  };
  return { d, seen };
}

describe("shell menu entries", () => {
  it("lists demo documents without their document extension and opens them by path", async () => {
    shell = installFakeShell({
      demo_documents: ["/opt/demos/a.kelda", "/opt/demos/b.talvo", "/opt/demos/c.TALVO"],
      reopen_last: null,
    });
    const { d, seen } = deps();
    await loadShellMenus(d);
    expect(seen.demos.map((e) => e.label)).toEqual(["a", "b", "c.TALVO"]);
    seen.demos[1].run();
    expect(seen.opened).toEqual(["/opt/demos/b.talvo"]);
    expect(seen.reopen).toBeNull();
  });

  it("the Startup check changes at once and shows the old state again when the shell refuses", async () => {
    shell = installFakeShell({ demo_documents: [], reopen_last: true });
    const { d, seen } = deps();
    await loadShellMenus(d);
    expect(seen.reopen?.on).toBe(true);
    seen.reopen!.toggle(false);
    expect(seen.reopen?.on).toBe(false);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(shell.argsOf("set_reopen_last")).toEqual([{ on: false }]);

    shell.answers.set("set_reopen_last", new Error("last-file.json: Permission denied"));
    seen.reopen!.toggle(true);
    expect(seen.reopen?.on).toBe(true);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(seen.reopen?.on).toBe(false);
    expect(seen.toasts).toEqual(["Cannot change the startup setting: last-file.json: Permission denied"]);
  });

  it("offers nothing in a browser", async () => {
    const { d, seen } = deps();
    await loadShellMenus(d);
    expect(seen.demos).toEqual([]);
    expect(seen.reopen).toBeUndefined();
  });
});
