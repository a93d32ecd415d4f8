// Notes and side panels in mock mode: the panel and its empty state, the new-note
// form against the mock's refusal of note operations, the panel's remembered and
// limited width, and notes placed in the shown document through the main store.
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { ARTIFACTS, HOOK, pageSuite, type PageRun, untilWidth } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

const ready = `${HOOK}?.tabs.getState().tabs.length === 1`;
const widthKey = "kelda.panel.notes.width";

const PANEL = 'aside[aria-label="Notes"]';
const panelOf = (page: Page) => page.getByRole("complementary", { name: "Notes", exact: true });
const panelWidthIs = (run: PageRun, width: number, what: string) => untilWidth(run, PANEL, width, what);

/**
 * Opens the empty Notes panel and waits for its own heading: the panel's frame shows at once and
 * is drawn anew when the panel's chunk came, so what is found in the frame before may be gone.
 */
async function openEmptyPanel(run: PageRun): Promise<void> {
  await run.page.getByRole("button", { name: "Notes (0 open)" }).click();
  await panelOf(run.page).getByRole("heading", { name: "Notes" }).waitFor();
}

/** Opens the new note's text box, focused, with the clipboard the test may write and paste. */
async function newNoteBox(run: PageRun): Promise<Locator> {
  await run.page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await run.page.getByRole("button", { name: "Notes (0 open)" }).click();
  await panelOf(run.page).getByRole("button", { name: "New note" }).click();
  const box = run.page.getByRole("form", { name: "New note" }).getByLabel("Note text");
  await box.click();
  return box;
}

/** Puts notes into the shown document, as the backend would send them. */
function setNotes(page: Page, comments: unknown[]): Promise<void> {
  return page.evaluate(`(() => {
    const state = ${HOOK}.mainStore.getState();
    state.set({ document: { ...state.document, comments: ${JSON.stringify(comments)} } });
  })()`);
}

/** Presses a note's "Show more" until its whole text is shown; answers how often. */
async function showAll(run: PageRun, note: Locator, name: string): Promise<number> {
  const more = note.getByRole("button", { name: "Show more" });
  const notice = note.getByRole("note");
  let presses = 0;
  while ((await more.count()) > 0) {
    const before = await notice.textContent();
    await more.click();
    presses++;
    // Either the next part is told or, with the last, the notice is gone.
    await run.until(
      `(() => { const n = document.querySelector('article[aria-label="${name}"] [role="note"]');
        return !n || n.textContent !== ${JSON.stringify(before)}; })()`,
      "the next part shown",
    );
  }
  return presses;
}

describe("notes panel", () => {
  it('opens from "Notes (0 open)" with its counts, filter and empty text', async () => {
    const run = await suite.open("/?mock=1", ready);
    await run.page.getByRole("button", { name: "Notes (0 open)" }).click();
    const panel = panelOf(run.page);
    // The panel's frame shows at once; its body comes with the panel's chunk.
    await panel.getByRole("heading", { name: "Notes" }).waitFor();
    expect(await panel.getByRole("heading", { name: "Notes" }).count()).toBe(1);
    expect(await panel.getByText("0 open · 0 resolved").count()).toBe(1);
    expect(await panel.getByLabel("Note filter").count()).toBe(1);
    for (const choice of ["Open", "Resolved", "All"])
      expect(await panel.getByRole("radio", { name: choice }).count()).toBe(1);
    expect(
      await panel.getByText("No notes yet. Select geometry and add a note to pin it to the model.").count(),
    ).toBe(1);
    await run.page.screenshot({ path: ARTIFACTS + "/notes-empty.png" });
  });

  it("adds a note only with text, offers no screenshot in mock mode, and keeps the form when refused", async () => {
    const run = await suite.open("/?mock=1", ready);
    await run.page.getByRole("button", { name: "Notes (0 open)" }).click();
    await panelOf(run.page).getByRole("button", { name: "New note" }).click();
    const form = run.page.getByRole("form", { name: "New note" });
    await form.waitFor();
    const add = form.getByRole("button", { name: "Add note" });
    expect(await add.isDisabled()).toBe(true);
    expect(await form.getByText("Attach viewport screenshot").count()).toBe(0);
    await form.getByLabel("Note text").fill("Thicken the rib");
    expect(await add.isDisabled()).toBe(false);
    await add.click();
    await run.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.text.includes("comment.create is not supported by the mock server"))`,
      "the mock's refusal as a toast",
    );
    expect(await form.isVisible()).toBe(true);
    expect(await form.getByLabel("Note text").inputValue()).toBe("Thicken the rib");
    expect(await panelOf(run.page).getByRole("button", { name: "New note" }).count()).toBe(0);
  });

  it("shows an open note with safe Markdown, and a resolved one only under All", async () => {
    const run = await suite.open("/?mock=1", ready);
    await setNotes(run.page, [
      {
        id: "t1",
        number: 1,
        text: "Make it **thicker** [x](javascript:alert(1)) <img src=x onerror=alert(1)>",
        author: { kind: "user", id: "ana" },
        created_at: "2024-03-05T09:07:00Z",
        anchors: [{ kind: "topo", ref: { feature_id: "f1", role: "face[2]", kind: "face" } }],
        anchor_status: [{ state: "ok" }],
        replies: [],
      },
      { id: "t2", number: 2, text: "Done already", status: "resolved", anchors: [], replies: [] },
    ]);
    const toggle = run.page.getByRole("button", { name: "Notes (1 open)" });
    await toggle.waitFor();
    await toggle.click();
    const first = run.page.getByRole("article", { name: "Note #1" });
    await first.waitFor();
    expect(await run.page.getByRole("article", { name: "Note #2" }).count()).toBe(0);
    expect(await first.locator("strong").textContent()).toBe("thicker");
    expect(await first.locator("a, img").count()).toBe(0);
    expect(await first.getByText("<img src=x onerror=alert(1)>").count()).toBe(1);
    await panelOf(run.page).getByRole("radio", { name: "All" }).click();
    await run.page.getByRole("article", { name: "Note #2" }).waitFor();
    await run.page.screenshot({ path: ARTIFACTS + "/notes-threads.png" });
  });

  it("reads a note's Markdown as CommonMark and GitHub do", async () => {
    const run = await suite.open("/?mock=1", ready);
    const text = [
      "caf&eacute; &hearts; &frac34;",
      "[x [y](http://a.b)] and [z](http://e.f)",
      "- [x] done\n\n- [ ] to do",
      "```\na\tb\n```",
      "mailto:ana@example.com and a.b@c.d-",
    ].join("\n\n");
    await setNotes(run.page, [
      { id: "t1", number: 1, text, author: { kind: "user", id: "ana" }, replies: [] },
    ]);
    await run.page.getByRole("button", { name: "Notes (1 open)" }).click();
    const note = run.page.getByRole("article", { name: "Note #1" });
    await note.waitFor();
    expect(await note.getByText("café ♥ ¾").count()).toBe(1);
    const links = note.locator("a");
    expect(await links.allTextContents()).toEqual(["y", "z", "mailto:ana@example.com"]);
    expect(await links.evaluateAll((all) => all.map((a) => a.getAttribute("href")))).toEqual([
      "http://a.b",
      "http://e.f",
      "mailto:ana@example.com",
    ]);
    // A loose task list: each box starts its item's paragraph.
    expect(await note.locator("li > p > [role=img][aria-label=Done]").count()).toBe(1);
    expect(await note.locator("li > p > [role=img][aria-label='Not done']").count()).toBe(1);
    expect(await note.locator("pre code").textContent()).toBe("a\tb");
    await run.page.screenshot({ path: ARTIFACTS + "/notes-commonmark.png" });
  });

  it("ends a table where a list starts, and keeps the marks inside a web address its own", async () => {
    const run = await suite.open("/?mock=1", ready);
    const text =
      "| Part | Qty |\n|---|---|\n| bolt | 4 |\n2. check the bolts\n3. then the nuts\n\n" +
      "See https://github.com/org/repo/blob/main/pkg/__init__.py, https://example.com/~alice/file~1.pdf,\n" +
      "*www.example.com/a_b_c_/d*e*f* and https://example.com/a&copy;";
    await setNotes(run.page, [
      { id: "t1", number: 1, text, author: { kind: "user", id: "ana" }, replies: [] },
    ]);
    await run.page.getByRole("button", { name: "Notes (1 open)" }).click();
    const note = run.page.getByRole("article", { name: "Note #1" });
    await note.waitFor();
    const table = note.getByRole("table");
    expect(await table.locator("tbody tr").allTextContents()).toEqual(["bolt4"]);
    const list = note.locator("ol");
    expect(await list.getAttribute("start")).toBe("2");
    expect(await list.locator("li").allTextContents()).toEqual(["check the bolts", "then the nuts"]);
    const links = note.locator("a");
    expect(await links.evaluateAll((all) => all.map((a) => [a.textContent, a.getAttribute("href")]))).toEqual(
      [
        [
          "https://github.com/org/repo/blob/main/pkg/__init__.py",
          "https://github.com/org/repo/blob/main/pkg/__init__.py",
        ],
        ["https://example.com/~alice/file~1.pdf", "https://example.com/~alice/file~1.pdf"],
        ["www.example.com/a_b_c_/d*e*f", "http://www.example.com/a_b_c_/d*e*f"],
        ["https://example.com/a", "https://example.com/a"],
      ],
    );
    // The address is in emphasis; nothing in the note is emphasised, struck through or strong besides.
    expect(await note.locator("em").allTextContents()).toEqual(["www.example.com/a_b_c_/d*e*f"]);
    expect(await note.locator("strong, del, s").count()).toBe(0);
    expect(await note.getByText("and https://example.com/a©").count()).toBe(1);
    await run.page.screenshot({ path: ARTIFACTS + "/notes-gfm-edges.png" });
  });
});

describe("note pins", () => {
  it("stand over the view, faded when facing away, and open the panel on their note", async () => {
    const run = await suite.open("/?mock=1", `${ready} && ${HOOK}.viewport != null`);
    const camera = await run.page.evaluate(`${HOOK}.viewport.getCameraState()`);
    const { target, direction, up, distance } = camera as Record<string, number[]> & { distance: number };
    // Each pin a little higher on screen than the one before.
    const place = (n: number) => target.map((v, k) => v + up[k] * distance * 0.1 * n);
    const note = (n: number, normal: number[], status = "open") => ({
      id: "t" + n,
      number: n,
      // The first note long: its card lays out only what its four lines can show.
      text: "Pin " + n + (n === 1 ? "\n" + "a line\n".repeat(20_000) : ""),
      status,
      author: { kind: "user", id: "ana" },
      anchors: [{ kind: "topo", ref: { feature_id: "f1", role: "face[" + n + "]", kind: "face" } }],
      anchor_status: [{ state: "ok", position: place(n), normal }],
      replies: [],
    });
    await setNotes(run.page, [
      note(1, direction),
      note(
        2,
        direction.map((v) => -v),
      ),
      note(3, direction, "resolved"),
    ]);
    const first = run.page.getByRole("button", { name: "Note 1", exact: true });
    await run.until(
      `[...document.querySelectorAll('[aria-label="Note pins"] button')].map((b) => b.style.visibility + ":" + b.dataset.faded).join() === "visible:false,visible:true"`,
      "two pins shown, the one facing away faded, none for the resolved note",
    );
    await first.hover();
    const card = run.page.getByRole("group", { name: "Note pins" }).getByRole("tooltip");
    await card.waitFor();
    expect((await card.locator("p").first().textContent())!.length).toBe(1000);
    await first.click();
    const article = run.page.getByRole("article", { name: "Note #1" });
    await article.waitFor();
    expect(await article.getByRole("button", { expanded: true }).count()).toBe(1);
  });
});

describe("long notes", () => {
  const items = (count: number) =>
    Array.from({ length: count }, (_, i) => `${i + 1}. item ${i + 1}`).join("\n");
  const longList = (page: Page) =>
    setNotes(page, [{ id: "l", number: 1, text: items(3_000), anchors: [], replies: [] }]);
  const ITEMS = 'article[aria-label="Note #1"] li';

  it("show a long numbered list's numbers whole, and keep the reader's place through Show more", async () => {
    const run = await suite.open("/?mock=1", ready);
    await longList(run.page);
    await run.page.getByRole("button", { name: "Notes (1 open)" }).click();
    const note = run.page.getByRole("article", { name: "Note #1" });
    const more = note.getByRole("button", { name: "Show more" });
    await more.waitFor();
    // Each item's number is drawn before its content, as wide as its text in the item's font; its
    // part's box clips what is drawn outside it.
    const clipped = await run.page.evaluate((selector) => {
      const context = document.createElement("canvas").getContext("2d")!;
      return [...document.querySelectorAll<HTMLLIElement>(selector)].flatMap((li, i) => {
        context.font = getComputedStyle(li).font;
        const marker = li.getBoundingClientRect().left - context.measureText(`${i + 1}. `).width;
        const part = li.closest(".zorvi-user-text > div")!.getBoundingClientRect().left;
        return marker < part - 0.5 ? [i + 1] : [];
      });
    }, ITEMS);
    expect(await note.locator("li").count()).toBe(2_000);
    expect(clipped).toEqual([]);
    // Read to the end of what is shown, then press "Show more": what was read stays where it was,
    // and the next item follows the last one shown.
    await more.scrollIntoViewIfNeeded();
    const place = (n: number) =>
      run.page.evaluate(
        ([selector, n]) => {
          const box = document.querySelectorAll(selector)[n - 1]?.getBoundingClientRect();
          return box && { top: box.top, bottom: box.bottom };
        },
        [ITEMS, n] as const,
      );
    const before = await Promise.all([1990, 2000].map(place));
    expect(before[1]!.bottom).toBeLessThan((await more.boundingBox())!.y);
    await more.click();
    await run.until(`document.querySelectorAll(${JSON.stringify(ITEMS)}).length === 3000`, "the next part");
    expect(await Promise.all([1990, 2000].map(place))).toEqual(before);
    const next = (await place(2001))!;
    expect(next.top - before[1]!.bottom).toBeGreaterThanOrEqual(0);
    expect(next.top - before[1]!.bottom).toBeLessThan(8);
    const numbered = await run.page.evaluate((selector) => {
      const li = document.querySelectorAll(selector)[2000];
      return li.parentElement!.firstElementChild === li ? li.parentElement!.getAttribute("start") : null;
    }, ITEMS);
    expect(numbered).toBe("2001");
    await note.locator("li").nth(1995).scrollIntoViewIfNeeded();
    await run.page.screenshot({ path: ARTIFACTS + "/notes-long-list.png" });
  });

  it("open a note with the id of another document's note at its first part", async () => {
    const run = await suite.open("/?mock=1", ready);
    await longList(run.page);
    await run.page.getByRole("button", { name: "Notes (1 open)" }).click();
    const note = run.page.getByRole("article", { name: "Note #1" });
    const notice = note.getByRole("note");
    const first = await notice.textContent();
    await note.getByRole("button", { name: "Show more" }).click();
    await run.until(
      `!document.querySelector('article[aria-label="Note #1"] [role="note"]')`,
      "the whole note",
    );
    // A second document with the same note, by its id and text, shown in its place.
    const second = await run.page.evaluate(`(async () => {
      const hook = ${HOOK};
      const { comments } = hook.mainStore.getState().document;
      const created = await hook.session.api.createDoc("Second");
      await hook.tabs.getState().openTab(created.doc_id, { ...created.document, comments });
      return created.doc_id;
    })()`);
    await run.until(
      `${HOOK}.mainStore.getState().docId === ${JSON.stringify(second)}`,
      "the second document",
    );
    await notice.waitFor();
    expect(await notice.textContent()).toBe(first);
  });
});

describe("side panel width", () => {
  it("starts at the default for a bad stored width, moves by keys and drags, and remembers", async () => {
    const run = await suite.open(
      "/?mock=1",
      ready,
      `localStorage.setItem(${JSON.stringify(widthKey)}, "abc")`,
    );
    await openEmptyPanel(run);
    await panelWidthIs(run, 320, "the default width");
    const handle = run.page.getByRole("separator", { name: "Resize notes" });
    expect(await handle.getAttribute("title")).toBe("Drag to resize, double-click to reset");
    await handle.focus();
    const steps: [string, number][] = [
      ["ArrowLeft", 336],
      ["Shift+ArrowLeft", 400],
      ["ArrowRight", 384],
      ["Shift+ArrowRight", 320],
    ];
    for (const [key, width] of steps) {
      await handle.press(key);
      await panelWidthIs(run, width, key + " to " + width);
    }
    const box = (await handle.boundingBox())!;
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await run.page.mouse.move(x, y);
    await run.page.mouse.down();
    await run.page.mouse.move(x - 60, y, { steps: 4 });
    await run.page.mouse.move(x - 100, y, { steps: 4 });
    await run.page.mouse.up();
    await run.until(
      `localStorage.getItem(${JSON.stringify(widthKey)}) === "420"`,
      "the dragged width stored",
    );
    await panelWidthIs(run, 420, "the dragged width");
  });

  it("keeps a stored width of 5000 within the window", async () => {
    const run = await suite.open(
      "/?mock=1",
      ready,
      `localStorage.setItem(${JSON.stringify(widthKey)}, "5000")`,
    );
    await openEmptyPanel(run);
    const limit = await run.page.evaluate(() => innerWidth - 256 - 360);
    await panelWidthIs(run, limit, "the width the window leaves");
    expect(await run.page.evaluate((key) => localStorage.getItem(key), widthKey)).toBe("5000");
  });
});

describe("hostile notes", () => {
  it("show 5,000 nested quotes and 10,000 nested list items as text, and the window still answers", async () => {
    const run = await suite.open("/?mock=1", ready);
    await setNotes(run.page, [
      { id: "q", number: 1, text: ">".repeat(5000) + " deep quote", anchors: [], replies: [] },
      { id: "l", number: 2, text: "- ".repeat(10000) + "deep item", anchors: [], replies: [] },
      { id: "n", number: 3, text: "An ordinary *note*", anchors: [], replies: [] },
    ]);
    await run.page.getByRole("button", { name: "Notes (3 open)" }).click();
    const quote = run.page.getByRole("article", { name: "Note #1" });
    await quote.waitFor();
    // The quotes open only so deep; the markers beyond stay text beside the words.
    expect(await quote.locator("blockquote").count()).toBeLessThanOrEqual(16);
    expect(await quote.getByText(/>+ deep quote/).count()).toBe(1);
    const list = run.page.getByRole("article", { name: "Note #2" });
    expect(await list.locator("li").count()).toBeLessThanOrEqual(16);
    expect(await list.getByText(/deep item/).count()).toBe(1);
    expect(await run.page.getByRole("article", { name: "Note #3" }).locator("em").textContent()).toBe("note");
    // The rest of the window stays and answers: the ribbon and the frame are there, a panel opens.
    expect(await run.page.locator("#root").evaluate((root) => root.childElementCount)).toBeGreaterThan(0);
    await run.page.getByRole("button", { name: "Assistant (0 waiting)" }).click();
    await run.page.getByRole("complementary", { name: "Assistant", exact: true }).waitFor();
    await run.page.screenshot({ path: ARTIFACTS + "/notes-hostile.png" });
  });

  it("lay out a long run without a blank unkerned and without the font's contextual alternates", async () => {
    const run = await suite.open("/?mock=1", ready);
    // With the alternates or the kerning on, runs like these held the page for seconds while they
    // were laid out.
    const brackets = "[a](".repeat(2500);
    await setNotes(run.page, [
      {
        id: "b",
        number: 1,
        text: "Path: " + brackets,
        anchors: [],
        replies: [{ id: "r", author: { kind: "user", id: "ana" }, text: "AAAA-".repeat(200) }],
      },
      { id: "n", number: 2, text: "An ordinary note: Type AV (ABC) -> 2x3", anchors: [], replies: [] },
    ]);
    await run.page.getByRole("button", { name: "Notes (2 open)" }).click();
    const note = run.page.getByRole("article", { name: "Note #1" });
    await note.getByRole("button", { expanded: false }).click();
    const reply = note.locator("p", { hasText: "AAAA-AAAA-" });
    await reply.waitFor();
    const ordinary = run.page.getByRole("article", { name: "Note #2" }).locator("p", { hasText: "ordinary" });
    const style = (text: Locator) =>
      text.evaluate((p) => getComputedStyle(p).fontVariantLigatures + " " + getComputedStyle(p).fontKerning);
    // Each read from the element that holds the text, as its layout reads it.
    expect(await style(note.locator("p", { hasText: brackets.slice(0, 40) }))).toBe("no-contextual none");
    expect(await style(reply)).toBe("no-contextual none");
    // An ordinary note keeps the font's kerning, and so its look.
    expect(await style(ordinary)).toBe("no-contextual auto");
  });

  it("show a long run part by part to its end, every character there and rendered as written", async () => {
    const run = await suite.open("/?mock=1", ready);
    // One run without a blank of 14,000 strikethroughs, in parts: laid out whole, such a line once
    // took seconds in talvo, and each "Show more" drew everything before it again.
    const reps = 14_000;
    await setNotes(run.page, [{ id: "r", number: 1, text: "~~a".repeat(reps), anchors: [], replies: [] }]);
    await run.page.getByRole("button", { name: "Notes (1 open)" }).click();
    const note = run.page.getByRole("article", { name: "Note #1" });
    await note.getByRole("button", { name: "Show more" }).waitFor();
    expect(await showAll(run, note, "Note #1")).toBeGreaterThan(0);
    const text = note.locator("div.zorvi-user-text");
    const drawn = await text.evaluate((box: HTMLElement) => ({
      content: box.textContent ?? "",
      // The text as the page would copy it, as its layout reads it.
      rendered: box.innerText,
      breaks: box.querySelectorAll("wbr").length,
    }));
    // Every "a" is there, struck through as the whole text reads (a part's end cuts no mark), and
    // the text as rendered holds the characters drawn, without any the break opportunities might add.
    expect(drawn.content).toBe("a".repeat(reps));
    expect(drawn.rendered.replace(/\s/g, "")).toBe(drawn.content);
    expect(drawn.breaks).toBeGreaterThan(reps / 500);
    await run.page.screenshot({ path: ARTIFACTS + "/notes-long-run.png" });
  });

  it("show a letter of 120,000 combining marks part by part, every mark there, and copy code of them as written", async () => {
    const run = await suite.open("/?mock=1", ready);
    await run.page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    // As one glyph, the engine laid its marks out in time quadratic in their number: seconds for
    // 20,000. Drawn in clusters behind break opportunities, which add no character.
    const text = "a" + "\u0301".repeat(120_000);
    const code = "b" + "\u0323".repeat(5_000);
    await setNotes(run.page, [
      { id: "m", number: 1, text, anchors: [], replies: [] },
      { id: "c", number: 2, text: "```\n" + code + "\n```", anchors: [], replies: [] },
    ]);
    await run.page.getByRole("button", { name: "Notes (2 open)" }).click();
    const note = run.page.getByRole("article", { name: "Note #1" });
    await note.getByRole("button", { name: "Show more" }).waitFor();
    expect(await showAll(run, note, "Note #1")).toBeGreaterThan(1);
    const drawn = await note.locator("div.zorvi-user-text").evaluate((box: HTMLElement) => ({
      content: box.textContent ?? "",
      // The text as the page would copy it, as its layout reads it.
      rendered: box.innerText,
      breaks: box.querySelectorAll("wbr").length,
    }));
    expect(drawn.content).toBe(text);
    expect(drawn.rendered.replace(/\s/g, "")).toBe(text);
    expect(drawn.breaks).toBeGreaterThanOrEqual(120_000 / 30 - 4);
    // A code box copies its code as written, and shows it so.
    const box = run.page.getByRole("article", { name: "Note #2" }).locator("pre");
    expect(await box.evaluate((pre: HTMLElement) => pre.innerText)).toBe(code);
    expect(await box.locator("wbr").count()).toBeGreaterThan(100);
    await run.page
      .getByRole("article", { name: "Note #2" })
      .getByRole("button", { name: "Copy code" })
      .click();
    await run.page
      .getByRole("article", { name: "Note #2" })
      .getByRole("button", { name: "Copied" })
      .waitFor();
    expect(await run.page.evaluate(() => navigator.clipboard.readText())).toBe(code);
    await run.page.screenshot({ path: ARTIFACTS + "/notes-long-glyph.png" });
  });

  it("lay out and paint only the parts of a long note near the view, the whole text still there", async () => {
    const run = await suite.open("/?mock=1", ready);
    // Lines enough for four parts. With every part laid out whole, 1 MB of list items shown to
    // its end held talvo for seconds at some of its steps.
    const lines = Array.from({ length: 7_000 }, (_, i) => `- item ${i + 1} with *some* emphasis`);
    await setNotes(run.page, [{ id: "p", number: 1, text: lines.join("\n"), anchors: [], replies: [] }]);
    await run.page.getByRole("button", { name: "Notes (1 open)" }).click();
    const note = run.page.getByRole("article", { name: "Note #1" });
    const more = note.getByRole("button", { name: "Show more" });
    await more.waitFor();
    while ((await more.count()) > 0) await more.click();
    const last = note.getByText("item 7000 with", { exact: false });
    await last.waitFor();
    await note.getByText("item 1 with", { exact: false }).scrollIntoViewIfNeeded();
    // In view, the first part is drawn; what the last holds, far below, is left to be drawn when
    // near (a part's box stays, with the size it was drawn at).
    const drawn = `[...document.querySelectorAll('article[aria-label="Note #1"] div.zorvi-user-text > div:not([role])')]
      .map((part) => part.firstElementChild.checkVisibility({ contentVisibilityAuto: true }))`;
    await run.until(
      `(() => { const d = ${drawn}; return d.length > 2 && d[0] && !d.at(-1); })()`,
      "the far parts skipped",
    );
    expect(await note.locator("li").count()).toBe(7_000);
    expect(await note.locator("em").count()).toBe(7_000);
    await last.scrollIntoViewIfNeeded();
    await run.until(`${drawn}.at(-1)`, "the last part drawn in view");
    expect(await last.isVisible()).toBe(true);
  });

  it("take a long run pasted into the note box, and the keys after it, at once", async () => {
    const run = await suite.open("/?mock=1", ready);
    const box = await newNoteBox(run);
    // Unkerned and without the font's contextual alternates: with either on, this paste held
    // the page for most of a minute, and so did each key after it.
    const pasted = "[a](".repeat(25_000);
    await run.page.evaluate((text) => navigator.clipboard.writeText(text), pasted);
    await run.page.keyboard.press("Control+V");
    await run.page.keyboard.type("bc");
    expect(await box.inputValue()).toBe(pasted + "bc");
    expect(
      await box.evaluate(
        (t) => getComputedStyle(t).fontVariantLigatures + " " + getComputedStyle(t).fontKerning,
      ),
    ).toBe("no-contextual none");
  });

  it("take a letter of 50,000 marks pasted into the note box, and the keys after it, at once", async () => {
    const run = await suite.open("/?mock=1", ready);
    const box = await newNoteBox(run);
    const features = () => box.evaluate((t) => getComputedStyle(t).fontFeatureSettings);
    // Placing its marks, the box took seconds for this paste and as long for each key after it;
    // it draws them unplaced only while it holds such a glyph.
    const pasted = "a" + "\u0301".repeat(50_000);
    await run.page.evaluate((text) => navigator.clipboard.writeText(text), pasted);
    // The look the box has as the paste goes in, before the page draws it again for its text.
    await box.evaluate((t) =>
      t.addEventListener(
        "input",
        () => t.setAttribute("data-pasted-in", getComputedStyle(t).fontFeatureSettings),
        {
          once: true,
        },
      ),
    );
    await run.page.keyboard.press("Control+V");
    await run.page.keyboard.type("bc");
    expect(await box.inputValue()).toBe(pasted + "bc");
    expect(await box.getAttribute("data-pasted-in")).toBe('"mark" 0, "mkmk" 0');
    expect(await features()).toBe('"mark" 0, "mkmk" 0');
    await box.fill("Tiếng Việt".normalize("NFD"));
    expect(await features()).toBe("normal");
  });

  it("draw study links with the simulation's link, enabled only for a study of the document", async () => {
    const run = await suite.open("/?mock=1", ready);
    await run.page.evaluate(`(() => {
      const state = ${HOOK}.mainStore.getState();
      state.set({ document: { ...state.document, fea_studies: [{ id: "st1", analysis: "static" }] } });
    })()`);
    await setNotes(run.page, [
      {
        id: "s",
        number: 1,
        text: "See kelda://fea/st1/mesh.size and [the other](kelda://fea/gone/mesh).",
        anchors: [],
        replies: [],
      },
    ]);
    await run.page.getByRole("button", { name: "Notes (1 open)" }).click();
    const links = run.page.getByRole("article", { name: "Note #1" }).getByTestId("fea-chat-link");
    await links.first().waitFor();
    expect(await links.count()).toBe(2);
    expect(await links.nth(0).textContent()).toBe("mesh.size");
    expect(await links.nth(0).getAttribute("title")).toBe("Open in the FEA study");
    expect(await links.nth(0).getAttribute("aria-disabled")).toBe(null);
    expect(await links.nth(1).textContent()).toBe("the other");
    expect(await links.nth(1).getAttribute("aria-disabled")).toBe("true");
    expect(await links.nth(1).getAttribute("title")).toBe(
      "The study is not in the document (on the assistant's branch: accept it first)",
    );
  });
});
