import { describe, expect, it } from "vitest";
import { dimensionMenu, elementMenu } from "./contextMenus";

const labels = (m: ReturnType<typeof elementMenu>) =>
  m?.entries.map((e) => (e.kind === "item" ? e.label : "---"));

describe("sketch context menus", () => {
  it("offers Vary only on a driving dimension with an expression", () => {
    expect(labels(dimensionMenu({ id: "d", type: "distance", expression: "w" }))).toEqual([
      "Vary... (promote to parameter)",
      "---",
      "Delete dimension",
    ]);
    expect(dimensionMenu({ id: "d", type: "distance", driving: false, expression: "w" })).toBeNull();
    expect(dimensionMenu({ id: "d", type: "distance", expression: " " })).toBeNull();
  });

  it("offers normal or reference geometry and counts the elements", () => {
    const line = { id: "l", type: "line", construction: true };
    const arc = { id: "a", type: "arc" };
    expect(labels(elementMenu([line]))).toEqual(["Make normal geometry (X)", "---", "Delete element"]);
    expect(labels(elementMenu([line, arc]))).toEqual([
      "Make reference geometry (X)",
      "---",
      "Delete 2 elements",
    ]);
    expect(elementMenu([])).toBeNull();
  });
});
