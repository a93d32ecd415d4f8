import { renderToString } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { StatusDetails } from "./StatusDetails";

const text = (html: string) => html.replace(/<[^>]+>/g, " ").replace(/\s+/g, " ");

describe("status details", () => {
  it("lists conflicts and redundancies with their descriptions, the ignored ids and the drag timing", () => {
    const html = renderToString(
      <StatusDetails
        sketch={{
          id: "s1",
          constraints: [{ id: "c1", type: "horizontal", a: "l1" }],
          dimensions: [{ id: "d1", type: "distance", name: "w", expression: "20" }],
        }}
        conflicting={["c1", "d1"]}
        redundant={["c1"]}
        unsupported={{ c9: "curvature is not solved" }}
        highlight={["d1"]}
        dragSamples={[1, 2, 3]}
        onToggle={() => {}}
      />,
    );
    expect(html).toContain('aria-label="Conflicts"');
    expect(text(html)).toContain("Horizontal (l1) Dimension w = 20");
    expect(text(html)).toContain("Redundant: Horizontal (l1)");
    expect(text(html)).toContain("Ignored by the solver: c9");
    expect(text(html)).toContain("drag 3x: p50 2.0 ms, p95 3.0 ms");
  });

  it("shows nothing without conflicts, redundancies or drags", () => {
    const html = renderToString(
      <StatusDetails
        sketch={null}
        conflicting={[]}
        redundant={[]}
        unsupported={{}}
        highlight={[]}
        dragSamples={[]}
        onToggle={() => {}}
      />,
    );
    expect(html).toBe("");
  });
});
