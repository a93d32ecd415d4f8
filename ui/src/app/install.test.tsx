// @vitest-environment jsdom
// Once the page is installed and its frame drawn, every command has an action,
// every frame slot a component and every port its fill, except the commands and
// slots whose part is not built yet, which the one list names. A port left empty
// is a dead end on screen that no part's own tests can see.
import { act } from "react";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mountRoot, unmountRoot, type MountedRoot } from "../base/domTesting";
import { Frame } from "../frame/Frame";
import { allCommands, command, hasAction } from "../registry/commands";
import { allPorts, portFilled } from "../registry/ports";
import { dialogSlot, SHARED_SLOTS, SINGLE_SLOTS, slotFilled } from "../registry/slots";
import { DIALOG_KINDS } from "../store/mainStore";
import { installPage } from "./install";
import { NOT_BUILT_COMMANDS, NOT_BUILT_SLOTS } from "./notBuilt";

const notBuiltCommands = new Set(NOT_BUILT_COMMANDS);
const notBuiltSlots = new Set(NOT_BUILT_SLOTS);

let mounted: MountedRoot;

beforeAll(() => {
  installPage();
  mounted = mountRoot();
  act(() => mounted.root.render(<Frame />));
});

afterAll(() => unmountRoot(mounted));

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

  it("fills every port, each by the part it names", () => {
    expect(mounted.container.querySelector(".zorvi-shell")).not.toBeNull();
    const empty = allPorts()
      .filter((port) => !portFilled(port.name))
      .map((port) => port.name + " (filled by " + port.filledBy + ")");
    expect(empty).toEqual([]);
    expect(allPorts().length).toBeGreaterThan(0);
  });

  it("names each port once", () => {
    const names = allPorts().map((port) => port.name);
    expect(new Set(names).size).toBe(names.length);
  });
});
