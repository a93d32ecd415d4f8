// Every tool the ribbon shows, in every workspace, runs a registered command record.
import { describe, expect, it } from "vitest";
import { featureCommands } from "./features";
import { RIBBON_CATALOGUE } from "../ribbon/catalogue";
import { toolMap } from "../ribbon/toolMap";
import { toolCommands } from "../ribbon/tools";
import { FEATURE_TYPE_RECORDS } from "../schema";
import { sketchCommands } from "../sketch/sketchCommands";
import { feaToolCommands } from "../fea/feaCommands";

const catalogue = FEATURE_TYPE_RECORDS.map((r) => r.type);

describe("tool maps", () => {
  it("name a command record for every tool of every workspace, and a sketch tool labelled Create Sketch", () => {
    const records = new Map(
      [...featureCommands(), ...toolCommands(), ...sketchCommands(), ...feaToolCommands()].map((c) => [
        c.id,
        c,
      ]),
    );
    for (const workspace of Object.keys(RIBBON_CATALOGUE) as (keyof typeof RIBBON_CATALOGUE)[]) {
      for (const [tool, id] of toolMap(workspace, catalogue)) {
        expect(records.has(id), workspace + " " + tool + " -> " + id).toBe(true);
      }
    }
    expect(records.get("feature.sketch")?.label).toBe("Create Sketch");
    expect(records.get("tool.fea.bolt")?.ariaLabel).toBe("New simplified bolt");
    expect(records.get("tool.assembly.mirror")?.selected).toBeDefined();
    // The sketch editor's mirror is its own command, not Assembly's.
    expect(toolMap("Sketch Edit", catalogue).get("mirror")).toBe("tool.sketch-edit.mirror");
    expect(toolMap("Sketch Edit", catalogue).has("parameters")).toBe(false);
    expect(records.get("tool.sketch-edit.rect2")).toMatchObject({
      label: "2P Rect",
      ariaLabel: "2-Point Rectangle",
      hint: "2-Point Rectangle (R)",
      icon: "▭",
    });
  });
});
