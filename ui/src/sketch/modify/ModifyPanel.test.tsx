import { renderToString } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { fixedScope } from "../../expr/testing";
import type { ModifyEdit } from "./modifier";
import { ModifyPanel } from "./ModifyPanel";

const text = (html: string) => html.replace(/<[^>]+>/g, " ").replace(/\s+/g, " ");
const render = (
  edit: ModifyEdit,
  selected = 0,
  candidates = [] as { id: string; name: string; samePlane: boolean }[],
) =>
  renderToString(
    <ModifyPanel
      edit={edit}
      scope={fixedScope()}
      selected={selected}
      candidates={candidates}
      onEdit={() => {}}
      onEnter={() => {}}
      onCancel={() => {}}
      onOk={() => {}}
      onAllCurves={() => {}}
    />,
  );

describe("modify panel", () => {
  it("shows the mirror's objects and line", () => {
    const html = text(render({ tool: "mirror", axis: null, field: "objects" }, 2));
    expect(html).toContain("Objects: 2 selected");
    expect(html).toContain("Mirror line: pick a line");
  });

  it("shows Move/Copy's fields by mode, with previews and a mark for values that do not evaluate", () => {
    const edit: ModifyEdit = {
      tool: "transform",
      mode: "rotate",
      dx: "0 mm",
      dy: "0 mm",
      angle: "w",
      factor: "1",
      cx: "1 mm",
      cy: "2",
      duplicate: false,
    };
    const html = render(edit);
    expect(text(html)).toContain("Select geometry in the view");
    expect(html).toContain('aria-label="Angle"');
    expect(html).not.toContain('aria-label="X distance"');
    expect(text(html)).toContain("= 2 mm");
    expect(html).toMatch(/title="[^"]+">!/);
  });

  it("lists other-plane sketches disabled, or says there is none", () => {
    const edit: ModifyEdit = { tool: "include", source: "a", ids: [] };
    const html = render(edit, 0, [
      { id: "a", name: "Sketch 1", samePlane: true },
      { id: "b", name: "Sketch 2", samePlane: false },
    ]);
    expect(text(html)).toContain("Sketch 2 (other plane)");
    expect(html).toMatch(/<option[^>]*disabled[^>]*>Sketch 2/);
    expect(text(render(edit))).toContain("No earlier sketch to include from");
  });
});
