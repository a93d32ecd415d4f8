import { renderToString } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { DEFAULT_UNITS } from "../expr";
import { type SchemaNode } from "../schema";
import { opsSchema } from "../schema/opsSchema";
import { FormProvider, OUTSIDE_PROVIDER, type FormContextValue } from "./FormContext";
import { SchemaField } from "./SchemaField";

const context = (extra: Partial<FormContextValue> = {}): FormContextValue => ({
  defs: opsSchema.$defs,
  doc: null,
  scope: { units: { ...DEFAULT_UNITS }, lookup: () => undefined },
  errors: {},
  bodyFeatures: {},
  refCandidates: () => [],
  ...extra,
});

function render(schema: SchemaNode, value: unknown, ctx = context(), name = "field") {
  return renderToString(
    <FormProvider value={ctx}>
      <SchemaField schema={schema} value={value} onChange={() => {}} path={["inputs", name]} name={name} />
    </FormProvider>,
  );
}

const text = (html: string) => html.replace(/<[^>]+>/g, " ").replace(/\s+/g, " ");
const options = (n: number) => ({ type: "string", enum: ["a", "b", "c", "d", "e"].slice(0, n) });

describe("generated fields as rendered", () => {
  it("refuses to render outside a form", () => {
    expect(() =>
      renderToString(<SchemaField schema={{ type: "string" }} value="" onChange={() => {}} path={[]} />),
    ).toThrow(OUTSIDE_PROVIDER);
  });

  it("shows four options as a segmented choice and five as a drop-down", () => {
    expect(render(options(4), "a")).toContain('role="radiogroup"');
    expect(render(options(5), "a")).not.toContain('role="radiogroup"');
    expect(render(options(5), "a")).toContain('aria-haspopup="listbox"');
  });

  it("previews an expression in display units and marks a bad one", () => {
    const length = { type: "string", "x-kelda-expr": "length" };
    expect(text(render(length, "10 mm + 5"))).toContain("= 15 mm");
    const bad = render(length, "10 mm +");
    expect(bad).toContain('data-preview="bad"');
    expect(text(bad)).toContain("unexpected end of expression");
  });

  it("says once why an expression fails when its errors say it too", () => {
    const length = { type: "string", "x-kelda-expr": "length" };
    const said = { "inputs.field": [{ message: "unexpected end of expression" }] };
    const html = render(length, "10 mm +", context({ errors: said }));
    expect(text(html).split("unexpected end of expression")).toHaveLength(2);
    expect(html).toMatch(/role="alert"[^>]*>.*unexpected end of expression/);
    // Another error leaves the preview line in place.
    const other = render(
      length,
      "10 mm +",
      context({ errors: { "inputs.field": [{ message: "too deep" }] } }),
    );
    expect(other).toContain('data-preview="bad"');
  });

  it("lists a field's errors under it as an alert", () => {
    const html = render(
      { type: "string" },
      "",
      context({ errors: { "inputs.field": [{ message: "too long" }] } }),
    );
    expect(html).toMatch(/role="alert"[^>]*>.*too long/);
  });

  it("numbers the items of a list and names their remove buttons", () => {
    const html = render({ type: "array", items: { type: "string" } }, ["x", "y"], context(), "holes");
    expect(html).toContain('aria-label="Remove Holes 2"');
    expect(text(html)).toContain("Add Holes");
  });

  it("offers reference candidates as check boxes or a drop-down, with none as a text field", () => {
    const candidates = context({ refCandidates: () => [{ id: "s1", name: "Sketch 1" }] });
    const many = render(
      { type: "array", items: { type: "string", "x-kelda-ref": "sketch" } },
      [],
      candidates,
    );
    expect(many).toContain('type="checkbox"');
    expect(
      text(render({ type: "array", items: { type: "string", "x-kelda-ref": "sketch" } }, [], context())),
    ).toContain("no candidates");
    expect(text(render({ type: "string", "x-kelda-ref": "sketch" }, "", candidates))).toContain("Choose…");
    expect(render({ type: "string", "x-kelda-ref": "sketch_entity" }, "e1", candidates)).toContain(
      'value="e1"',
    );
  });

  it("renders backend and user text as text, never as markup", () => {
    const html = render(
      { type: "string" },
      "",
      context({ errors: { "inputs.field": [{ message: "<img src=x onerror=alert(1)>" }] } }),
    );
    expect(html).not.toContain("<img");
    expect(html).toContain("&lt;img");
  });

  it("leaves out a property that its hide-when hides", () => {
    const chamfer = opsSchema.$defs.ChamferInputs;
    const html = render(chamfer, { type: "chamfer", edges: [], kind: "equal_distance", distance: "1 mm" });
    expect(html).toContain('data-path="inputs.field.distance"');
    expect(html).not.toContain('data-path="inputs.field.angle"');
  });
});
