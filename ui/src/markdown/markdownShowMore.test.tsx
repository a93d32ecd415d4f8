// @vitest-environment jsdom
// A long text shown part by part, "Show more" pressed to its end, against the same text drawn
// whole in one piece, as it was before texts were drawn a part at a time: for texts of every kind
// of block, each block shorter than a part but for code, tables, lists and quotes, the two show
// the same text with the same elements.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { resetMainStore } from "../store";
import { LONG_TEXTS, Markdown } from "./Markdown";
import type { PartSize } from "./markdownParts";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** The size of a part the next text is drawn in; null: the page's own. */
const partSize = vi.hoisted(() => ({ current: null as PartSize | null }));
vi.mock("./markdownParts", async (importOriginal) => {
  const parts = await importOriginal<typeof import("./markdownParts")>();
  class SizedText extends parts.LongText {
    constructor(text: string) {
      super(text, partSize.current ?? undefined);
    }
  }
  return { ...parts, LongText: SizedText };
});

afterEach(() => {
  partSize.current = null;
  resetMainStore();
});

const WHOLE: PartSize = { characters: Infinity, lines: Infinity, marks: Infinity };
const SMALL: PartSize = { characters: 400, lines: 12, marks: 60 };

/** What a reader sees of a drawn text: its text, its elements, the numbers of its numbered items. */
interface Drawn {
  text: string;
  byDepth: Record<string, string>;
  elements: Record<string, number>;
  numbers: number[];
  parts: number;
}

const COUNTED = [
  "em",
  "strong",
  "del",
  "a",
  "code",
  "pre",
  "li",
  "td",
  "th",
  "hr",
  "br",
  "p.font-medium",
  "wbr",
];

/** Draws text in parts of size and presses "Show more" until the whole text is shown. */
function drawn(text: string, size: PartSize | null): Drawn {
  partSize.current = size;
  const container = document.createElement("div");
  const root = createRoot(container);
  act(() => root.render(<Markdown text={text} />));
  const more = () => [...container.querySelectorAll("button")].find((b) => b.textContent === LONG_TEXTS.more);
  let parts = 1;
  for (let button = more(); button; button = more(), parts++) act(() => button.click());
  const elements: Record<string, number> = {
    "task box": container.querySelectorAll('[role="img"]').length,
    "code box": container.querySelectorAll("[data-language]").length,
    "table row as text": container.querySelectorAll("[data-table-text]").length > 0 ? 1 : 0,
  };
  for (const tag of COUNTED) elements[tag] = container.querySelectorAll(tag).length;
  // Rows past the bound of boxes are lines of text, a paragraph of them in each part.
  elements.br -= container.querySelectorAll("[data-table-text] br").length;
  const numbers = [...container.querySelectorAll("ol")].flatMap((ol) =>
    [...ol.children].map((_, i) => Number(ol.getAttribute("start") ?? 1) + i),
  );
  const result = {
    text: container.textContent ?? "",
    byDepth: textByDepth(container),
    elements,
    numbers,
    parts,
  };
  act(() => root.unmount());
  return result;
}

/**
 * The text at each depth of quotes and list items, in order: a quote or a list drawn as two
 * after one another holds its text at the depth it had.
 */
function textByDepth(container: Element): Record<string, string> {
  const out: Record<string, string> = {};
  const walker = document.createTreeWalker(container, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    let quotes = 0;
    let items = 0;
    for (let at = node.parentElement; at && at !== container; at = at.parentElement) {
      if (at.tagName === "BLOCKQUOTE") quotes++;
      if (at.tagName === "LI") items++;
    }
    const key = `quotes ${quotes}, items ${items}`;
    out[key] = (out[key] ?? "") + node.nodeValue;
  }
  return out;
}

/** Where two texts first differ, with a little of each around it. */
function firstDifference(a: string, b: string): string {
  let i = 0;
  while (i < a.length && a[i] === b[i]) i++;
  return JSON.stringify({ at: i, parts: a.slice(i - 40, i + 40), whole: b.slice(i - 40, i + 40) });
}

/** Draws text in small parts and whole, and expects them to show the same. */
function expectSame(text: string, size: PartSize | null): Drawn {
  const whole = drawn(text, WHOLE);
  const inParts = drawn(text, size);
  const at = text.length < 3000 ? JSON.stringify(text) : `a text of ${text.length} characters`;
  expect(whole.parts).toBe(1);
  expect(inParts.text === whole.text, at + " " + firstDifference(inParts.text, whole.text)).toBe(true);
  expect(inParts.byDepth, at).toEqual(whole.byDepth);
  expect(inParts.elements, at).toEqual(whole.elements);
  expect(inParts.numbers, at).toEqual(whole.numbers);
  return inParts;
}

/** A generator of numbers in [0, 1) from a seed, the same every run. */
function random(seed: number): () => number {
  let state = seed;
  return () => (state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32;
}

const INLINE = [
  "plain words",
  "**bold**",
  "*emphasis*",
  "_under_",
  "~~struck~~",
  "`code`",
  "[a link](https://example.com/a)",
  "[a reference][r1]",
  "[r2]",
  "https://www.example.com/a_b_c",
  "www.example.org/x*y*",
  "mail@example.com",
  "kelda://fea/st1/mesh",
  "\\*escaped\\*",
  "&amp; &copy;",
  "![image](https://example.com/i.png)",
  "a|b",
];

/** Blocks of every kind, each shorter than a small part but code, tables, lists and quotes. */
const KINDS = [
  "prose",
  "bullets",
  "numbers",
  "tasks",
  "table",
  "fence",
  "indented",
  "quote",
  "heading",
  "rule",
  "definition",
  "run",
  "nested list",
] as const;
type Kind = (typeof KINDS)[number];

/**
 * Whether a block of kind may follow one of kind before on the very next line, the blocks staying
 * shorter than a part: the line before it must end its block (a list item or a quote would go on
 * with the line lazily), and it must start a block of its own after a paragraph (indented code or
 * a list numbered from 2 does not, so each of its lines would go on with the paragraph).
 */
function mayFollow(before: Kind, kind: Kind): boolean {
  if (["heading", "rule", "fence", "table"].includes(before)) return kind !== "indented";
  if (!["prose", "run", "definition"].includes(before)) return false;
  return ["heading", "rule", "fence", "quote", "bullets", "tasks", "nested list", "table"].includes(kind);
}

function block(next: () => number, kind: Kind): string {
  const pick = <T,>(xs: readonly T[]) => xs[Math.floor(next() * xs.length)];
  const count = (most: number) => 1 + Math.floor(next() * most);
  const words = (n: number) => Array.from({ length: n }, () => pick(INLINE)).join(" ");
  const line = () => words(count(5));
  switch (kind) {
    case "prose":
      return Array.from({ length: count(3) }, line).join("\n");
    case "bullets": {
      const loose = next() < 0.3;
      const bullet = pick(["-", "*", "+"]);
      return Array.from({ length: count(30) }, () =>
        next() < 0.2 ? `${bullet} ${line()}\n  ${line()}` : `${bullet} ${line()}`,
      ).join(loose ? "\n\n" : "\n");
    }
    case "numbers": {
      const start = count(9);
      const same = next() < 0.3;
      return Array.from({ length: count(30) }, (_, i) => `${same ? start : start + i}. ${line()}`).join("\n");
    }
    case "tasks":
      return Array.from({ length: count(30) }, () => `- [${pick([" ", "x"])}] ${line()}`).join("\n");
    case "table": {
      const columns = 1 + count(3);
      const row = (cell: () => string) => "| " + Array.from({ length: columns }, cell).join(" | ") + " |";
      return [
        row(() => pick(["h", "Head", "*H*"])),
        row(() => pick(["---", ":--", "--:", ":-:"])),
        ...Array.from({ length: count(40) }, () => row(() => words(count(2)).replace(/\|/g, "\\|"))),
      ].join("\n");
    }
    case "fence": {
      const fence = pick(["```", "~~~", "````"]);
      const lines = Array.from({ length: count(60) }, (_, i) =>
        pick([`line ${i}`, "# not a heading", "| not | a row |", "- not an item", "", "  indented"]),
      );
      return `${fence}${pick(["", "ts", "py"])}\n${lines.join("\n")}\n${fence}`;
    }
    case "indented":
      return Array.from({ length: count(30) }, (_, i) => `    code ${i} *not em*`).join("\n");
    case "quote": {
      const lines: string[] = [];
      for (let i = count(30); i > 0; i--) {
        const depth = count(3);
        const marks = "> ".repeat(depth);
        lines.push(
          pick([
            `${marks}${line()}`,
            `${marks}- ${line()}`,
            `${marks}`,
            `${marks}1. ${line()}`,
            line(), // a lazy line, going on with a paragraph in the quote
          ]),
        );
      }
      return ">" + " " + line() + "\n" + lines.join("\n");
    }
    case "heading":
      return next() < 0.5 ? `${"#".repeat(count(6))} ${line()}` : `${line()}\n${pick(["===", "---"])}`;
    case "rule":
      return pick(["***", "---", "___"]);
    case "definition":
      return `[${pick(["r1", "r2", "r3"])}]: https://${pick(["one", "two", "three"])}.example.com`;
    case "run":
      return pick(["*a*", "~~a~~", "**b**", "a@b.c "]).repeat(count(12));
    case "nested list":
      return Array.from({ length: count(20) }, (_, i) => " ".repeat(2 * (i % 3)) + `- ${line()}`).join("\n");
  }
}

const LISTS = new Set<Kind>(["bullets", "numbers", "tasks", "nested list"]);

/** Texts of blocks, most between blank lines, some right after the block before. */
function texts(count: number, seed: number, blocks: number): string[] {
  const next = random(seed);
  return Array.from({ length: count }, () => {
    let text = "";
    let before: Kind | null = null;
    for (let i = Math.floor(next() * blocks); i >= 0; i--) {
      const kind = KINDS[Math.floor(next() * KINDS.length)];
      const tight = before && mayFollow(before, kind) && next() < 0.4;
      // Indented code after a blank line would go on with a list item before it.
      const lead = kind === "indented" && before && LISTS.has(before) ? "Code:\n\n" : "";
      text += (before === null ? "" : tight ? "\n" : "\n\n") + lead + block(next, kind);
      before = kind;
    }
    return text;
  });
}

describe("a long text shown part by part to its end", () => {
  it("shows what the whole text drawn at once shows, for texts of every kind of block in small parts", () => {
    let manyParts = 0;
    for (const text of texts(40, 7, 24)) if (expectSame(text, SMALL).parts > 5) manyParts++;
    expect(manyParts).toBeGreaterThan(25);
  });

  const fill = (unit: string, size: number) => unit.repeat(Math.ceil(size / unit.length));
  // Each just over two parts at the page's part size, by its characters, lines or marks.
  it.each([
    ["a numbered list", () => Array.from({ length: 4_500 }, (_, i) => `${i + 1}. item`).join("\n")],
    // Past the text's bound of boxes on the way, in a list that goes on from part to part.
    [
      "a task list",
      () => Array.from({ length: 4_500 }, (_, i) => `- [${i % 3 ? " " : "x"}] task ${i}`).join("\n"),
    ],
    [
      "a table with long cells",
      () => "| a | b |\n| - | -: |\n" + fill(`| ${"word ".repeat(20)} | *x* |\n`, 110_000),
    ],
    ["a table of short rows", () => "| a | b |\n| - | - |\n" + fill("| 1 | 2 |\n", 45_000)],
    ["a block of code", () => "```ts\n" + fill("const a = 1; // *not emphasis*\n", 110_000) + "```\nAfter"],
    ["nested quotes", () => fill("> a quote\n> > a quote in it with `code`\n>\n", 4_500 * 14)],
    ["paragraphs of emphasis", () => fill("*a* **b** ~~c~~ ".repeat(100) + "\n\n", 40_000)],
    [
      "a reference before its definition",
      () => "[early][d]\n\n" + fill("text\n\n", 5_000 * 3) + "[d]: https://d.example.com",
    ],
    [
      "mixed",
      () =>
        fill(
          "# Title\n\nSome *prose*.\n\n- a\n- [ ] b\n\n| x | y |\n|---|---|\n| 1 | 2 |\n\n> quote\n\n```\ncode\n```\n\n1. one\n2. two\n\n---\n\n",
          5_000 * 6,
        ),
    ],
  ])("shows %s as it shows it whole, at the page's part size", (_, make) => {
    expect(expectSame(make(), null).parts).toBeGreaterThan(2);
  });
});
