// The ribbon of every workspace in mock mode, as a person reads it: each tool shows a glyph
// (no two-letter stand-ins) and its whole label, a long one on two lines rather than cut.
import { describe, expect, it } from "vitest";
import { ARTIFACTS, pageSuite } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

const WORKSPACES = [
  "Solid",
  "Surface",
  "Form",
  "Sheet Metal",
  "Assembly",
  "Routing",
  "Inspect",
  "FEA",
  "Print",
  "Drawing",
];

/** The tools of the toolbar that show letters in place of a glyph, and the labels that are cut. */
const faults = (toolbar: string) => `(() => {
  const bar = document.querySelector('[role="toolbar"][aria-label="${toolbar}"]');
  const name = (button) => button.getAttribute("aria-label") ?? button.textContent;
  const letters = [...bar.querySelectorAll("button")]
    .filter((b) => b.querySelector("svg text"))
    .map((b) => name(b) + " (" + b.querySelector("svg text").textContent + ")");
  const cut = [...bar.querySelectorAll("button > span")]
    .filter((s) => s.scrollWidth > s.clientWidth + 1 || s.scrollHeight > s.clientHeight + 1)
    .map((s) => s.textContent);
  return { letters, cut, buttons: bar.querySelectorAll("button").length };
})()`;

describe("the ribbon's tools", () => {
  it("show a glyph and their whole label in every workspace", async () => {
    const r = await suite.openMockDocument({ width: 1400, height: 900 });
    const found: Record<string, { letters: string[]; cut: string[] }> = {};
    for (const workspace of WORKSPACES) {
      await r.page.getByRole("tab", { name: workspace, exact: true }).click();
      const toolbar = r.page.getByRole("toolbar", { name: workspace + " tools" });
      await toolbar.getByRole("button", { name: "All Model tools" }).waitFor();
      const { letters, cut, buttons } = (await r.page.evaluate(faults(workspace + " tools"))) as {
        letters: string[];
        cut: string[];
        buttons: number;
      };
      expect(buttons, workspace + " tools").toBeGreaterThan(3);
      if (letters.length > 0 || cut.length > 0) found[workspace] = { letters, cut };
      if (workspace === "FEA" || workspace === "Assembly")
        await r.page.screenshot({ path: ARTIFACTS + "/ribbon-" + workspace.toLowerCase() + ".png" });
    }
    expect(found).toEqual({});
  });
});
