// @vitest-environment jsdom
// A command button redraws when its own command's record, label or enabled state changes, and
// only then: not when another command's does, nor when a store it follows changes without
// changing what it shows.
import { act, Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { mountRoot, unmountRoot, type MountedRoot } from "../base/domTesting";
import { commandsChanged, registerCommands } from "../registry/commands";
import type { Command } from "../registry/commandTypes";
import { mainState, resetMainStore } from "../store";
import { CommandButton } from "./CommandControls";

const state = { saveOn: true, exportOn: true, saveLabel: "Save" };
const records = (icon = "save"): Command[] => [
  { id: "t.save", label: () => state.saveLabel, icon, enabled: () => state.saveOn, run: () => {} },
  { id: "t.export", label: "Export", enabled: () => state.exportOn, run: () => {} },
  // Enabled only while connected: the connection is among what the buttons follow.
  { id: "t.sync", label: "Sync", enabled: () => mainState().connection === "open", run: () => {} },
];

let mounted: MountedRoot;
const draws = { "t.save": 0, "t.export": 0, "t.sync": 0 };

beforeEach(() => {
  Object.assign(state, { saveOn: true, exportOn: true, saveLabel: "Save" });
  for (const id of Object.keys(draws)) draws[id as keyof typeof draws] = 0;
  registerCommands(records());
  mounted = mountRoot();
  act(() =>
    mounted.root.render(
      <>
        {(Object.keys(draws) as (keyof typeof draws)[]).map((id) => (
          <Profiler key={id} id={id} onRender={() => draws[id]++}>
            <CommandButton id={id} />
          </Profiler>
        ))}
      </>,
    ),
  );
  for (const id of Object.keys(draws)) draws[id as keyof typeof draws] = 0;
});

afterEach(() => {
  unmountRoot(mounted);
  resetMainStore();
});

const button = (name: string) => mounted.container.querySelector(`button[aria-label="${name}"]`);

describe("a command button", () => {
  it.each([
    [
      "another command is disabled",
      () => (state.exportOn = false),
      { "t.save": 0, "t.export": 1, "t.sync": 0 },
    ],
    [
      "its own command is disabled",
      () => (state.saveOn = false),
      { "t.save": 1, "t.export": 0, "t.sync": 0 },
    ],
    [
      "its own label changes",
      () => (state.saveLabel = "Save all"),
      { "t.save": 1, "t.export": 0, "t.sync": 0 },
    ],
    ["nothing any button shows changes", () => {}, { "t.save": 0, "t.export": 0, "t.sync": 0 }],
  ])("when %s, redraws only the buttons whose command changed", (_, change, expected) => {
    act(() => {
      change();
      commandsChanged();
    });
    expect(draws).toEqual(expected);
    expect(button(state.saveLabel)?.hasAttribute("disabled")).toBe(!state.saveOn);
    expect(button("Export")?.hasAttribute("disabled")).toBe(!state.exportOn);
  });

  it("follows the stores its rules read: the connection enables one, the others stay as drawn", () => {
    expect(button("Sync")?.hasAttribute("disabled")).toBe(true);
    act(() => mainState().set({ connection: "open" }));
    expect(button("Sync")?.hasAttribute("disabled")).toBe(false);
    expect(draws).toEqual({ "t.save": 0, "t.export": 0, "t.sync": 1 });
  });

  it("redraws when its record is registered anew", () => {
    act(() => registerCommands(records("disk")));
    expect(draws).toEqual({ "t.save": 1, "t.export": 1, "t.sync": 1 });
  });
});
