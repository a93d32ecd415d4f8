// Comment on selection in mock mode with the demonstration bodies: the C key
// and the floating button, the composer's names for what is selected, the one
// destination a server without the assistant leaves, the mock's refusal of the
// note, the values it cannot name, and the branch view that keeps it shut.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { ARTIFACTS, drawAtRest, HOOK, type PageRun, pageSuite } from "./harness";
import { newSketch } from "./sketchPage";

const CANVAS = "[data-testid=viewport] canvas";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

interface Ref {
  bodyId: string;
  kind: string;
  name: string;
}

async function fixture(): Promise<PageRun> {
  const run = await suite.open("/?mock=1", undefined, undefined, 60_000);
  await run.page.setViewportSize({ width: 1400, height: 900 });
  await run.until(`${HOOK}?.viewport != null`, "the viewport");
  await run.page.evaluate(`${HOOK}.loadFixture("demo")`);
  await run.until(`document.querySelector("${CANVAS}")?.dataset.meshLoaded === "true"`, "the fixture");
  await run.page.evaluate(`(() => { const v = ${HOOK}.viewport; v.setView("iso"); v.rig.step(1e12); })()`);
  // The selection items name the assistant's availability only once the session list was refused.
  await run.until(`${HOOK}.assistantStore.getState().supported === false`, "the refused session list");
  return run;
}

/** Picks of the box: the first `faces` faces, `edges` edges and `vertices` vertices of its mesh. */
const boxRefs = (r: PageRun, faces: number, edges: number, vertices: number) =>
  r.page.evaluate(`(() => {
    const meta = ${HOOK}.viewport.bodyMeta("box");
    const of = (list, kind, n) => list.slice(0, n).map((e) => ({ bodyId: "box", kind, name: e.name }));
    return [...of(meta.faces, "face", ${faces}), ...of(meta.edges, "edge", ${edges}), ...of(meta.vertices, "vertex", ${vertices})];
  })()`) as Promise<Ref[]>;

async function select(r: PageRun, refs: Ref[]): Promise<void> {
  await r.page.evaluate(`(() => {
    const s = ${HOOK}.selection.getState();
    s.clear();
    for (const ref of ${JSON.stringify(refs)}) s.select(ref, "add");
  })()`);
}

const toast = (r: PageRun, text: string) =>
  r.until(
    `${HOOK}.mainStore.getState().toasts.some((t) => t.text === ${JSON.stringify(text)})`,
    "the toast " + text,
  );

const composer = (page: Page) => page.getByRole("region", { name: "Comment on selection" });

/** Presses a key with the focus on the page's body, as after a click on the canvas. */
async function press(page: Page, key: string): Promise<void> {
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press(key);
}

describe("comment on selection", () => {
  it("opens on C or the button over a selection, names it, and sends only a note to the mock, which refuses it", async () => {
    const r = await fixture();
    const { page } = r;

    await press(page, "c");
    await toast(r, "Select geometry, a feature or a sketch element to comment on.");
    expect(await composer(page).count()).toBe(0);

    await select(r, await boxRefs(r, 2, 1, 0));
    const button = page.getByRole("button", { name: "Comment on selection" });
    await button.waitFor();
    await press(page, "c");
    const box = composer(page);
    await box.waitFor();
    expect(await box.getByText("<3 items>").count()).toBe(1);
    expect(await box.getByLabel("Selection", { exact: true }).textContent()).toBe("2 faces, 1 edge");
    expect(await button.count()).toBe(0);

    // A server without the assistant leaves the note, which waits for text.
    const radios = box.getByRole("group", { name: "Where does it go?" }).getByRole("radio");
    const enabled = await radios.evaluateAll((list) =>
      list.filter((r) => !(r as HTMLInputElement).disabled).map((r) => r.closest("label")?.textContent),
    );
    expect(enabled).toEqual(["Note onlyPinned to the selection as a note. No assistant is involved."]);
    expect(await box.getByRole("radio", { name: /Note only/ }).isChecked()).toBe(true);
    const send = box.getByRole("button", { name: "Send" });
    expect(await send.isDisabled()).toBe(true);
    // C typed in the comment field is text, not a second composer.
    await box.getByRole("textbox", { name: "Comment" }).pressSequentially("cut this corner");
    expect(await box.getByRole("textbox", { name: "Comment" }).inputValue()).toBe("cut this corner");
    await drawAtRest(r);
    await page.screenshot({ path: ARTIFACTS + "/comment-composer.png" });
    await send.click();
    await r.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.kind === "error")`,
      "the mock's refusal of the note",
    );
    await page.getByRole("button", { name: "Send" }).waitFor();
    expect(await box.getByRole("textbox", { name: "Comment" }).inputValue()).toBe("cut this corner");

    await box.getByRole("radio", { name: "Edit values" }).click();
    await box.getByText("No parameters or dimensions drive this selection.").waitFor();

    await page.keyboard.press("Escape");
    await box.waitFor({ state: "detached" });

    await select(r, await boxRefs(r, 0, 0, 2));
    await press(page, "c");
    await composer(page).waitFor();
    expect(await composer(page).getByLabel("Selection", { exact: true }).textContent()).toBe("2 vertices");
    await composer(page).getByRole("button", { name: "Cancel" }).click();
    await composer(page).waitFor({ state: "detached" });

    // C typed into a text field is the letter.
    const filter = page.getByRole("searchbox", { name: "Filter the browser" });
    await filter.click();
    await page.keyboard.press("c");
    expect(await filter.inputValue()).toBe("c");
    expect(await composer(page).count()).toBe(0);
    await filter.fill("");

    // With a session's branch in the viewport there is no button and nothing opens.
    await page.evaluate(`${HOOK}.assistantStore.getState().set({ branchView: {
      sessionId: null, branch: "proposal", qovr: null, revision: -1, error: null, diff: null,
      at: null, base: null, label: null, doc: null } })`);
    await page.getByRole("button", { name: "Comment on selection" }).waitFor({ state: "detached" });
    await page.evaluate(`${HOOK}.composer.open()`);
    await toast(r, "Back to main to comment: the viewport shows a session's branch.");
    expect(await composer(page).count()).toBe(0);
  });

  it("in a sketch, C is the sketcher's and Shift+C answers; the feature menu comments on its feature", async () => {
    const r = await newSketch(suite);
    const { page } = r;
    await press(page, "c");
    await r.until(`${HOOK}.sketch.getState().tool === "circle"`, "the circle tool");
    expect(await composer(page).count()).toBe(0);
    await press(page, "Escape");
    await press(page, "Shift+C");
    // The new sketch is the browser's selected feature: the composer opens on it.
    await composer(page).waitFor();
    expect(await composer(page).getByText("<feature>").count()).toBe(1);
    await page.screenshot({ path: ARTIFACTS + "/comment-in-sketch.png" });
    await page.keyboard.press("Escape");
    await composer(page).waitFor({ state: "detached" });

    // The browser's feature menu comments on the feature it was opened on.
    await page.locator("[data-feature-row]").filter({ hasText: "Sketch1" }).click({ button: "right" });
    await page.getByRole("menuitem", { name: "Comment…" }).click();
    await composer(page).waitFor();
    expect(await composer(page).getByLabel("Selection", { exact: true }).textContent()).toBe("Sketch1");
  });
});
