// @vitest-environment jsdom
// Once the page is installed and its frame drawn, every command has an action,
// every frame slot a component and every port its fill, except the commands and
// slots whose part is not built yet, which the one list names. A port left empty
// is a dead end on screen that no part's own tests can see. Likewise every id of
// the ribbon's catalogue has the record of a workspace tool, which the part that
// owns it registers, and every such record has its place on a ribbon.
import { act } from "react";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mountRoot, unmountRoot, type MountedRoot } from "../base/domTesting";
import { Frame } from "../frame/Frame";
import { allCommands, command, hasAction } from "../registry/commands";
import { allPorts, portFilled } from "../registry/ports";
import { dialogSlot, SHARED_SLOTS, SINGLE_SLOTS, slotFilled } from "../registry/slots";
import { DIALOG_KINDS } from "../store";
import { glyphKind } from "../icons/names";
import { labelOf } from "../registry/commandTypes";
import { RIBBON_CATALOGUE, SKETCH_EDIT, type RibbonWorkspace } from "../ribbon/catalogue";
import { isModelling, MODEL_TOOLS } from "../ribbon/offered";
import { BEYOND_CATALOGUE, featureCommandId, toolCommandId, toolMap } from "../ribbon/toolMap";
import { registeredTools, type ToolCommand } from "../ribbon/toolRecords";
import { FEATURE_TYPE_RECORDS, featureTypeRecord } from "../schema";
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

const WORKSPACES = Object.keys(RIBBON_CATALOGUE) as RibbonWorkspace[];
/** The ids a workspace's ribbon has a place for: its catalogue's, and those it shows under "More". */
const placesOf = (workspace: RibbonWorkspace) => [
  ...RIBBON_CATALOGUE[workspace].flatMap((panel) => panel.families.flatMap((family) => family.ids)),
  ...(BEYOND_CATALOGUE[workspace] ?? []),
];
const tool = (id: string) => command(id) as ToolCommand | undefined;

describe("the workspace tools", () => {
  it("give every catalogue id of every workspace a record, feature types theirs", () => {
    const tools = new Set(registeredTools().map((t) => t.command));
    const missing = WORKSPACES.flatMap((workspace) =>
      placesOf(workspace)
        .filter((id) =>
          isModelling(workspace) && featureTypeRecord(id)
            ? command(featureCommandId(id)) === undefined
            : !tools.has(toolCommandId(workspace, id)),
        )
        .map((id) => workspace + " " + id),
    );
    expect(missing).toEqual([]);
  });

  it("give every record a place on a ribbon, once", () => {
    const placeless = registeredTools()
      .filter(({ scope, id }) =>
        scope === "Model" ? !(MODEL_TOOLS as readonly string[]).includes(id) : !placesOf(scope).includes(id),
      )
      .map(({ scope, id }) => scope + " " + id);
    expect(placeless).toEqual([]);
    const ids = registeredTools().map((t) => t.command);
    expect(ids.filter((id, i) => ids.indexOf(id) !== i)).toEqual([]);
  });

  it("draw a glyph of their own, except the sketch palette's characters", () => {
    const types = FEATURE_TYPE_RECORDS.map((r) => r.type);
    const lettered = WORKSPACES.filter((w) => w !== SKETCH_EDIT).flatMap((workspace) =>
      [...toolMap(workspace, types)]
        .filter(([, id]) => {
          const icon = tool(id)?.icon;
          return icon === undefined || glyphKind(icon) === "letters";
        })
        .map(([name, id]) => workspace + " " + name + " (" + String(tool(id)?.icon) + ")"),
    );
    expect(lettered).toEqual([]);
    // A name the page cannot know, such as a plug-in's feature type, still shows its letters.
    expect(glyphKind("gusset_plate")).toBe("letters");
  });

  it("read as their parts name them, each workspace's own where ids recur", () => {
    expect(labelOf(tool("feature.sketch")!)).toBe("Create Sketch");
    expect(tool("tool.fea.bolt")?.ariaLabel).toBe("New simplified bolt");
    expect(tool("tool.assembly.mirror")?.selected).toBeDefined();
    const types = FEATURE_TYPE_RECORDS.map((r) => r.type);
    expect(toolMap(SKETCH_EDIT, types).get("mirror")).toBe("tool.sketch-edit.mirror");
    expect(toolMap(SKETCH_EDIT, types).has("parameters")).toBe(false);
    expect(tool("tool.sketch-edit.rect2")).toMatchObject({
      label: "2P Rect",
      ariaLabel: "2-Point Rectangle",
      hint: "2-Point Rectangle (R)",
      icon: "▭",
    });
  });
});
