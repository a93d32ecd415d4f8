// The sketch modify tools in mock mode, used as a person would: trim shows the piece it would
// remove, fillet takes a typed radius in its value box, offset previews a whole chain, Move/Copy
// takes its values in its panel, and since
// the mock backend carries out none of these ops, each ends in its clear error toast with the
// sketch left as it was.
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { ARTIFACTS, HOOK, type PageRun, pageSuite } from "./harness";
import { at, clickAt, FLOW_MS, newSketch, OVERLAY } from "./sketchPage";

const suite = pageSuite();

const live = (r: PageRun) => r.page.evaluate(`JSON.stringify(${HOOK}.sketchSession.liveSketch())`);

async function moveTo(r: PageRun, u: number, v: number): Promise<void> {
  const p = await at(r, u, v);
  await r.page.mouse.move(p.x, p.y, { steps: 4 });
}

const count = (r: PageRun, selector: string) =>
  r.page.evaluate(`document.querySelectorAll(${JSON.stringify(OVERLAY + " " + selector)}).length`);

/** The op's error toast shows, and the sketch is what it was before. */
async function refused(r: PageRun, op: string, before: { sketch: unknown; undo: unknown }): Promise<void> {
  await r.page
    .getByText(op + " is not supported by the mock server")
    .first()
    .waitFor();
  expect(await live(r)).toEqual(before.sketch);
  expect(await r.page.evaluate(`${HOOK}.sketchSession.undoDepth()`)).toBe(before.undo);
  expect(await r.page.evaluate(`${HOOK}.sketch.getState().lastEdit`)).toBeNull();
}

describe("the sketch modify tools in mock mode", () => {
  it(
    "preview trim, fillet, offset and a move, take typed values, and end refused ops with the sketch unchanged",
    async () => {
      const r = await newSketch(suite);
      await r.page.getByRole("button", { name: "Grid snap" }).click();
      await r.until(`${HOOK}.sketch.getState().gridSnap === false`, "grid snap off");

      // A rectangle, and a line crossing its bottom edge at x = 30.
      await r.page.keyboard.press("r");
      await clickAt(r, 10, 10);
      await clickAt(r, 50, 40);
      await r.page.keyboard.press("l");
      await clickAt(r, 30, 0);
      await clickAt(r, 30, 20);
      await r.page.keyboard.press("Escape");
      await r.until(`${HOOK}.sketch.getState().pending.length === 0`, "the geometry confirmed");
      await r.until(
        `${HOOK}.sketchSession.liveSketch().entities.filter((e) => e.type === "line").length === 5`,
        "five lines",
      );
      const before = {
        sketch: await live(r),
        undo: await r.page.evaluate(`${HOOK}.sketchSession.undoDepth()`),
      };

      // Trim: the piece of the bottom edge between the crossing and the corner is shown going.
      await r.page.keyboard.press("t");
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().tool`)).toBe("trim");
      await r.page.getByText("Click the part of a curve to remove").waitFor();
      await moveTo(r, 40, 10);
      await r.until(
        `document.querySelectorAll("${OVERLAY} .sk-modify-remove").length === 1`,
        "the trim piece",
      );
      expect(await count(r, ".sk-modify-mark")).toBe(1);
      await clickAt(r, 40, 10);
      await refused(r, "sketch.trim", before);

      // Fillet: pick the corner, type the radius in the value box, see the arc, Enter.
      await r.page.getByRole("button", { name: "Sketch Fillet" }).click();
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().tool`)).toBe("fillet");
      await clickAt(r, 10, 10);
      const box = r.page.getByRole("group", { name: "Fillet radius input" });
      await box.waitFor();
      const radius = box.getByRole("textbox", { name: "Fillet radius" });
      await r.until(
        `document.activeElement?.getAttribute("aria-label") === "Fillet radius"`,
        "the radius focused",
      );
      await r.page.keyboard.type("4 mm");
      expect(await radius.inputValue()).toBe("4 mm");
      await box.getByText("= 4 mm").waitFor();
      await r.until(`document.querySelectorAll("${OVERLAY} .sk-modify-add").length === 1`, "the fillet arc");
      await r.page.screenshot({ path: join(ARTIFACTS, "sketch-modify-fillet.png") });
      await r.page.keyboard.press("Enter");
      await refused(r, "sketch.fillet", before);
      // Escape drops the corner first, then the tool.
      await r.page.keyboard.press("Escape");
      await r.until(
        `document.querySelector("[aria-label='Fillet radius input']") === null`,
        "the box closed",
      );
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().tool`)).toBe("fillet");
      await r.page.keyboard.press("Escape");
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().tool`)).toBe("select");

      // Offset: the rectangle's chain lights up under the cursor; a click takes it, and the
      // offset follows the cursor until a distance is typed.
      await r.page.getByRole("button", { name: "Offset", exact: true }).click();
      await moveTo(r, 20, 40);
      await r.until(`document.querySelectorAll("${OVERLAY} .sk-modify-hover").length === 4`, "the chain");
      await clickAt(r, 20, 40);
      await moveTo(r, 20, 45);
      await r.until(`document.querySelectorAll("${OVERLAY} .sk-modify-add").length > 0`, "the offset chain");
      const offsetBox = r.page.getByRole("group", { name: "Offset distance input" });
      await offsetBox.getByRole("textbox", { name: "Offset distance" }).fill("3 mm");
      await offsetBox.getByText("= 3 mm").waitFor();
      await r.page.screenshot({ path: join(ARTIFACTS, "sketch-modify-offset.png") });
      await offsetBox.getByRole("button", { name: "Apply" }).click();
      await refused(r, "sketch.offset", before);
      await r.page.keyboard.press("Escape");
      await r.page.keyboard.press("Escape");

      // Move/Copy: its panel takes the values for the selected line and previews the move.
      await clickAt(r, 30, 5);
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().selection.length`)).toBe(1);
      await r.page.keyboard.press("m");
      const panel = r.page.getByRole("dialog", { name: "Move/Copy" });
      await panel.getByText("1 selected").waitFor();
      await panel.getByRole("textbox", { name: "X distance" }).fill("5 mm");
      await r.until(`document.querySelectorAll("${OVERLAY} .sk-modify-add").length === 1`, "the moved line");
      await panel.getByRole("button", { name: "OK" }).click();
      await refused(r, "sketch.transform", before);

      // Text: a click places it, the box takes the text, the overlay shows it where it goes.
      await r.page.getByRole("button", { name: "Text", exact: true }).click();
      await clickAt(r, 60, 20);
      const textBox = r.page.getByRole("group", { name: "Text input" });
      await r.until(`document.activeElement?.getAttribute("aria-label") === "Text"`, "the text focused");
      await r.page.keyboard.type("Talvo");
      await r.until(
        `document.querySelector("${OVERLAY} .sk-modify .sk-text.preview")?.textContent === "Talvo"`,
        "the placed text drawn",
      );
      await r.page.screenshot({ path: join(ARTIFACTS, "sketch-modify-text.png") });
      await textBox.getByRole("button", { name: "Apply" }).click();
      await refused(r, "sketch.add_text", before);
    },
    FLOW_MS,
  );
});
