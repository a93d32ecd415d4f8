// Every tool the ribbon shows draws a glyph of its own, not the two letters a name without one
// falls back to. The sketch editor's palette is the exception: its icons are its characters.
import { describe, expect, it } from "vitest";
import { glyphKind } from "../icons/names";
import { featureCommands } from "./features";
import { RIBBON_CATALOGUE, SKETCH_EDIT, type RibbonWorkspace } from "../ribbon/catalogue";
import { toolMap } from "../ribbon/toolMap";
import { toolCommands } from "../ribbon/tools";
import { FEATURE_TYPE_RECORDS } from "../schema";
import { feaToolCommands } from "../fea/feaCommands";
import { inspectToolCommands } from "../inspect/inspectCommands";
import { formCommands, formToolCommands } from "../form/formCommands";

const catalogue = FEATURE_TYPE_RECORDS.map((r) => r.type);

describe("ribbon tool icons", () => {
  it("every built tool of every workspace has a glyph", () => {
    // Registered in the page's order: a later family's record replaces a stand-in.
    const records = new Map(
      [
        ...featureCommands(),
        ...toolCommands(),
        ...feaToolCommands(),
        ...inspectToolCommands(),
        ...formToolCommands(),
        ...formCommands(),
      ].map((c) => [c.id, c]),
    );
    const lettered: string[] = [];
    for (const workspace of Object.keys(RIBBON_CATALOGUE) as RibbonWorkspace[]) {
      if (workspace === SKETCH_EDIT) continue;
      for (const [tool, id] of toolMap(workspace, catalogue)) {
        const icon = records.get(id)?.icon;
        if (icon === undefined || glyphKind(icon) === "letters")
          lettered.push(workspace + " " + tool + " (" + String(icon) + ")");
      }
    }
    expect(lettered).toEqual([]);
  });

  it("a name the page cannot know, such as a plug-in's feature type, still shows its letters", () => {
    expect(glyphKind("gusset_plate")).toBe("letters");
  });
});
