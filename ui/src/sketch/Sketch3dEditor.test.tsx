import { renderToString } from "react-dom/server";
import { afterEach, describe, expect, it } from "vitest";
import { Sketch3dEditor, Sketch3dEditorView } from "./Sketch3dEditor";
import type { Sketch3dInputs } from "./sketch3d";
import { useSketch3dStore } from "./sketch3dStore";

const text = (html: string) => html.replace(/<[^>]+>/g, " ").replace(/\s+/g, " ");
const inputs = (n: number): Sketch3dInputs => ({
  type: "sketch3d",
  points: Array.from({ length: n }, (_, i) => ({ id: "p" + (i + 1), x: i, y: 0, z: 0 })),
  curves: [],
  constraints: [],
});

afterEach(() => useSketch3dStore.getState().reset());

describe("3D sketch editor", () => {
  it("shows the empty state, no DOF line without a solve, and the hint without a tool", () => {
    const html = text(
      renderToString(
        <Sketch3dEditor
          featureId="f1"
          inputs={inputs(0)}
          onChange={() => {}}
          solve={{ solved: {}, dof: null, free: [] }}
        />,
      ),
    );
    expect(html).toContain("No points yet: pick model points or add one.");
    expect(html).toContain(
      "Drag a point to move it (the constraints follow), an arrow of the selected point along that axis.",
    );
    expect(html).not.toContain("freedom");
  });

  it("lists the points with their selection order and the DOF the preview reports", () => {
    const html = text(
      renderToString(
        <Sketch3dEditorView
          featureId="f1"
          inputs={inputs(2)}
          onChange={() => {}}
          solve={{ solved: { p1: [0, 0, 0] }, dof: 2, free: ["p2"] }}
          state={{ selected: ["p2", "p1"], tool: "line", plane: "XY" }}
          set={() => {}}
          chooseTool={() => {}}
        />,
      ),
    );
    expect(html).toContain("p1 (2)");
    expect(html).toContain("p2 (1)");
    expect(html).toContain("2 degrees of freedom; under-constrained: p2");
    expect(html).toContain("Click to draw lines (each continues from the last point); Escape ends the line.");
  });

  it("turns drawing off when the chosen tool is chosen again", () => {
    const store = useSketch3dStore.getState();
    store.chooseTool("arc");
    expect(useSketch3dStore.getState().tool).toBe("arc");
    useSketch3dStore.getState().chooseTool("arc");
    expect(useSketch3dStore.getState().tool).toBeNull();
  });
});
