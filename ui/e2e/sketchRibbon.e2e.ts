// The sketch editor's ribbon follows the sketcher's tool: a tool chosen from the ribbon or by
// its key is lit, and once Escape ends it the ribbon shows the tool the sketcher is back on.
import { describe, expect, it } from "vitest";
import { HOOK, type PageRun, pageSuite } from "./harness";
import { FLOW_MS, newSketch } from "./sketchPage";

const suite = pageSuite();

const pressed = (r: PageRun, name: string) =>
  r.page.getByRole("toolbar", { name: "Sketch tools" }).getByRole("button", { name, exact: true });

const pressedIs = (name: string, on: boolean) =>
  `document.querySelector('[aria-label="Sketch tools"] button[aria-label="${name}"]')?.getAttribute("aria-pressed") === "${on}"`;

describe("the sketch editor's ribbon", () => {
  it(
    "lights a tool while it is chosen and no longer once Escape ends it",
    async () => {
      const r = await newSketch(suite);
      // From the ribbon: 2-Point Rectangle.
      await pressed(r, "2-Point Rectangle").click();
      await r.until(`${HOOK}.sketch.getState().tool === "rect2"`, "the rectangle tool");
      await r.until(pressedIs("2-Point Rectangle", true), "the rectangle button lit");
      await r.page.keyboard.press("Escape");
      await r.until(`${HOOK}.sketch.getState().tool === "select"`, "the select tool after Escape");
      await r.until(pressedIs("2-Point Rectangle", false), "the rectangle button no longer lit");
      // By its key: Line.
      await r.page.keyboard.press("l");
      await r.until(`${HOOK}.sketch.getState().tool === "line"`, "the line tool");
      await r.until(pressedIs("Line", true), "the line button lit");
      await r.page.keyboard.press("Escape");
      await r.until(`${HOOK}.sketch.getState().tool === "select"`, "the select tool after Escape");
      await r.until(pressedIs("Line", false), "the line button no longer lit");
      expect(await pressed(r, "2-Point Rectangle").getAttribute("aria-pressed")).toBe("false");
    },
    FLOW_MS,
  );
});
