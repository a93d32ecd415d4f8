// Once the page is installed, every command has an action and every frame slot a
// component, except those whose part is not built yet, which the one list names.
import { describe, expect, it } from "vitest";
import { allCommands, command, hasAction } from "../registry/commands";
import { dialogSlot, SHARED_SLOTS, SINGLE_SLOTS, slotFilled } from "../registry/slots";
import { DIALOG_KINDS } from "../store/mainStore";
import { installPage } from "./install";
import { NOT_BUILT_COMMANDS, NOT_BUILT_SLOTS } from "./notBuilt";

installPage();

const notBuiltCommands = new Set(NOT_BUILT_COMMANDS);
const notBuiltSlots = new Set(NOT_BUILT_SLOTS);

describe("the installed page", () => {
  it("gives every command an action, or its part provides it on screen, or it is listed as not built", () => {
    const silent = allCommands()
      .filter((c) => !hasAction(c.id) && c.later !== "screen" && !notBuiltCommands.has(c.id))
      .map((c) => c.id);
    expect(silent).toEqual([]);
  });

  it("lists as not built only registered commands without an action, once each", () => {
    expect(NOT_BUILT_COMMANDS.filter((id) => command(id) === undefined || hasAction(id))).toEqual([]);
    expect(notBuiltCommands.size).toBe(NOT_BUILT_COMMANDS.length);
  });

  it("fills every frame slot and every dialog's slot, except those listed as not built", () => {
    const slots = [...SINGLE_SLOTS, ...SHARED_SLOTS, ...DIALOG_KINDS.map(dialogSlot)];
    expect(slots.filter((name) => !slotFilled(name) && !notBuiltSlots.has(name))).toEqual([]);
    expect(NOT_BUILT_SLOTS.filter((name) => !slots.includes(name) || slotFilled(name))).toEqual([]);
    expect(notBuiltSlots.size).toBe(NOT_BUILT_SLOTS.length);
  });
});
