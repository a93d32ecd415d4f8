import { renderToString } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { DimensionValueBox, type DimensionValueBoxProps } from "./DimensionValueBox";

const props = (over: Partial<DimensionValueBoxProps>): DimensionValueBoxProps => ({
  at: [100, 50],
  type: "distance",
  text: "20 mm + 5",
  driven: false,
  target: "draft",
  preview: { preview: "= 25 mm", bad: false },
  onText: () => {},
  onDriven: () => {},
  onToggleRadial: () => {},
  onCommit: () => {},
  onClose: () => {},
  ...over,
});

describe("dimension value box", () => {
  it("shows the expression and its preview, and no radial switch for a distance", () => {
    const html = renderToString(<DimensionValueBox {...props({})} />);
    expect(html).toContain('aria-label="Dimension value"');
    expect(html).toContain('aria-label="Dimension expression"');
    expect(html).toContain('value="20 mm + 5"');
    expect(html).toContain("= 25 mm");
    expect(html).toContain('aria-label="Apply dimension"');
    expect(html).not.toContain("Use diameter");
  });

  it("offers the switch for a radius, and disables the input while driven", () => {
    const html = renderToString(<DimensionValueBox {...props({ type: "radius", driven: true })} />);
    expect(html).toContain('aria-label="Use diameter"');
    expect(html).toMatch(/<input[^>]*disabled/);
    expect(html).not.toContain("= 25 mm");
  });

  it("shows an evaluation error in the danger colour", () => {
    const html = renderToString(
      <DimensionValueBox {...props({ preview: { preview: "unknown name w", bad: true } })} />,
    );
    expect(html).toMatch(/text-danger[^>]*>unknown name w/);
  });
});
