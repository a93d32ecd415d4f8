// The Print workspace as installed in the page: its tools' texts, the rules
// that keep them disabled without a job or a part, and the toggles.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { command, isEnabled, isSelected } from "../registry/commands";
import { labelOf } from "../registry/commandTypes";
import type { ToolCommand } from "../ribbon/toolRecords";
import { type BackendSession, setCurrentSession } from "../session";
import { initialDocFields, mainState } from "../store";
import { installPrint } from "./install";
import { initialPrintState, printState } from "./printStore";

const id = (name: string) => "tool.print." + name;

let uninstall = () => {};

beforeAll(() => {
  uninstall = installPrint();
  // The tools want a session, as the ribbon's do; this one is never asked anything.
  setCurrentSession({} as BackendSession);
});

afterAll(() => {
  setCurrentSession(null);
  uninstall();
});

beforeEach(() => {
  printState().set(initialPrintState());
  mainState().set({ ...initialDocFields("doc-1"), document: { schema_version: 1, id: "doc-1" }, toasts: [] });
});

describe("the installed Print tools", () => {
  it("read as the workspace names them", () => {
    expect(["add_selection", "mirror_x", "fit_plate"].map((n) => labelOf(command(id(n))!))).toEqual([
      "Add Selected",
      "Mirror X",
      "Fit Plate",
    ]);
    expect((command(id("overhangs")) as ToolCommand).hint).toBe(
      "Colour the overhangs of the plate's parts against the build direction (faces that need support)",
    );
  });

  it.each([
    [
      null,
      ["new_job", "add_selection", "add_all"],
      ["job_settings", "add_plate", "lay_flat", "overhangs", "fit_plate", "drop", "copy"],
    ],
    [
      "no part",
      ["job_settings", "add_plate", "lay_flat", "overhangs", "fit_plate"],
      ["remove_part", "drop", "mirror_z", "copy"],
    ],
    ["a part", ["remove_part", "drop", "centre", "mirror_x", "copy"], []],
  ])("with %s, enable %o and disable %o", async (state, enabled, disabled) => {
    if (state !== null)
      mainState().set({
        document: {
          schema_version: 1,
          id: "doc-1",
          build_jobs: [
            {
              id: "j1",
              name: "Build 1",
              family: "fff",
              plates: [{ id: "p1", parts: [{ id: "x", body: "a" }] }],
            },
          ],
        },
      });
    if (state === "a part") printState().set({ jobId: "j1", plateId: "p1", partId: "x" });
    // A document with a build job brings the plate's code in; the rules read it once it came.
    await vi.waitFor(() => expect(enabled.filter((n) => !isEnabled(id(n)))).toEqual([]), { timeout: 30_000 });
    expect(disabled.filter((n) => isEnabled(id(n)))).toEqual([]);
  });

  it("toggles the job settings, lay flat and overhangs, and counts the fit requests", async () => {
    for (const [name, field] of [
      ["job_settings", "jobPanel"],
      ["lay_flat", "layFlat"],
      ["overhangs", "overhangs"],
    ] as const) {
      await command(id(name))!.run();
      expect(printState()[field]).toBe(true);
      expect(isSelected(id(name))).toBe(true);
      await command(id(name))!.run();
      expect(isSelected(id(name))).toBe(false);
    }
    await command(id("fit_plate"))!.run();
    expect(printState().fitRequest).toBe(1);
  });

  it('tells "Add Selected" without a selection to select bodies first', async () => {
    await command(id("add_selection"))!.run();
    expect(mainState().toasts.map((t) => t.text)).toEqual([
      "Select bodies first (in the model or the browser)",
    ]);
  });
});
