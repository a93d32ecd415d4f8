import { renderToString } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { fixedScope } from "../../expr/testing";
import { ModifyValueBox } from "./ModifyValueBox";

const render = (edit: Parameters<typeof ModifyValueBox>[0]["edit"]) =>
  renderToString(
    <ModifyValueBox
      edit={edit}
      at={[100, 100]}
      scope={fixedScope()}
      onEdit={() => {}}
      onEnter={() => {}}
      onEscape={() => {}}
    />,
  );

describe("modify value box", () => {
  it("labels the box after its first field and previews each value", () => {
    const html = render({
      tool: "chamfer",
      pointId: "p",
      curves: [],
      at: [0, 0],
      text: "2 mm + 1",
      text2: "",
    });
    expect(html).toContain('aria-label="Chamfer distance input"');
    expect(html).toContain("= 3 mm");
    expect(html).toContain('placeholder="= distance"');
    expect(html).toContain("left:140px;top:70px");
  });

  it("shows an evaluation error and no box for tools without one", () => {
    const html = render({ tool: "fillet", pointId: "p", curves: [], at: [0, 0], text: "nope", text2: "" });
    expect(html).toContain("text-danger");
    expect(render({ tool: "trim" })).toBe("");
  });

  it("has the text, size and angle of a text placement", () => {
    const html = render({ tool: "text", at: [0, 0], text: "Hi", size: "5 mm", angle: "10 deg" });
    expect(html).toContain('aria-label="Text input"');
    expect(html).toContain("= 10°");
  });
});
