// The Markdown benchmark's part in the page: loaded into the built page in mock mode (headless
// Chromium, or talvo), it puts a text as a note into the shown document, opens the Notes panel
// with its toggle and times the note until it is shown, and times the parser on the same text.
// In talvo it runs by itself and hands each figure to the harness through the self-test probe.
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { LONG_TEXTS, Markdown } from "../src/markdown/Markdown";
import { parseMarkdown } from "../src/markdown/markdownBlocks";
import { LongText, normalizedText } from "../src/markdown/markdownParts";
import type { MdNode } from "../src/markdown/markdownTree";
import { HOSTILE_INPUTS, SIZES } from "./markdownInputs";

interface Store<S> {
  getState(): S;
}
interface Hook {
  mainStore: Store<{ document: Record<string, unknown> | null; set(patch: object): void }>;
  frame: Store<{ panels: Record<string, boolean> }>;
  tabs: Store<{ tabs: unknown[] }>;
}
const hook = () => (window as unknown as { __kelda?: Hook }).__kelda;

/** Times of one note shown, in ms: the commit from the toggle's click (the parse within it), the
 * layout the benchmark forces right after, and the whole until the frame after it was painted. */
export interface Shown {
  commit: number;
  layout: number;
  total: number;
  /** Characters of the text the panel draws (the first part of a long one), and whether it said so. */
  shown: number;
  notice: boolean;
}

const texts = new Map<string, string>();
function textOf(name: string, size: number): string {
  const key = size + " " + name;
  let text = texts.get(key);
  if (text === undefined) {
    text = HOSTILE_INPUTS[name](size);
    texts.set(key, text);
  }
  return text;
}

const NOTE = "Note #1";
const NOTE_BOX = 'form[aria-label="New note"] textarea';
const TOGGLE = (open: number) => `button[aria-label="Notes (${open} open)"]`;

/** Resolves once the frame after now was painted: a task queued from its animation callback runs after its paint. */
const painted = () =>
  new Promise<number>((resolve) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(null);
    }),
  );

async function until(holds: () => boolean, what: string, ms = 120_000): Promise<void> {
  const end = performance.now() + ms;
  while (!holds()) {
    if (performance.now() > end) throw new Error("markdown bench: no " + what);
    await painted();
  }
}

function setNotes(texts: string[]): void {
  const state = hook()!.mainStore.getState();
  const comments = texts.map((text, i) => ({
    id: "bench-" + i,
    number: i + 1,
    text,
    author: { kind: "user", id: "bench" },
    created_at: "2024-03-05T09:07:00Z",
    anchors: [],
    anchor_status: [],
    replies: [],
  }));
  state.set({ document: { ...state.document, comments } });
}

function toggle(open: number): HTMLElement {
  const button = document.querySelector<HTMLElement>(TOGGLE(open));
  if (!button) throw new Error("markdown bench: no notes toggle for " + open + " open");
  return button;
}

/** Closes the Notes panel and empties the notes, so the next opening draws its note anew. */
async function closeNotes(): Promise<void> {
  if (hook()!.frame.getState().panels.notes) {
    toggle(document.querySelector(TOGGLE(1)) ? 1 : 0).click();
    await until(() => !hook()!.frame.getState().panels.notes, "closed notes panel");
  }
  setNotes([]);
  await until(() => document.querySelector(TOGGLE(0)) !== null, "empty notes toggle");
  await painted();
}

/** Shows text as the one note of the Notes panel, opened by its toggle, and times it. */
async function show(text: string): Promise<Shown> {
  await closeNotes();
  setNotes([text]);
  await until(() => document.querySelector(TOGGLE(1)) !== null, "notes toggle with one note");
  await painted();
  const button = toggle(1);
  let committed = 0;
  let laidOut = 0;
  const drawn = new Promise<HTMLElement>((resolve) => {
    // React puts the whole thread, its Markdown included, into the page in one commit; this
    // runs right after it, before the browser laid anything out.
    const observer = new MutationObserver(() => {
      const article = document.querySelector<HTMLElement>(`article[aria-label="${NOTE}"]`);
      if (!article) return;
      observer.disconnect();
      committed = performance.now();
      // Reading a size lays the page out now, so layout is timed apart from the frame's paint.
      void article.getBoundingClientRect().height;
      laidOut = performance.now();
      resolve(article);
    });
    observer.observe(document.body, { childList: true, subtree: true });
  });
  const start = performance.now();
  button.click();
  const article = await drawn;
  const end = await painted();
  return {
    commit: committed - start,
    layout: laidOut - committed,
    total: end - start,
    shown: new LongText(normalizedText(text)).upTo(1)[0].reach,
    notice: article.querySelector('[role="note"]') !== null,
  };
}

/**
 * Presses the shown note's "Show more" and times the next part until it is shown, as show() times
 * the first; answers null when the whole text is shown.
 */
async function more(): Promise<Shown | null> {
  const article = document.querySelector<HTMLElement>(`article[aria-label="${NOTE}"]`);
  if (!article) throw new Error("markdown bench: no note shown");
  const button = [...article.querySelectorAll<HTMLElement>('[role="note"] button')].find(
    (b) => b.textContent === LONG_TEXTS.more,
  );
  if (!button) return null;
  let committed = 0;
  let laidOut = 0;
  const drawn = new Promise<void>((resolve) => {
    const observer = new MutationObserver(() => {
      observer.disconnect();
      committed = performance.now();
      void article.getBoundingClientRect().height;
      laidOut = performance.now();
      resolve();
    });
    observer.observe(article, { childList: true, subtree: true, characterData: true });
  });
  const start = performance.now();
  button.click();
  await drawn;
  const end = await painted();
  const notice = article.querySelector('[role="note"] .zorvi-caption')?.textContent ?? "";
  const shown = /the first ([\d,]+) of/.exec(notice);
  return {
    commit: committed - start,
    layout: laidOut - committed,
    total: end - start,
    shown: shown ? Number(shown[1].replace(/,/g, "")) : -1,
    notice: shown !== null,
  };
}

/** Typing into the new-note form's text box: a paste of a text and a keystroke after it, in ms. */
export interface Typed {
  paste: number;
  key: number;
}

/** Opens the new-note form with the focus in its text box. */
async function openNoteBox(): Promise<void> {
  await closeNotes();
  toggle(0).click();
  const newNote = () =>
    [...document.querySelectorAll<HTMLElement>("button")].find((b) => b.textContent === "New note");
  await until(() => newNote() !== undefined, "new note button");
  newNote()!.click();
  await until(() => document.querySelector(NOTE_BOX) !== null, "note text box");
  document.querySelector<HTMLTextAreaElement>(NOTE_BOX)!.focus();
  await painted();
}

/** Cancels the new-note form, which drops its draft. */
async function closeNoteBox(): Promise<void> {
  [...document.querySelectorAll<HTMLElement>("form button")].find((b) => b.textContent === "Cancel")?.click();
  await until(() => document.querySelector(NOTE_BOX) === null, "closed note form");
}

/**
 * Gives the note box value as a paste or a keystroke leaves it (its input event, which the form
 * reads); answers the time until painted.
 */
async function setNoteBox(value: string): Promise<number> {
  const box = document.querySelector<HTMLTextAreaElement>(NOTE_BOX)!;
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
  const start = performance.now();
  setter.call(box, value);
  box.dispatchEvent(new Event("input", { bubbles: true }));
  void box.getBoundingClientRect().height;
  const end = await painted();
  if (box.value !== value) throw new Error("markdown bench: the note box did not keep its text");
  return end - start;
}

/** Pastes text into the new note's text box and types one character after it, by setting the box's value. */
async function type(text: string): Promise<Typed> {
  await openNoteBox();
  const paste = await setNoteBox(text);
  const key = await setNoteBox(text + "b");
  await closeNoteBox();
  return { paste, key };
}

/**
 * Times the keys a harness presses in the note box: from a key's keydown to the frame painted
 * after the input it makes (a paste's Control+V included); each time goes to keys.
 */
function watchKeys(): void {
  const box = document.querySelector<HTMLTextAreaElement>(NOTE_BOX)!;
  let start = 0;
  box.addEventListener("keydown", () => (start = performance.now()), true);
  box.addEventListener("input", () =>
    queueMicrotask(() => {
      void box.getBoundingClientRect().height;
      void painted().then((end) => bench.keys.push(end - start));
    }),
  );
}

/** Reads every node of a tree, so the inline content of each block is parsed too. */
function readAll(root: MdNode): void {
  const stack = [root];
  while (stack.length > 0) for (const child of stack.pop()!.children ?? []) stack.push(child);
}

const bench = {
  names: Object.keys(HOSTILE_INPUTS),
  sizes: [...SIZES],
  size: (name: string, size: number) => textOf(name, size).length,
  /**
   * Reads the text and finds the part the panel draws first ("shown"), or parses all of it, or its
   * first `part` characters, inline content and all; answers the time.
   */
  parse(name: string, size: number, part: "shown" | "all" | number = "shown"): number {
    const whole = textOf(name, size);
    const start = performance.now();
    if (part === "shown") new LongText(normalizedText(whole)).upTo(1);
    else readAll(parseMarkdown(part === "all" ? whole : whole.slice(0, part)));
    return performance.now() - start;
  },
  show: (name: string, size: number) => show(textOf(name, size)),
  more,
  type: (name: string, size: number) => type(textOf(name, size)),
  text: textOf,
  openNoteBox,
  closeNoteBox,
  watchKeys,
  keys: [] as number[],
  /** Shows a short note once, so the panel's chunk is loaded and its code run before anything is timed. */
  async warmUp(): Promise<void> {
    await until(() => hook()?.tabs.getState().tabs.length === 1, "page with its document");
    await show("A *short* note with `code`.");
    await closeNotes();
  },
  /** Streams the first size characters of a text in pieces, drawing each; answers the total time. */
  stream(name: string, size: number, pieces: number): number {
    const text = textOf(name, size);
    const host = document.createElement("div");
    host.style.width = "288px";
    document.body.append(host);
    const root = createRoot(host);
    const start = performance.now();
    for (let i = 1; i <= pieces; i++)
      flushSync(() =>
        root.render(<Markdown text={text.slice(0, Math.round((text.length * i) / pieces))} streaming />),
      );
    const ms = performance.now() - start;
    root.unmount();
    host.remove();
    return ms;
  },
};
(window as unknown as { markdownBench: typeof bench }).markdownBench = bench;

/**
 * Shows a text's first parts in the Notes panel and scrolls the panel so that the last of them
 * starts in the middle of its view, where the part before it ends; answers the notice.
 */
async function holdAt(name: string, size: number, parts: number): Promise<string> {
  await show(textOf(name, size));
  for (let i = 1; i < parts; i++) await more();
  const article = document.querySelector<HTMLElement>(`article[aria-label="${NOTE}"]`)!;
  const last = [...article.querySelectorAll<HTMLElement>(".zorvi-user-text > div:not([role])")].at(-1)!;
  last.scrollIntoView({ block: "start" });
  let panel = last.parentElement!;
  while (getComputedStyle(panel).overflowY !== "auto") panel = panel.parentElement!;
  panel.scrollTop -= panel.clientHeight / 2;
  await painted();
  await painted();
  return article.querySelector('[role="note"]')?.textContent ?? "the whole text";
}

interface Ipc {
  invoke(command: string, args?: object, options?: null): Promise<unknown>;
}

/**
 * In talvo: the shapes, sizes and runs come in the self-test address's query (shapes separated by
 * semicolons, as their names hold commas, and sizes by commas), and the shapes pasted into the new
 * note's text box (typing); each figure goes to the harness as one "markdown-bench " line of JSON:
 * a shape's first part (step 1) and each "Show more" after it (steps 2, 3, …). With hold=<parts>,
 * the first shape is shown in that many parts instead, the last part's start in view, and held
 * there once told, for a screenshot.
 */
async function runInTalvo(ipc: Ipc): Promise<void> {
  if (new URLSearchParams(location.search).get("mock") !== "1") {
    location.replace("/index.html?mock=1");
    return;
  }
  const say = (value: unknown) =>
    ipc.invoke("selftest_probe", { from: "markdown-bench " + JSON.stringify(value) }, null);
  try {
    const { url } = (await ipc.invoke("selftest_config")) as { url: string };
    const query = new URL(url).searchParams;
    const shapes = query.get("shapes")?.split(";").filter(Boolean) ?? ["table amplification", "[a]("];
    const sizes = query.get("sizes")?.split(",").map(Number) ?? [...SIZES];
    const runs = Number(query.get("runs") ?? 3);
    await bench.warmUp();
    const hold = Number(query.get("hold") ?? 0);
    if (hold > 0) {
      await say({ held: await holdAt(shapes[0], sizes[0], hold) });
      return;
    }
    for (const name of shapes)
      for (const size of sizes)
        for (let run = 0; run < runs; run++) {
          const parse = bench.parse(name, size);
          const chars = bench.size(name, size);
          await say({ name, size, chars, run, step: 1, parse, ...(await bench.show(name, size)) });
          // "Show more" to the end of the text, each part a figure of its own.
          for (let step = 2, shown = await more(); shown; shown = await more(), step++)
            await say({ name, size, chars, run, step, ...shown });
        }
    // Typing into the new note's text box: a paste of each text and a keystroke after it.
    for (const name of query.get("typing")?.split(";").filter(Boolean) ?? [])
      for (const size of sizes)
        for (let run = 0; run < runs; run++)
          await say({ typing: name, size, run, ...(await bench.type(name, size)) });
    // The font the figures were measured in: the page's own, unless its files did not load.
    const fonts = [...document.fonts].filter((face) => face.status === "loaded").map((face) => face.family);
    await say({ done: true, fonts: [...new Set(fonts)] });
  } catch (error) {
    await say({ error: String(error) });
  }
}

const ipc = (window as unknown as { __TALVO_IPC__?: Ipc }).__TALVO_IPC__;
if (ipc) void runInTalvo(ipc);
