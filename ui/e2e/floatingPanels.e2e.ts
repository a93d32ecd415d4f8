// Floating panels in mock mode, as a person meets them: they open inside the viewport's area
// (below the ribbon, above the timeline; narrower than their own width when the area is) and
// never over the header's buttons, come back in when dragged or remembered outside it, keep a
// gap from the panels already open and from the navigation bar's buttons, and Escape closes the
// last one opened.
import { describe, expect, it } from "vitest";
import { ARTIFACTS, hasDocument, HOOK, type PageRun, pageSuite } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

type Box = { left: number; top: number; right: number; bottom: number };

const boxOf = (r: PageRun, selector: string) =>
  r.page.evaluate(`(() => {
    const b = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { left: b.left, top: b.top, right: b.right, bottom: b.bottom };
  })()`) as Promise<Box>;

const VIEWPORT = 'section[aria-label="Viewport"]';
const panel = (testId: string) => `[data-testid="${testId}"]`;

/** Fully inside, to the pixel. */
function expectInside(inner: Box, outer: Box, what: string): void {
  expect(inner.left, what + " left").toBeGreaterThanOrEqual(outer.left - 0.5);
  expect(inner.top, what + " top").toBeGreaterThanOrEqual(outer.top - 0.5);
  expect(inner.right, what + " right").toBeLessThanOrEqual(outer.right + 0.5);
  expect(inner.bottom, what + " bottom").toBeLessThanOrEqual(outer.bottom + 0.5);
}

const overlap = (a: Box, b: Box) =>
  a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

/** A layout remembered from a larger window: far above and left of the viewport. */
/** Routing's Route Checks, then its Lists, opened from the ribbon; gives the ribbon's tool by name. */
async function openChecksThenLists(r: PageRun) {
  await r.page.getByRole("tab", { name: "Routing" }).click();
  const tools = r.page.getByRole("toolbar", { name: "Routing tools" });
  const tool = (name: string) => tools.getByRole("button", { name, exact: true });
  await tool("Route Checks").click();
  await r.page.locator(panel("routing-checks")).waitFor();
  await tool("Lists").click();
  await r.page.locator(panel("routing-lists")).waitFor();
  return tool;
}

/** Route Checks and Lists both stand in the viewport, neither over the other. */
async function expectChecksBesideLists(r: PageRun) {
  const viewport = await boxOf(r, VIEWPORT);
  const checks = await boxOf(r, panel("routing-checks"));
  const lists = await boxOf(r, panel("routing-lists"));
  expectInside(checks, viewport, "Route Checks");
  expectInside(lists, viewport, "Lists");
  expect(overlap(checks, lists), "Lists over Route Checks").toBe(false);
}

/**
 * Page-side: what lies over a button of the navigation bar (the element at the button's centre
 * is not the button) or brings two floating panels closer than their 10 px gap, named; "" when
 * nothing does.
 */
const COVERED = `(() => {
  const faults = [];
  const name = (element) => element?.getAttribute("aria-label") ?? element?.tagName ?? "nothing";
  for (const button of document.querySelectorAll('[aria-label="View navigation"] button')) {
    const b = button.getBoundingClientRect();
    const top = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);
    if (!button.contains(top))
      faults.push(name(button) + " under " + name(top?.closest("section[role=dialog]") ?? top));
  }
  const panels = [...document.querySelectorAll("section[role=dialog]")]
    .map((panel) => [panel, panel.getBoundingClientRect()])
    .filter(([, b]) => b.width > 0 && b.height > 0);
  panels.forEach(([panel, a], i) => {
    for (const [other, b] of panels.slice(i + 1)) {
      const gap = Math.max(b.left - a.right, a.left - b.right, b.top - a.bottom, a.top - b.bottom);
      if (gap < 9.5) faults.push(name(panel) + " and " + name(other) + " " + gap.toFixed(1) + " px apart");
    }
  });
  return faults.join("; ");
})()`;

/** No panel lies over the navigation bar's buttons or closer to another than the gap, once placed. */
async function expectNothingCovered(r: PageRun, what: string) {
  try {
    await r.until(`${COVERED} === ""`, what + " clear of the navigation bar and of each other", 20_000);
  } catch {
    expect(await r.page.evaluate(COVERED), what).toBe("");
  }
}

const SIZES = [
  { width: 1400, height: 900 },
  { width: 1024, height: 768 },
];

const REMEMBERED_OUTSIDE = `localStorage.setItem("kelda.dialogs.layout", JSON.stringify({
  "assembly-interference": { x: -3000, y: -900 },
}));`;

describe("floating panels", () => {
  it.each(SIZES)(
    "open inside the viewport, never over the header, and come back in when dragged or remembered outside ($width × $height)",
    async (size) => {
      const r = await suite.open("/?mock=1", hasDocument, REMEMBERED_OUTSIDE);
      await r.page.setViewportSize(size);
      await r.page.evaluate(`${HOOK}.mainStore.getState().setWorkspace("Assembly")`);
      const tools = r.page.getByRole("toolbar", { name: "Assembly tools" });

      await tools.getByRole("button", { name: "BOM", exact: true }).click();
      await r.page.locator(panel("assembly-panel-bom")).waitFor();
      const viewport = await boxOf(r, VIEWPORT);
      const header = await boxOf(r, "header");
      let bom = await boxOf(r, panel("assembly-panel-bom"));
      expectInside(bom, viewport, "the bill of materials");
      expect(overlap(bom, header), "the bill of materials over the header").toBe(false);

      // Dragged by its header up over the header's buttons and off to the left, and let go.
      const title = r.page.locator(panel("assembly-panel-bom") + " header h2");
      const grip = await title.boundingBox();
      await r.page.mouse.move(grip!.x + 10, grip!.y + 5);
      await r.page.mouse.down();
      await r.page.mouse.move(grip!.x - 200, grip!.y - 100, { steps: 4 });
      await r.page.mouse.move(grip!.x - 3000, grip!.y - 400, { steps: 4 });
      await r.page.mouse.up();
      bom = await boxOf(r, panel("assembly-panel-bom"));
      expectInside(bom, viewport, "the bill of materials let go");
      expect(bom.left).toBeLessThanOrEqual(viewport.left + 0.5);

      // Remembered far outside: opened inside.
      await tools.getByRole("button", { name: "Interference", exact: true }).click();
      await r.page.locator(panel("assembly-panel-interference")).waitFor();
      expectInside(await boxOf(r, panel("assembly-panel-interference")), viewport, "the interference check");
    },
  );

  it.each(SIZES)(
    "keep the sketch status clear of the navigation bar's buttons ($width × $height)",
    async (size) => {
      const r = await suite.openMockDocument(size);
      await r.page.getByRole("button", { name: "Create Sketch" }).first().click();
      await r.page.getByTestId("create-sketch").getByRole("button", { name: "XY", exact: true }).click();
      const status = r.page.locator(panel("sketch-status"));
      await status.getByText("Fully constrained").waitFor();
      await expectNothingCovered(r, "the sketch status");
      await r.page.screenshot({ path: `${ARTIFACTS}/panels-sketch-status-${size.width}.png` });
    },
  );

  it.each(SIZES)(
    "keep Flat Pattern a gap below the Unfold dialog, also when that one grows a little ($width × $height)",
    async (size) => {
      const r = await suite.openMockDocument(size);
      await r.page.evaluate(`${HOOK}.mainStore.getState().setWorkspace("Sheet Metal")`);
      const tools = r.page.getByRole("toolbar", { name: "Sheet Metal tools" });
      await tools.getByRole("button", { name: "Unfold", exact: true }).click();
      const unfold = r.page.locator(panel("feature-dialog"));
      await unfold.getByRole("button", { name: "OK" }).waitFor();
      await tools.getByRole("button", { name: "Flat Pattern", exact: true }).click();
      await r.page
        .locator(panel("flat-pattern"))
        .getByText("No sheet-metal body yet", { exact: false })
        .waitFor();
      await expectNothingCovered(r, "Flat Pattern beside Unfold");
      await r.page.screenshot({ path: `${ARTIFACTS}/panels-flat-pattern-${size.width}.png` });

      // Unfold's content grows by less than the gap: Flat Pattern steps down again.
      const grown = await boxOf(r, panel("feature-dialog"));
      await unfold.evaluate((dialog) => {
        const body = dialog.querySelector(":scope > div") as HTMLElement;
        body.style.paddingBottom = parseFloat(getComputedStyle(body).paddingBottom) + 6 + "px";
      });
      await r.until(
        `document.querySelector('${panel("feature-dialog")}').getBoundingClientRect().bottom > ${grown.bottom + 5}`,
        "Unfold grown",
      );
      await expectNothingCovered(r, "Flat Pattern beside the grown Unfold");
    },
  );

  // At 1024 × 768 with Notes open, 448 px are left to the viewport: a panel wider than that opens
  // narrower, inside it, its body scrolling sideways; with Notes closed it has its width again.
  it.each([
    {
      workspace: "Sheet Metal",
      tool: "Flat Pattern",
      testId: "flat-pattern",
      text: "No sheet-metal body yet",
      width: 460,
    },
    {
      workspace: "Routing",
      tool: "Flatten Harness",
      testId: "routing-nailboard",
      text: "The document has no harness or cable route.",
      width: 520,
    },
  ])(
    "open inside a viewport narrower than them, beside the Notes panel ($tool at 1024 × 768)",
    async ({ workspace, tool, testId, text, width }) => {
      const r = await suite.openMockDocument({ width: 1024, height: 768 });
      await r.page.getByRole("button", { name: "Notes (0 open)" }).click();
      await r.page.getByRole("complementary", { name: "Notes", exact: true }).waitFor();
      await r.page.evaluate(`${HOOK}.mainStore.getState().setWorkspace(${JSON.stringify(workspace)})`);
      await r.page
        .getByRole("toolbar", { name: workspace + " tools" })
        .getByRole("button", { name: tool, exact: true })
        .click();
      const opened = r.page.locator(panel(testId));
      await opened.getByText(text, { exact: false }).waitFor();
      const viewport = await boxOf(r, VIEWPORT);
      expect(viewport.right - viewport.left, "the viewport's width").toBeLessThan(width);
      expectInside(await boxOf(r, panel(testId)), viewport, tool);
      expectInside(await boxOf(r, panel(testId) + " header h2"), viewport, tool + "'s title");
      await r.page.screenshot({ path: `${ARTIFACTS}/panels-narrow-${testId}.png` });

      await r.page.getByRole("button", { name: "Close notes" }).click();
      await r.until(
        `document.querySelector('${panel(testId)}').getBoundingClientRect().width === ${width}`,
        tool + " at its own width again",
      );
      expectInside(await boxOf(r, panel(testId)), await boxOf(r, VIEWPORT), tool + " with Notes closed");
    },
  );

  it("of one corner lie beside each other, and Escape closes the last one opened, then the one before", async () => {
    const r = await suite.openMockDocument({ width: 1400, height: 900 });
    const tool = await openChecksThenLists(r);
    await expectChecksBesideLists(r);

    await r.page.keyboard.press("Escape");
    await r.page.locator(panel("routing-lists")).waitFor({ state: "detached" });
    expect(await r.page.evaluate(`${HOOK}.routingStore.getState().checksOpen`)).toBe(true);
    await r.page.keyboard.press("Escape");
    await r.page.locator(panel("routing-checks")).waitFor({ state: "detached" });
    expect(await tool("Route Checks").getAttribute("aria-pressed")).toBe("false");
  });

  it("of one corner stay clear of each other when the first one grows as its answer comes", async () => {
    const r = await suite.openMockDocument({ width: 1400, height: 900 });
    // The checks' answer is held until Lists is open, then it lists eight issues.
    await r.page.evaluate(`(() => {
      const client = ${HOOK}.session.client;
      const request = client.request.bind(client);
      const issues = Array.from({ length: 8 }, (_, i) => ({
        route: "r1", kind: "bend_radius", severity: "error", message: "Bend " + (i + 1) + " is tighter than its least bend radius",
      }));
      let release;
      window.__checked = new Promise((resolve) => (release = resolve));
      window.__releaseCheck = () => release({ ok: false, errors: 8, warnings: 0, issues });
      client.request = (method, ...rest) =>
        method === "routing.check" ? window.__checked : request(method, ...rest);
    })()`);
    await openChecksThenLists(r);
    const before = await boxOf(r, panel("routing-checks"));
    await r.page.evaluate("window.__releaseCheck()");
    const issues = r.page.locator(panel("routing-checks")).getByRole("listbox", { name: "Route issues" });
    await issues.getByText("Bend 8 is tighter than its least bend radius").waitFor();
    // The checks grew upwards from their corner; Lists stepped up out of their way.
    await r.until(
      `(() => {
        const box = (id) => document.querySelector('[data-testid="' + id + '"]').getBoundingClientRect();
        const [checks, lists] = [box("routing-checks"), box("routing-lists")];
        return checks.height > ${before.bottom - before.top} + 100 && lists.bottom <= checks.top;
      })()`,
      "Lists above the grown checks",
    );
    await expectChecksBesideLists(r);
    await r.page.screenshot({ path: ARTIFACTS + "/routing-checks-grown.png" });
  });
});
