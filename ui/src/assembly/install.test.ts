// The Assembly workspace as installed in the page: its toggles read the store,
// its state parks with its tab, and the frame and the browser follow it.
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import { useBrowserStore } from "../browser/browserStore";
import { command, keyBindings } from "../registry/commands";
import { dispatchKey, type KeyContext } from "../registry/keyboard";
import { labelOf } from "../registry/commandTypes";
import type { ToolCommand } from "../ribbon/toolRecords";
import { frameState, initialDocFields, mainState, registeredSlices } from "../store";
import { assemblyState, initialAssemblyState } from "./assemblyStore";
import { freshDraft } from "./jointDraft";
import { CLOSE_JOINT_DIALOG_COMMAND, CLOSE_PANEL_COMMAND, installAssembly } from "./install";
import { panelState } from "./panelStore";

const tool = (name: string) => command("tool.assembly." + name) as ToolCommand;

beforeAll(() => {
  installAssembly();
});

beforeEach(() => {
  mainState().set({ ...initialDocFields("doc-1"), document: { schema_version: 1, id: "doc-1" }, toasts: [] });
  assemblyState().set(initialAssemblyState());
  panelState().close();
});

describe("the installed workspace", () => {
  it("toggles drag mode, and animates only a selected joint", async () => {
    expect(tool("drag").selected?.()).toBe(false);
    // Pressed as the ribbon does, past the rule that wants a session.
    await tool("drag").run();
    expect(assemblyState().dragMode).toBe(true);
    expect(tool("drag").selected?.()).toBe(true);

    await tool("animate").run();
    expect(mainState().toasts.map((t) => [t.kind, t.text])).toEqual([
      ["info", "Select a joint in the browser first"],
    ]);
    expect(labelOf(tool("animate"))).toBe("Animate Joint");
    assemblyState().set({ animating: "j1" });
    expect(labelOf(tool("animate"))).toBe("Stop");
    expect(tool("animate").selected?.()).toBe(true);
  });

  it("parks what the tab keeps and ends the rest", () => {
    const slice = registeredSlices().find((s) => s.name === "assembly")!;
    const status = { revision: 3, joints: [] };
    assemblyState().set({
      status,
      statusRevision: 3,
      selectedJoint: "j1",
      dragMode: true,
      dialog: { draft: freshDraft(), editing: null, errors: [], busy: false },
    });
    const parked = slice.park();
    expect(parked).toEqual({
      status,
      statusRevision: 3,
      statusError: null,
      selectedJoint: "j1",
      jointMenu: null,
      renaming: null,
    });
    slice.leave?.();
    expect(assemblyState()).toMatchObject({ dragMode: false, dialog: null });
    slice.restore(undefined);
    expect(assemblyState()).toMatchObject({ status: null, statusRevision: -1, selectedJoint: null });
    slice.restore(parked);
    expect(assemblyState()).toMatchObject({ status, statusRevision: 3, selectedJoint: "j1", dialog: null });
  });

  it("tells the frame of the joint dialog and the browser of degrees of freedom the status gives", () => {
    assemblyState().set({ dialog: { draft: freshDraft(), editing: null, errors: [], busy: false } });
    expect(frameState().jointDialogOpen).toBe(true);
    assemblyState().set({ dialog: null });
    expect(frameState().jointDialogOpen).toBe(false);

    assemblyState().set({ status: { revision: 1, joints: [] } });
    expect(useBrowserStore.getState().dof).toEqual({});
    assemblyState().set({
      status: {
        revision: 2,
        joints: [],
        occurrences: [{ path: "o1/o2", dof: 2 }, { id: "o3", dof: 0 }, { id: "o4" }],
      },
    });
    expect(useBrowserStore.getState().dof).toEqual({ "o1/o2": 2, o3: 0 });
  });

  it("opens one panel at a time: its tool closes it, another replaces it, the joint dialog and Escape end it", async () => {
    const escape = command(CLOSE_PANEL_COMMAND)!;
    expect(escape.enabled?.()).toBe(false);
    await tool("bom").run();
    expect([panelState().panel, tool("bom").selected?.(), tool("interference").selected?.()]).toEqual([
      "bom",
      true,
      false,
    ]);
    await tool("interference").run();
    expect(panelState().panel).toBe("interference");
    await tool("interference").run();
    expect(panelState().panel).toBeNull();

    await tool("bom").run();
    assemblyState().set({ dialog: { draft: freshDraft(), editing: null, errors: [], busy: false } });
    expect(panelState().panel).toBeNull();
    await tool("bom").run();
    expect([panelState().panel, assemblyState().dialog]).toEqual(["bom", null]);

    expect(escape.enabled?.()).toBe(true);
    await escape.run();
    expect(panelState().panel).toBeNull();

    mainState().set({ workspace: "Assembly" });
    await tool("contact_set").run();
    expect(panelState().panel).toBe("contact");
    mainState().set({ workspace: "Solid" });
    expect(panelState().panel).toBeNull();
  });

  it("closes the joint dialog on Escape wherever the focus is, but not over a text field", async () => {
    await tool("joint").run();
    expect(assemblyState().dialog).not.toBeNull();
    const context: KeyContext = {
      inTextField: false,
      reportInFront: false,
      sketchEditing: false,
      planePicking: false,
      inputArmed: false,
      menuOpen: false,
      dialog: null,
      materialBrowserOpen: false,
      jointDialogOpen: frameState().jointDialogOpen,
      viewportShown: true,
      inWidget: true,
    };
    const escape = { key: "Escape", ctrlKey: false, metaKey: false, altKey: false, shiftKey: false };
    const decide = (ctx: Partial<KeyContext>) =>
      dispatchKey(escape, { ...context, ...ctx }, keyBindings(), (id) => command(id)?.enabled?.() ?? true);
    // In a text field the dialog's own fields take Escape.
    expect(decide({ inTextField: true })).toBeNull();
    expect(decide({})).toEqual({ kind: "command", id: CLOSE_JOINT_DIALOG_COMMAND });
    await command(CLOSE_JOINT_DIALOG_COMMAND)!.run();
    expect([assemblyState().dialog, frameState().jointDialogOpen]).toEqual([null, false]);
    expect(command(CLOSE_JOINT_DIALOG_COMMAND)!.enabled?.()).toBe(false);
  });
});
