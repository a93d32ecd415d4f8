// The view's panels give way to the dialogs that are not theirs.
import { describe, expect, it } from "vitest";
import type { FeaDialog, FeaView } from "./feaStore";
import { viewPanel } from "./viewPanels";

const dialogs: Record<string, FeaDialog | null> = {
  none: null,
  study: { kind: "study", studyId: "s1" },
  solvers: { kind: "solvers" },
  load: { kind: "load", studyId: "s1", loadKind: "fixed" },
  contact: { kind: "contact", studyId: "s1" },
  connector: { kind: "connector", studyId: "s1", connectorKind: "spring" },
  bolt: { kind: "bolt", studyId: "s1" },
  weld: { kind: "weld", studyId: "s1" },
  mesh: { kind: "mesh", studyId: "s1" },
  material_axes: { kind: "material_axes", studyId: "s1", bodies: [] },
  joint_loads: { kind: "joint_loads", studyId: "s1" },
};

describe("viewPanel", () => {
  it.each<[FeaView, string[]]>([
    ["results", ["none", "solvers"]],
    ["mesh", ["none", "study"]],
    ["setup", []],
  ])("in view %s the panel stands beside %j only", (view, beside) => {
    for (const [name, dialog] of Object.entries(dialogs))
      expect(viewPanel(view, dialog), name).toBe(
        beside.includes(name) ? (view === "results" ? "results" : "regions") : null,
      );
  });
});
