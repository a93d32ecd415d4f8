// @vitest-environment jsdom
// A long text shown part by part, "Show more" pressed to its end, against the same text drawn
// whole in one part: read into one form that joins what goes on from one part into the next
// (a list continued over parts is one list, a table's rows one table, a block of code's text one
// text, a paragraph's runs one text), the two are the same: structure, text, loose or tight
// items, numbers, link targets, code and its language, task boxes, and what each code box's
// button copies.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetMainStore } from "../store";
import { CODE_TEXTS, LONG_TEXTS, Markdown, SHOWN_AT_ONCE } from "./Markdown";
import { CODE_BOX } from "./markdownLayout";
import type { PartSize } from "./markdownParts";
import { withBreaks } from "./testing";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** The size of a part the next text is drawn in; null: the page's own. */
const partSize = vi.hoisted(() => ({
  current: null as PartSize | null,
  allBoxes: undefined as number | undefined,
}));
vi.mock("./markdownParts", async (importOriginal) => {
  const parts = await importOriginal<typeof import("./markdownParts")>();
  class SizedText extends parts.LongText {
    constructor(text: string) {
      super(text, partSize.current ?? undefined, partSize.allBoxes);
    }
  }
  return { ...parts, LongText: SizedText };
});

const copied: string[] = [];
beforeEach(() => {
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: { writeText: async (text: string) => void copied.push(text) },
  });
});
afterEach(() => {
  partSize.current = null;
  partSize.allBoxes = undefined;
  resetMainStore();
});

const WHOLE: PartSize = { characters: Infinity, lines: Infinity, marks: Infinity, boxes: Infinity };

/** An element or a text of a drawn text, in the form both drawings are compared in. */
type Form = string | { tag: string; attrs: Record<string, string>; children: Form[]; continued?: true };

/** The form of a drawn element's children: wrappers left out, texts joined, what a reader sees kept. */
function formOf(parent: Element): Form[] {
  const out: Form[] = [];
  const push = (form: Form) => {
    const last = out.at(-1);
    if (typeof form === "string" && typeof last === "string") out[out.length - 1] = last + form;
    else out.push(form);
  };
  const items = parent.tagName === "OL" ? Number(parent.getAttribute("start") ?? 1) : 0;
  let index = 0;
  for (const node of parent.childNodes) {
    if (node.nodeType === Node.TEXT_NODE) {
      if (node.nodeValue) push(node.nodeValue);
      continue;
    }
    if (!(node instanceof HTMLElement)) continue;
    const tag = node.tagName.toLowerCase();
    const attrs: Record<string, string> = {};
    const continued = node.hasAttribute("data-continued");
    let children: Form[];
    if (tag === "wbr" || node.getAttribute("aria-hidden") === "true") continue;
    if (node.hasAttribute("data-language")) {
      attrs.language = node.dataset.language!;
      children = [node.querySelector("pre code")!.textContent!];
    } else if (tag === "div") {
      formOf(node).forEach(push);
      continue;
    } else if (node.getAttribute("role") === "img") {
      attrs.task = node.getAttribute("aria-label")!;
      children = [];
    } else {
      if (tag === "li") {
        if (parent.tagName === "OL" && !continued) attrs.number = String(items + index);
        index++;
      }
      if (tag === "ul") attrs.bullets = node.className.includes("list-none") ? "none" : "disc";
      if (tag === "a") attrs.href = node.getAttribute("href") ?? "";
      if (tag === "p" && node.className.includes("font-medium")) attrs.heading = "";
      if (node.hasAttribute("data-table-text")) attrs.rows = "text";
      const align = node.style.textAlign;
      if (align) attrs.align = align;
      children = formOf(node);
    }
    push(continued ? { tag, attrs, children, continued } : { tag, attrs, children });
  }
  return out;
}

/** Adds a part's forms to the forms before it, joining each continued element to the one it goes on from. */
function join(into: Form[], forms: Form[]): void {
  forms.forEach((form, i) => {
    const last = into.at(-1);
    if (typeof form === "string") {
      if (typeof last === "string") into[into.length - 1] = last + form;
      else into.push(form);
    } else if (i === 0 && form.continued && typeof last === "object" && last.tag === form.tag) {
      join(last.children, form.children);
    } else into.push(form);
  });
}

interface Drawn {
  forms: Form[];
  parts: number;
  copies: string[];
  /** The characters the notice told after each part but the last. */
  told: number[];
}

/** Draws text in parts of size, pressing "Show more" until the whole text is shown, and reads it. */
async function drawn(text: string, size: PartSize | null): Promise<Drawn> {
  partSize.current = size;
  const container = document.createElement("div");
  const root = createRoot(container);
  act(() => root.render(<Markdown text={text} />));
  const told: number[] = [];
  for (
    let notice = container.querySelector('[role="note"]');
    notice;
    notice = container.querySelector('[role="note"]')
  ) {
    told.push(Number(/the first ([\d,]+) of/.exec(notice.textContent!)![1].replace(/,/g, "")));
    const button = notice.querySelector("button")!;
    expect(button.textContent).toBe(LONG_TEXTS.more);
    act(() => button.click());
  }
  const box = container.firstElementChild!;
  const parts = [...box.children];
  const forms: Form[] = [];
  for (const part of parts) {
    // Every part of a text of more than one shows something.
    if (parts.length > 1) expect(part.childElementCount, "a part that shows nothing").toBeGreaterThan(0);
    join(forms, formOf(part));
  }
  copied.length = 0;
  for (const button of container.querySelectorAll<HTMLElement>(`[aria-label="${CODE_TEXTS.copy}"]`))
    await act(async () => button.click());
  const copies = [...copied];
  act(() => root.unmount());
  return { forms, parts: parts.length, copies, told };
}

/** Where two forms first differ, with a little of each around it. */
function firstDifference(a: string, b: string): string {
  let i = 0;
  while (i < a.length && a[i] === b[i]) i++;
  return JSON.stringify({ at: i, parts: a.slice(i - 80, i + 80), whole: b.slice(i - 80, i + 80) });
}

/** Draws text in parts of size and whole, and expects both to read the same. */
async function expectSame(text: string, size: PartSize | null): Promise<Drawn> {
  const whole = await drawn(text, WHOLE);
  const inParts = await drawn(text, size);
  const at = text.length < 2000 ? JSON.stringify(text) : `a text of ${text.length} characters`;
  expect(whole.parts).toBe(1);
  const [a, b] = [JSON.stringify(inParts.forms), JSON.stringify(whole.forms)];
  expect(a === b, at + " " + firstDifference(a, b)).toBe(true);
  expect(inParts.copies, at).toEqual(whole.copies);
  // The notice tells a growing share of the text, never the whole.
  inParts.told.forEach((n, i) => {
    expect(n, at).toBeLessThan(text.length);
    if (i > 0) expect(n, at).toBeGreaterThanOrEqual(inParts.told[i - 1]);
  });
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
  "[the drawing]",
  "https://www.example.com/a_b_c",
  "www.example.org/x*y*",
  "mail@example.com",
  "kelda://fea/st1/mesh",
  "\\*escaped\\*",
  "&amp; &copy;",
  "![image](https://example.com/i.png)",
  "a|b",
  "**bold with *emphasis* and [a link](https://example.com/b) in it**",
  "\u{1F600}e\u0301",
];

/** Blocks of every kind, some longer than a small part. */
const KINDS = [
  "prose",
  "long paragraph",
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
  "code in an item",
  "code in a quote",
  "blank lines",
] as const;
type Kind = (typeof KINDS)[number];

/** Kinds after which a block starts on the very next line, whatever it is but indented code. */
const ENDS_ITS_LINE = new Set<Kind>(["heading", "rule", "fence"]);

function block(next: () => number, kind: Kind): string {
  const pick = <T,>(xs: readonly T[]) => xs[Math.floor(next() * xs.length)];
  const count = (most: number) => 1 + Math.floor(next() * most);
  const words = (n: number) => Array.from({ length: n }, () => pick(INLINE)).join(" ");
  const line = () => words(count(5));
  const codeLines = (n: number) =>
    Array.from({ length: n }, (_, i) =>
      pick([
        `line ${i}`,
        "# not a heading",
        "| not | a row |",
        "- not an item",
        "",
        "  indented",
        "> not a quote",
      ]),
    );
  switch (kind) {
    case "prose":
      return Array.from({ length: count(3) }, line).join("\n");
    case "long paragraph":
      return Array.from({ length: count(30) }, line).join(pick(["\n", " "]));
    case "bullets": {
      const loose = next() < 0.4;
      const bullet = pick(["-", "*", "+"]);
      const items = Array.from({ length: count(30) }, () =>
        next() < 0.2
          ? `${bullet} ${line()}\n  ${line()}`
          : next() < 0.1
            ? `${bullet} ${line()}\n\n  ${line()}`
            : `${bullet} ${line()}`,
      );
      return items.join(loose ? "\n\n" : "\n");
    }
    case "numbers": {
      const start = pick([0, 1, 7, 98, 999]);
      const same = next() < 0.3;
      const loose = next() < 0.3;
      return Array.from(
        { length: count(40) },
        (_, i) => `${same ? start : start + i}${pick([".", "."])} ${line()}`,
      ).join(loose ? "\n\n" : "\n");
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
      return `${fence}${pick(["", "ts", "py"])}\n${codeLines(count(60)).join("\n")}\n${fence}`;
    }
    case "indented":
      return Array.from({ length: count(30) }, (_, i) => `    code ${i} *not em*`).join("\n");
    case "quote": {
      const lines: string[] = [];
      for (let i = count(30); i > 0; i--) {
        const marks = "> ".repeat(count(3));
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
      return "> " + line() + "\n" + lines.join("\n");
    }
    case "heading":
      return next() < 0.5 ? `${"#".repeat(count(6))} ${line()}` : `${line()}\n${pick(["===", "---"])}`;
    case "rule":
      return pick(["***", "---", "___"]);
    case "definition":
      return pick([
        `[${pick(["r1", "r2", "r3"])}]: https://${pick(["one", "two", "three"])}.example.com`,
        "[the\ndrawing]: https://drawing.example.com/a",
        '[r2]:\n  https://two.example.com/b\n  "a title"',
        "- > [r3]: https://three.example.com/in-a-quote",
      ]);
    case "run":
      return pick(["*a*", "~~a~~", "**b**", "a@b.c "]).repeat(count(40));
    case "nested list":
      return Array.from({ length: count(20) }, (_, i) => " ".repeat(2 * (i % 3)) + `- ${line()}`).join("\n");
    case "code in an item":
      return `- ${line()}\n\n  \`\`\`\n${codeLines(count(60))
        .map((l) => (l ? "  " + l : ""))
        .join("\n")}\n  \`\`\`\n\n  ${line()}`;
    case "code in a quote":
      return `> \`\`\`\n${codeLines(count(60))
        .map((l) => "> " + l)
        .join("\n")}\n> \`\`\``;
    case "blank lines":
      return "\n".repeat(count(200));
  }
}

/** Texts of blocks between blank lines, some right after the block before. */
function texts(count: number, seed: number, blocks: number): string[] {
  const next = random(seed);
  return Array.from({ length: count }, () => {
    let text = "";
    let before: Kind | null = null;
    for (let i = Math.floor(next() * blocks); i >= 0; i--) {
      const kind = KINDS[Math.floor(next() * KINDS.length)];
      const tight = before && ENDS_ITS_LINE.has(before) && kind !== "indented" && next() < 0.4;
      text += (before === null ? "" : tight ? "\n" : "\n\n") + block(next, kind);
      before = kind;
    }
    return text;
  });
}

/** A small part's size, chosen by the seed, so that parts end everywhere. */
function smallSize(next: () => number): PartSize {
  return {
    characters: 40 + Math.floor(next() * 400),
    lines: 2 + Math.floor(next() * 20),
    marks: 4 + Math.floor(next() * 60),
    boxes: 4 + Math.floor(next() * 40),
  };
}

describe("a long text shown part by part to its end", () => {
  it("reads as the whole text drawn at once, for random texts of every kind of block in small parts", async () => {
    const next = random(17);
    let parts = 0;
    for (const text of texts(20, 5, 20)) parts += (await expectSame(text, smallSize(next))).parts;
    // The texts were cut into many parts, so parts ended inside blocks of every kind.
    expect(parts).toBeGreaterThan(20 * 8);
  });

  it("reads as the whole text at the page's part size", async () => {
    // Texts of random blocks after one another, just over a part long.
    let text = "";
    for (const more of texts(100, 29, 20)) if (text.length < 1.2 * SHOWN_AT_ONCE) text += "\n\n" + more;
    expect((await expectSame(text, null)).parts).toBeGreaterThan(1);
  });
});

describe("long notes that once read otherwise part by part", () => {
  const lines = (count: number, line: (i: number) => string) =>
    Array.from({ length: count }, (_, i) => line(i)).join("");

  it.each([
    [
      "a block of code in a list item, then blocks after it",
      "- item\n\n  ```\n" +
        lines(5_000, (i) => `  line ${i} # not a heading\n`) +
        "  ```\n\nAfter the code, a *paragraph*.\n\n# A heading\n\n- a list\n",
    ],
    ["a block of code in a quote", "> ```\n" + lines(5_000, (i) => `> # line ${i}\n`) + "> ```\n\nAfter\n"],
    [
      "a reference to a definition of two lines at the end",
      "See [the drawing].\n\n" +
        lines(2_500, (i) => `Paragraph ${i}.\n\n`) +
        "[the\ndrawing]: https://drawing.example.com/a\n",
    ],
    [
      "a reference to a definition in a quote in a list item",
      "See [the drawing].\n\n" +
        lines(2_500, (i) => `Paragraph ${i}.\n\n`) +
        "- > [the drawing]: https://drawing.example.com/b\n",
    ],
    ["a loose list", "- first\n\n" + lines(5_000, (i) => `- item ${i}\n`)],
    ["a numbered list", lines(4_500, (i) => `${i + 1}. item\n`)],
    [
      "a definition after a long table",
      "See [r29].\n\n| a | b | c |\n|---|---|---|\n" +
        lines(3_883, (i) => `| ${i} | x | y |\n`) +
        "\n[r29]: https://r29.example.com/\n",
    ],
    ["a paragraph longer than a part", lines(3_000, (i) => `Sentence ${i} of a *long* paragraph. `)],
  ])("shows %s as it shows it whole", async (_, text) => {
    expect((await expectSame(text, null)).parts).toBeGreaterThan(1);
  });

  it("shows a note of a million blank lines and a line at once", async () => {
    const { forms, told } = await drawn("\n".repeat(1_000_000) + "the end", null);
    expect(told).toEqual([]);
    expect(forms).toEqual([{ tag: "p", attrs: {}, children: ["the end"] }]);
  });

  it("keeps a long table's rows and every code box after it in a text of prose", async () => {
    const prose = lines(100, (i) => `Prose ${i} with *emphasis*.\n\n\`\`\`ts\nconst a = ${i};\n\`\`\`\n\n`);
    const table =
      "| Part | Mass | Material | Qty | State |\n|---|--:|---|--:|---|\n" +
      lines(2_600, (i) => `| P2-${i} | ${(i * 3.5).toFixed(1)} | steel | ${i % 9} | ok |\n`);
    const { forms, copies } = await drawn(prose + table + "\n" + prose, null);
    const all = JSON.stringify(forms);
    expect(all).not.toContain('"rows":"text"');
    expect((all.match(/"tag":"tr"/g) ?? []).length).toBe(2_601);
    const codes = Array.from({ length: 100 }, (_, i) => `const a = ${i};`);
    expect(copies).toEqual([...codes, ...codes]);
  });

  it("joins a paragraph cut by a part's end to its rest without a gap", async () => {
    partSize.current = { characters: 200, lines: 100, marks: 100, boxes: 100 };
    const container = document.createElement("div");
    const root = createRoot(container);
    act(() => root.render(<Markdown text={"A paragraph of many words. ".repeat(20)} />));
    act(() =>
      [...container.querySelectorAll("button")].find((b) => b.textContent === LONG_TEXTS.more)!.click(),
    );
    const [first, rest] = [...container.querySelectorAll("p")];
    expect(first.className.split(" ")).toContain("mb-0");
    expect(rest.className.split(" ")).toContain("mt-0");
    act(() => root.unmount());
  });
});

describe("a long text cut inside a glyph or a run of flags", () => {
  /** Draws text in parts of size to its end; answers its paragraphs. */
  function paragraphs(text: string, size: PartSize): HTMLElement[] {
    partSize.current = size;
    const container = document.createElement("div");
    const root = createRoot(container);
    act(() => root.render(<Markdown text={text} />));
    for (let button; (button = container.querySelector<HTMLElement>('[role="note"] button'));)
      act(() => button!.click());
    const found = [...container.querySelectorAll("p")];
    act(() => root.unmount());
    return found;
  }

  it.each([40, 97, 400])(
    "ends a part inside a glyph of thousands of marks only where it is drawn broken whole, in parts of %i characters",
    (characters) => {
      const text = "See a" + "\u0301".repeat(3_000) + " and b" + "\u{1D167}".repeat(500) + " here.";
      const size = { characters, lines: 100, marks: 100, boxes: 100 };
      const inParts = paragraphs(text, size);
      expect(inParts.length).toBeGreaterThan(10);
      const whole = paragraphs(text, WHOLE);
      expect(inParts.map(withBreaks).join("")).toBe(withBreaks(whole[0]));
    },
  );

  it("never ends a part between the halves of a flag", () => {
    const flag = "\u{1F1E9}\u{1F1EA}";
    for (const characters of [40, 41, 97, 400]) {
      const inParts = paragraphs("Flags " + flag.repeat(600), {
        characters,
        lines: 100,
        marks: 100,
        boxes: 100,
      });
      expect(inParts.length).toBeGreaterThan(5);
      for (const p of inParts)
        expect(p.textContent!.replaceAll(flag, "")).not.toMatch(/[\u{1F1E6}-\u{1F1FF}]/u);
    }
  });
});

it("draws the boxes of the parts after as many as a text draws as text, every block still there", () => {
  partSize.current = { characters: 10_000, lines: 1_000, marks: 1_000, boxes: 2 * CODE_BOX };
  partSize.allBoxes = 10 * CODE_BOX;
  const codes = Array.from({ length: 30 }, (_, i) => `const a = ${i};`);
  const container = document.createElement("div");
  const root = createRoot(container);
  const text = codes.map((code) => "```ts\n" + code + "\n```").join("\n\n") + "\n\n- [x] done";
  act(() => root.render(<Markdown text={text} />));
  for (let button; (button = container.querySelector<HTMLElement>('[role="note"] button'));)
    act(() => button!.click());
  expect(container.querySelectorAll("[data-language]").length).toBe(10);
  expect([...container.querySelectorAll("pre")].map((pre) => pre.textContent)).toEqual(codes);
  expect(container.querySelector("li")!.textContent).toBe("[x] done");
  act(() => root.unmount());
});
