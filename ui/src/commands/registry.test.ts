import { describe, expect, it, vi } from "vitest";
import { implement, isEnabled, provided, registerCommands, runCommand } from "./registry";

describe("commands provided by a later part of the page", () => {
  it("stay disabled until implemented, then run the implementation", async () => {
    let open = true;
    registerCommands([provided({ id: "test.later", label: "Later" }, () => open)]);
    expect(isEnabled("test.later")).toBe(false);
    expect(runCommand("test.later")).toBe(false);
    const action = vi.fn();
    const undo = implement("test.later", action);
    expect(isEnabled("test.later")).toBe(true);
    open = false;
    expect(isEnabled("test.later")).toBe(false);
    open = true;
    expect(runCommand("test.later")).toBe(true);
    await Promise.resolve();
    await Promise.resolve();
    expect(action).toHaveBeenCalledOnce();
    undo();
    expect(isEnabled("test.later")).toBe(false);
  });

  it("an enabled rule that throws counts as disabled; unknown ids do not run", () => {
    registerCommands([
      {
        id: "test.broken",
        label: "Broken",
        enabled: () => {
          throw new Error("boom");
        },
        run: () => undefined,
      },
    ]);
    expect(isEnabled("test.broken")).toBe(false);
    expect(runCommand("test.unknown")).toBe(false);
  });
});
