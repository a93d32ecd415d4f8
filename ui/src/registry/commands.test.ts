import { describe, expect, it, vi } from "vitest";
import { mainState, resetMainStore } from "../store";
import { placeholder } from "./placeholder";
import { implement, isEnabled, provided, registerCommands, runCommand } from "./commands";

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

describe("placeholder commands", () => {
  it("say plainly that the tool is not available until its part provides the action", async () => {
    resetMainStore();
    const record = placeholder({ id: "test.placeholder", label: "BOM" });
    registerCommands([record]);
    await record.run();
    expect(mainState().toasts.map((t) => t.text)).toEqual(["BOM is not available yet"]);
    const action = vi.fn();
    const undo = implement("test.placeholder", action);
    await record.run();
    expect(action).toHaveBeenCalledOnce();
    expect(mainState().toasts).toHaveLength(1);
    undo();
  });
});
