// Dimensions in mock mode, used as a person would: the dimension tool picks a line, a click
// places the value box, an expression sets the length; a duplicate shows as redundant, a
// conflicting one marks both, and two dimensions on a rectangle at the origin fully constrain it.
import { describe, expect, it } from "vitest";
import { HOOK, type PageRun, pageSuite } from "./harness";
import {
  clickAt,
  FLOW_MS,
  liveSketch,
  newSketch,
  openSpot,
  OVERLAY,
  settled,
  type SketchRecord,
  type Vec2,
} from "./sketchPage";

const suite = pageSuite();

const point = (s: SketchRecord, id: string): Vec2 => {
  const p = s.entities.find((e) => e.id === id)!;
  return [p.x!, p.y!];
};

const ends = (s: SketchRecord, lineId: string): [Vec2, Vec2] => {
  const l = s.entities.find((e) => e.id === lineId)!;
  return [point(s, l.start!), point(s, l.end!)];
};

const lengthOf = (s: SketchRecord, lineId: string) => {
  const [a, b] = ends(s, lineId);
  return Math.hypot(b[0] - a[0], b[1] - a[1]);
};

const along = ([a, b]: [Vec2, Vec2], t: number): Vec2 => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];

const statusText = (r: PageRun, id: string) =>
  r.page.evaluate(`document.querySelector("[data-testid=${id}]")?.textContent ?? ""`) as Promise<string>;

const VALUE_BOX = { role: "group", name: "Dimension value" } as const;

/** How long a read waits for the page to follow a click or a key: only a hung run takes this long. */
const FOLLOW = { timeout: 60_000 };

/** A store field of the sketch, read again until it holds what the test expects. */
const sketchState = (r: PageRun, field: string) => () =>
  r.page.evaluate(`${HOOK}.sketch.getState().${field}`) as Promise<unknown>;

/** The value box's input took the focus, with its text selected for typing over. */
const typing = (r: PageRun) =>
  r.until(
    `document.activeElement?.getAttribute("aria-label") === "Dimension expression"`,
    "the focus in the value box",
  );

/**
 * Dimensions a line with the dimension tool: a pick on the line, a click at `place` (moved to
 * where nothing covers the canvas) opens the value box, `text` typed over the measured value,
 * then Enter, or a click elsewhere in the sketch, commits. Answers the text the box opened with.
 */
async function dimensionLine(
  r: PageRun,
  lineId: string,
  place: Vec2[],
  text: string | null,
  commitBy: "Enter" | Vec2[] = "Enter",
): Promise<string> {
  const count = ((await liveSketch(r)).dimensions ?? []).length;
  if ((await r.page.evaluate(`${HOOK}.sketch.getState().tool`)) !== "dimension")
    await r.page.keyboard.press("d");
  const line = ends(await liveSketch(r), lineId);
  const pick = await openSpot(
    r,
    [0.3, 0.7, 0.4, 0.6].map((t) => along(line, t)),
  );
  await clickAt(r, ...pick);
  await expect.poll(sketchState(r, "picks"), FOLLOW).toEqual([{ id: lineId, type: "line" }]);
  await clickAt(r, ...(await openSpot(r, place)));
  const input = r.page.getByRole(VALUE_BOX.role, { name: VALUE_BOX.name }).getByRole("textbox", {
    name: "Dimension expression",
  });
  await input.waitFor();
  await typing(r);
  const measured = await input.inputValue();
  if (text !== null) await r.page.keyboard.type(text);
  if (commitBy === "Enter") await r.page.keyboard.press("Enter");
  else await clickAt(r, ...(await openSpot(r, commitBy)));
  await r.until(
    `(${HOOK}.sketchSession.liveSketch().dimensions ?? []).length === ${count + 1}`,
    "the dimension added",
  );
  await r.until(`${HOOK}.sketch.getState().dimInput === null`, "the value box closed");
  return measured;
}

/** The classes of each drawn dimension besides "sk-dim", by dimension id. */
const dimClasses = (r: PageRun) =>
  r.page
    .evaluate(`Object.fromEntries([...document.querySelectorAll("${OVERLAY} .sk-dim[data-dimension]")].map(
    (g) => [g.dataset.dimension, [...g.classList].filter((c) => c !== "sk-dim").sort()]))`) as Promise<
    Record<string, string[]>
  >;

const dimensionIds = async (r: PageRun) => ((await liveSketch(r)).dimensions ?? []).map((d) => d.id);

describe("dimensions in mock mode", () => {
  it(
    "sets a line's length from an expression and shows redundant and conflicting dimensions",
    async () => {
      const r = await newSketch(suite);
      await r.page.keyboard.press("l");
      await clickAt(r, 10, 10);
      await clickAt(r, 40, 10);
      await r.page.keyboard.press("Escape");
      await settled(r);
      const lineId = (await liveSketch(r)).entities.find((e) => e.type === "line")!.id;
      expect(lengthOf(await liveSketch(r), lineId)).toBeCloseTo(30, 6);

      // The value box opens with the measured length and previews the typed expression.
      await r.page.keyboard.press("d");
      await expect.poll(sketchState(r, "prompt"), FOLLOW).toBe("Pick a line, two points, a circle or an arc");
      const line = ends(await liveSketch(r), lineId);
      await clickAt(
        r,
        ...(await openSpot(
          r,
          [0.3, 0.7].map((t) => along(line, t)),
        )),
      );
      await expect
        .poll(sketchState(r, "prompt"), FOLLOW)
        .toBe("Click to place the dimension (or pick a second entity)");
      await clickAt(
        r,
        ...(await openSpot(r, [
          [25, 22],
          [20, 26],
          [30, 18],
        ])),
      );
      const box = r.page.getByRole(VALUE_BOX.role, { name: VALUE_BOX.name });
      const input = box.getByRole("textbox", { name: "Dimension expression" });
      await typing(r);
      await expect.poll(() => input.inputValue(), FOLLOW).toBe("30");
      await expect.poll(sketchState(r, "prompt"), FOLLOW).toBe("Type a value or expression, Enter to apply");
      // Escape closes the box without a change; the pick stays for another placement.
      await r.page.keyboard.press("Escape");
      await r.until(`${HOOK}.sketch.getState().dimInput === null`, "the value box closed by Escape");
      await expect.poll(sketchState(r, "picks"), FOLLOW).toEqual([{ id: lineId, type: "line" }]);
      expect((await liveSketch(r)).dimensions ?? []).toEqual([]);
      await clickAt(
        r,
        ...(await openSpot(r, [
          [25, 22],
          [20, 26],
          [30, 18],
        ])),
      );
      await typing(r);
      // An expression the backend cannot evaluate is refused; the box stays with the text typed.
      await r.page.keyboard.type("20 mm +");
      await r.page.keyboard.press("Enter");
      await r.until(
        `${HOOK}.mainStore.getState().toasts.some((t) => t.kind === "error")`,
        "the rejection's error toast",
      );
      await expect.poll(() => input.inputValue(), FOLLOW).toBe("20 mm +");
      expect((await liveSketch(r)).dimensions ?? []).toEqual([]);
      await r.page.keyboard.type(" 5");
      await r.until(
        `document.querySelector("[aria-label='Dimension value']")?.textContent.includes("= 25 mm")`,
        "the preview of the expression",
      );
      await r.page.keyboard.press("Enter");
      await r.until(`${HOOK}.sketch.getState().dimInput === null`, "the value box closed");
      await r.until(
        `(() => { const s = ${HOOK}.sketchSession.liveSketch(); const l = s.entities.find((e) => e.id === ${JSON.stringify(lineId)});
          const p = (id) => s.entities.find((e) => e.id === id);
          return Math.abs(Math.hypot(p(l.end).x - p(l.start).x, p(l.end).y - p(l.start).y) - 25) < 1e-6; })()`,
        "the line 25 mm long",
      );
      const [first] = (await liveSketch(r)).dimensions!;
      expect(first).toMatchObject({ type: "distance", a: lineId, driving: true, expression: "20 mm + 5" });
      await expect.poll(sketchState(r, "picks"), FOLLOW).toEqual([]);
      await expect.poll(sketchState(r, "tool"), FOLLOW).toBe("dimension");

      // The same length again is redundant: listed as such, the line marked, nothing moves.
      expect(
        await dimensionLine(
          r,
          lineId,
          [
            [25, -8],
            [20, -12],
            [30, -6],
          ],
          null,
        ),
      ).toBe("25");
      const [, duplicate] = await dimensionIds(r);
      await r.until(
        `(${HOOK}.sketch.getState().status?.redundant ?? []).includes(${JSON.stringify(duplicate)})`,
        "the duplicate reported redundant",
      );
      await r.page.getByRole("list", { name: "Redundant (consistent, can be deleted)" }).waitFor();
      await expect.poll(() => statusText(r, "sketch-status"), FOLLOW).toContain("Redundant: Dimension");
      await expect
        .poll(() => r.page.getByTestId("sketch-dof").getAttribute("data-tone"), FOLLOW)
        .toBe("warning");
      await r.until(
        `document.querySelector("${OVERLAY} .sk-curve[data-entity='${lineId}']")?.classList.contains("st-conflict")`,
        "the line drawn as affected",
      );
      expect(lengthOf(await liveSketch(r), lineId)).toBeCloseTo(25, 6);
      await expect.poll(() => dimClasses(r), FOLLOW).toEqual({ [first.id]: [], [duplicate]: ["conflict"] });

      // One undo step takes the duplicate back.
      await r.page.keyboard.press("Control+z");
      await r.until(`${HOOK}.sketchSession.liveSketch().dimensions.length === 1`, "the duplicate undone");
      await r.until(`(${HOOK}.sketch.getState().status?.redundant ?? []).length === 0`, "no redundancy left");

      // A different length conflicts: both dimensions are listed and the state says so.
      await dimensionLine(
        r,
        lineId,
        [
          [25, -8],
          [20, -12],
          [30, -6],
        ],
        "30",
      );
      const [driving, conflicting] = await dimensionIds(r);
      await r.until(
        `(() => { const c = ${HOOK}.sketch.getState().status?.conflicting ?? [];
          return c.includes(${JSON.stringify(driving)}) && c.includes(${JSON.stringify(conflicting)}); })()`,
        "both dimensions conflicting",
      );
      await r.until(
        `document.querySelectorAll("${OVERLAY} .sk-dim.conflict:not(.preview)").length === 2`,
        "both dimensions drawn in conflict",
      );
      const conflicts = r.page.getByRole("list", { name: "Conflicts" });
      await conflicts.waitFor();
      await expect.poll(() => conflicts.getByRole("listitem").count(), FOLLOW).toBe(2);
      await expect.poll(() => statusText(r, "sketch-state"), FOLLOW).toBe("Conflicting constraints");
      await expect
        .poll(() => r.page.getByTestId("sketch-dof").getAttribute("data-tone"), FOLLOW)
        .toBe("danger");

      // Editing the first dimension to driven ends the conflict: the line follows the other.
      await r.page.evaluate(`${HOOK}.sketchSession.editDimension(${JSON.stringify(driving)})`);
      await input.waitFor();
      await expect.poll(() => input.inputValue(), FOLLOW).toBe("20 mm + 5");
      await expect.poll(sketchState(r, "selectedItems"), FOLLOW).toEqual([driving]);
      await box.getByText("Driven", { exact: true }).click();
      await expect.poll(() => box.getByRole("checkbox", { name: "Driven" }).isChecked(), FOLLOW).toBe(true);
      await expect.poll(() => input.isDisabled(), FOLLOW).toBe(true);
      await box.getByRole("button", { name: "Apply dimension" }).click();
      await r.until(
        `${HOOK}.sketchSession.liveSketch().dimensions.find((d) => d.id === ${JSON.stringify(driving)}).driving === false`,
        "the dimension made driven",
      );
      await r.until(
        `(${HOOK}.sketch.getState().status?.conflicting ?? []).length === 0`,
        "the conflict gone",
      );
      await r.until(
        `document.querySelector("${OVERLAY} .sk-dim.conflict") === null`,
        "no dimension drawn in conflict",
      );
      await expect.poll(async () => (await dimClasses(r))[driving], FOLLOW).toEqual(["driven", "selected"]);
      await r.until(
        `(() => { const s = ${HOOK}.sketchSession.liveSketch(); const l = s.entities.find((e) => e.id === ${JSON.stringify(lineId)});
          const p = (id) => s.entities.find((e) => e.id === id);
          return Math.abs(Math.hypot(p(l.end).x - p(l.start).x, p(l.end).y - p(l.start).y) - 30) < 1e-6; })()`,
        "the line 30 mm long",
      );
    },
    FLOW_MS,
  );

  it(
    "fully constrains a rectangle at the origin with two dimensions",
    async () => {
      const r = await newSketch(suite);
      // From the origin (its corner snaps onto it) to the opposite corner.
      await r.page.keyboard.press("r");
      await clickAt(r, 0, 0);
      await clickAt(r, 40, 25);
      await settled(r);
      const s = await liveSketch(r);
      expect(s.constraints.filter((c) => c.type === "coincident" && c.a === "origin")).toHaveLength(1);
      await r.until(
        `document.querySelector("[data-testid=sketch-dof]")?.textContent === "DOF 2"`,
        "the width and height left free",
      );
      const lines = s.entities.filter((e) => e.type === "line").map((e) => e.id);
      const level = (id: string) => {
        const [a, b] = ends(s, id);
        return Math.abs(a[1] - b[1]) < 1e-9;
      };
      const bottom = lines.find((id) => level(id) && ends(s, id).every((p) => Math.abs(p[1]) < 1e-9))!;
      const right = lines.find((id) => !level(id) && ends(s, id).every((p) => Math.abs(p[0] - 40) < 1e-9))!;

      await dimensionLine(
        r,
        bottom,
        [
          [20, -10],
          [15, -14],
          [25, -8],
        ],
        "50",
      );
      await r.until(
        `document.querySelector("[data-testid=sketch-dof]")?.textContent === "DOF 1"`,
        "one degree of freedom left",
      );
      // A click elsewhere in the sketch commits the box as Enter does.
      const beside: Vec2[] = [
        [62, 12],
        [66, 15],
        [60, 8],
      ];
      await dimensionLine(r, right, beside, "30 mm", [
        [80, 40],
        [85, 45],
      ]);
      await r.until(
        `document.querySelector("[data-testid=sketch-state]")?.textContent === "Fully constrained"`,
        "the rectangle fully constrained",
      );
      await expect.poll(() => statusText(r, "sketch-dof"), FOLLOW).toBe("DOF 0");
      await expect
        .poll(() => r.page.getByTestId("sketch-dof").getAttribute("data-tone"), FOLLOW)
        .toBe("success");
      const done = await liveSketch(r);
      expect(lengthOf(done, bottom)).toBeCloseTo(50, 6);
      expect(lengthOf(done, right)).toBeCloseTo(30, 6);
      await expect.poll(() => r.page.locator(`${OVERLAY} .sk-curve.st-free`).count(), FOLLOW).toBe(0);
      await expect.poll(() => r.page.locator(`${OVERLAY} .sk-curve.st-fixed`).count(), FOLLOW).toBe(4);
      // Escape leaves the tool, the sketch stays open.
      await r.page.keyboard.press("Escape");
      await expect.poll(sketchState(r, "tool"), FOLLOW).toBe("select");
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().sketchId`)).not.toBeNull();
    },
    FLOW_MS,
  );
});
