// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell } from "../desktop/testing";
import { studyLinkView } from "../registry/ports";
import { resetMainStore } from "../store";
import { hasLongRun, LONG_TEXTS, Markdown, SHOWN_AT_ONCE, SHOWN_LINES, TASK_TEXTS } from "./Markdown";
import { SHOWN_MARKS } from "./markdownParts";
import { parseMarkdown } from "./markdownBlocks";
import { CODE_BOX, GLYPH_MARKS, MAX_DRAWN_BOXES, RUN_BREAK, TASK_BOX } from "./markdownLayout";
import { plainText, type MdNode } from "./markdownTree";
import { withBreaks } from "./testing";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** What the renderer makes of the text: its markup, and the text a reader sees. */
const shown = new Map<string, string>();

function html(text: string, streaming = false): string {
  const container = document.createElement("div");
  const root = createRoot(container);
  act(() => root.render(<Markdown text={text} streaming={streaming} />));
  const out = container.innerHTML;
  shown.set(out, container.textContent ?? "");
  act(() => root.unmount());
  return out;
}

const text = (markup: string) => shown.get(markup);

afterEach(() => resetMainStore());

describe("Markdown", () => {
  it("drops link targets other than study links, web pages and mail", () => {
    const out = html("[x](javascript:alert(1))");
    expect(text(out)).toBe("x");
    expect(out).not.toContain("href");
    expect(out).not.toContain("javascript");
  });

  it("shows raw HTML as text", () => {
    const out = html("<img src=x onerror=alert(1)> <b>hi</b>");
    expect(out).not.toMatch(/<img|<b>/);
    expect(text(out)).toBe("<img src=x onerror=alert(1)> <b>hi</b>");
  });

  it("shows an image as its alternative text", () => {
    const out = html("![plan](https://example.com/p.png)");
    expect(out).not.toContain("<img");
    expect(out).not.toContain("example.com");
    expect(text(out)).toBe("plan");
  });

  it("draws study links, in text and as targets, with the registered link control", () => {
    const stop = studyLinkView.fill(({ href, children }) => <span data-view={href}>{children}</span>);
    try {
      const out = html("See kelda://fea/st1/solver.nlgeom. and [the mesh](kelda://fea/st1/mesh).");
      expect(out).toContain('<span data-view="kelda://fea/st1/solver.nlgeom">solver.nlgeom</span>.');
      expect(out).toContain('<span data-view="kelda://fea/st1/mesh">the mesh</span>');
    } finally {
      stop();
    }
    expect(text(html("See kelda://fea/st1/mesh."))).toBe("See mesh.");
  });

  it("opens web links outside the window and keeps line breaks", () => {
    const out = html("[site](https://example.com/a)\nnext line");
    expect(out).toContain('href="https://example.com/a" target="_blank" rel="noopener noreferrer"');
    expect(out).toContain("<br>");
  });

  it("shows mail addresses as text in the shell, which opens only web pages", () => {
    expect(html("[mail](mailto:a@example.com)")).toContain('href="mailto:a@example.com"');
    const shell = installFakeShell();
    try {
      const out = html("[mail](mailto:a@example.com)");
      expect(out).not.toContain("href");
      expect(text(out)).toBe("mail");
    } finally {
      shell.remove();
    }
  });

  it("draws tables, task lists and code boxes", () => {
    const table = html("| a | b |\n| --- | ---: |\n| 1 | 2 |");
    expect(table).toMatch(/<table aria-label="Table"[^>]*><thead><tr><th[^>]*>a<\/th>/);
    expect(table).toContain("<tbody><tr><td");
    const tasks = html("- [x] done\n- [ ] todo");
    expect(tasks).toContain('aria-label="Done"');
    expect(tasks).toContain('aria-label="Not done"');
    expect(tasks).toContain("list-none");
    const code = html("```ts\nconst a = 1;\n```");
    expect(code).toContain('data-language="ts"');
    expect(code).toContain("<code>const a = 1;</code>");
    expect(code).toContain('aria-label="Copy code"');
    expect(html("3. three\n4. four")).toContain('<ol start="3"');
  });

  it("draws a long block of code in chunks of lines, its text and what Copy copies unchanged", async () => {
    const code = Array.from({ length: 1_000 }, (_, i) => `line ${i}`).join("\n");
    const copied: string[] = [];
    Object.defineProperty(navigator, "clipboard", {
      configurable: true,
      value: { writeText: async (text: string) => void copied.push(text) },
    });
    const container = document.createElement("div");
    const root = createRoot(container);
    act(() => root.render(<Markdown text={"```\n" + code + "\n```"} />));
    const box = container.querySelector("code")!;
    expect(box.textContent).toBe(code);
    expect(box.querySelectorAll("span.block").length).toBe(5);
    await act(async () => container.querySelector<HTMLButtonElement>('[aria-label="Copy code"]')!.click());
    expect(copied).toEqual([code]);
    act(() => root.unmount());
  });

  it("starts a loose task item's paragraph with its box", () => {
    const out = html("- [x] done\n\n- [ ] todo");
    expect(out).toMatch(/<li[^>]*><p[^>]*><span role="img" aria-label="Done"[^]*?<\/span>done<\/p><\/li>/);
    expect(out).toMatch(/<p[^>]*><span role="img" aria-label="Not done"/);
  });

  it("shows no half table while a message streams", () => {
    const stream = "| a | b |\n| --- | --- |\n| 1 | 2 |\n| 3";
    expect(html("Intro\n| a | b |\n|", true)).not.toContain("<table");
    expect((html(stream, true).match(/<tr>/g) ?? []).length).toBe(2);
    expect((html(stream).match(/<tr>/g) ?? []).length).toBe(3);
  });
});

describe("Markdown that cannot hurt the page", () => {
  it("shows a text whose drawing fails as it is, and the texts beside it as usual", () => {
    const stop = studyLinkView.fill(() => {
      throw new Error("broken link control");
    });
    const container = document.createElement("div");
    const root = createRoot(container);
    const errors = console.error;
    console.error = () => {};
    try {
      act(() =>
        root.render(
          <>
            <Markdown text={"A **bad** kelda://fea/st1/mesh"} />
            <Markdown text={"A **good** one"} />
          </>,
        ),
      );
    } finally {
      console.error = errors;
      stop();
    }
    const [bad, good] = [...container.children];
    expect(bad.querySelector("[data-markdown-raw]")?.textContent).toBe("A **bad** kelda://fea/st1/mesh");
    expect(good.querySelector("strong")?.textContent).toBe("good");
    act(() => root.unmount());
  });

  it.each([
    [
      "characters",
      "word ".repeat(19) + "end\n",
      (shown: number, line: string) => shown * line.length <= SHOWN_AT_ONCE,
    ],
    ["lines", "end\n", (shown: number) => shown === SHOWN_LINES],
    [
      "marks",
      "*a* ".repeat(10) + "end\n",
      (shown: number) => shown * 20 <= SHOWN_MARKS && shown * 20 > SHOWN_MARKS / 2,
    ],
  ])(
    "draws a long text a part of so many %s at a time, with a notice and more on request",
    (_, line, first) => {
      const long = line.repeat(
        Math.ceil(Math.max(SHOWN_AT_ONCE * 2.5, SHOWN_LINES * 2.5 * line.length) / line.length),
      );
      const container = document.createElement("div");
      const root = createRoot(container);
      act(() => root.render(<Markdown text={long} />));
      const shownLines = () => (container.textContent ?? "").split("end").length - 1;
      const shown = shownLines();
      expect(first(shown, line)).toBe(true);
      expect(container.textContent).toContain(LONG_TEXTS.more);
      const more = [...container.querySelectorAll("button")].find((b) => b.textContent === LONG_TEXTS.more)!;
      act(() => more.click());
      expect(shownLines()).toBeGreaterThan(shown);
      act(() => root.unmount());
    },
  );

  it("shows another text from its first part, and a message that streams in with the parts shown", () => {
    const container = document.createElement("div");
    const root = createRoot(container);
    const long = (word: string) => (word + " ").repeat(SHOWN_AT_ONCE / 2);
    const notice = () => container.querySelector('[role="note"]')?.textContent ?? "";
    const press = () =>
      act(() =>
        [...container.querySelectorAll("button")].find((b) => b.textContent === LONG_TEXTS.more)!.click(),
      );
    for (const streaming of [false, true]) {
      act(() => root.render(<Markdown text={long("first")} streaming={streaming} />));
      const one = notice();
      press();
      expect(notice()).not.toBe(one);
      act(() => root.render(<Markdown text={long("other")} streaming={streaming} />));
      expect(notice()).toBe(one);
    }
    press();
    const two = notice();
    act(() => root.render(<Markdown text={long("other") + "more"} streaming />));
    expect(notice().replace(/of [\d,]+/, "")).toBe(two.replace(/of [\d,]+/, ""));
    act(() => root.unmount());
  });

  it("draws a streamed message's finished blocks once, whatever arrives after them", () => {
    let drawn = 0;
    const stop = studyLinkView.fill(({ children }) => {
      drawn++;
      return <span>{children}</span>;
    });
    const message = "First kelda://fea/st1/mesh.\n\n" + "More words arrive. ".repeat(40);
    const container = document.createElement("div");
    const root = createRoot(container);
    try {
      for (let end = 40; end <= message.length; end += 9)
        act(() => root.render(<Markdown text={message.slice(0, end)} streaming />));
      act(() => root.render(<Markdown text={message} streaming />));
    } finally {
      stop();
    }
    expect(drawn).toBe(1);
    expect(container.textContent).toBe("First mesh." + "More words arrive. ".repeat(40).trim());
    act(() => root.unmount());
  });

  it("finds a run of more characters without a blank than the limit, as a pattern finds it", () => {
    // Texts of every kind of blank and of other characters (a non-breaking space, a pair of
    // surrogates), mostly not blanks, so runs about as long as the limit are common.
    const parts = ["a", "[", "a", "(", "\u00a0", "\u{1F600}", " ", "\t", "\n", "\r"];
    let seed = 11;
    const random = (n: number) => Math.floor(((seed = (seed * 16807) % 2147483647) / 2147483647) * n);
    for (let i = 0; i < 2000; i++) {
      const text = Array.from({ length: random(30) }, () => parts[random(random(3) ? 6 : parts.length)]).join(
        "",
      );
      const limit = random(10);
      const reference = new RegExp(`[^ \\t\\n\\r]{${limit + 1}}`).test(text);
      expect(hasLongRun(text, limit), JSON.stringify({ text, limit })).toBe(reference);
    }
  });

  /** Draws text and presses "Show more" until the whole text is shown; answers the container. */
  function drawWhole(text: string): { container: HTMLElement; unmount(): void } {
    const container = document.createElement("div");
    const root = createRoot(container);
    act(() => root.render(<Markdown text={text} />));
    const more = () =>
      [...container.querySelectorAll("button")].find((b) => b.textContent === LONG_TEXTS.more);
    for (let button = more(); button; button = more()) act(() => button.click());
    return { container, unmount: () => act(() => root.unmount()) };
  }

  /**
   * The longest stretch of a drawn text's characters and inline elements, in order, between
   * places a line may break: a blank, a line break, a break opportunity, a block's edge.
   */
  function longestStretch(container: HTMLElement): number {
    let longest = 0;
    let stretch = 0;
    const end = () => {
      longest = Math.max(longest, stretch);
      stretch = 0;
    };
    const walk = (node: Node) => {
      for (const child of node.childNodes) {
        if (child.nodeType === Node.TEXT_NODE) {
          for (const c of child.nodeValue ?? "") {
            if (/[ \t\n\r]/.test(c)) end();
            else stretch += c.length;
          }
        } else if (child instanceof HTMLElement) {
          const tag = child.tagName;
          if (tag === "WBR" || tag === "BR" || tag === "P" || tag === "TD" || tag === "TH" || tag === "LI")
            end();
          else stretch++;
          walk(child);
          if (tag === "P" || tag === "TD" || tag === "TH" || tag === "LI") end();
        }
      }
    };
    walk(container);
    end();
    return longest;
  }

  const count = (node: MdNode, type: MdNode["type"]): number =>
    (node.type === type ? 1 : 0) + (node.children ?? []).reduce((sum, child) => sum + count(child, type), 0);

  it.each([
    ["strikethrough", "~~a".repeat(3_000)],
    ["emphasis", "*a*".repeat(3_000)],
    ["mail addresses", "a@b.".repeat(5_000)],
    ["letters", "a".repeat(40_000)],
    ["brackets", "[a](".repeat(4_000)],
    ["joined emoji", "\u{1F469}\u200d\u{1F467}".repeat(5_000)],
    ["accents of their own", "e\u0301".repeat(10_000)],
  ])("draws a run of %s with break opportunities, its text and elements unchanged", (_, text) => {
    const { container, unmount } = drawWhole(text);
    const tree = parseMarkdown(text);
    expect(container.textContent).toBe(plainText(tree));
    for (const [type, tag] of [
      ["emphasis", "em"],
      ["strong", "strong"],
      ["delete", "del"],
      ["link", "a"],
    ] as const)
      expect(container.querySelectorAll(tag).length, type).toBe(count(tree, type));
    expect(container.querySelectorAll("wbr").length).toBeGreaterThan(0);
    expect(longestStretch(container)).toBeLessThanOrEqual(RUN_BREAK + 8);
    // No glyph is cut in two: no text starts with a mark, a joiner or the second of a pair.
    for (const node of container.querySelectorAll("p")) {
      for (const child of node.childNodes)
        if (child.nodeType === Node.TEXT_NODE)
          expect(child.nodeValue).not.toMatch(/^[\p{M}\u200d\udc00-\udfff]/u);
    }
    unmount();
  });

  it.each([
    ["a paragraph", (glyph: string) => `See ${glyph} here.`],
    ["a heading", (glyph: string) => `## ${glyph}`],
    ["emphasis", (glyph: string) => `*${glyph}*`],
    ["inline code", (glyph: string) => `\`${glyph}\``],
    ["a table cell", (glyph: string) => `| a | b |\n| - | - |\n| x | ${glyph} |`],
    ["a code block", (glyph: string) => `\`\`\`\n${glyph}\n\`\`\``],
    [
      "a code block past the boxes",
      (glyph: string) => "```\na\n```\n".repeat(MAX_DRAWN_BOXES / CODE_BOX) + "```\n" + glyph + "\n```",
    ],
  ])(
    "draws a glyph of thousands of marks in %s in clusters of GLYPH_MARKS, its text unchanged",
    (_, write) => {
      const mark = "\u0301";
      const text = write("a" + mark.repeat(5_000));
      const { container, unmount } = drawWhole(text);
      const marks = (n: number) => mark.repeat(n);
      // 5,000 marks: GLYPH_MARKS on the letter, 165 clusters of GLYPH_MARKS, and the last 20.
      const clusters = "a" + marks(GLYPH_MARKS) + ("\0" + marks(GLYPH_MARKS)).repeat(165) + "\0" + marks(20);
      expect(withBreaks(container)).toContain(clusters);
      expect(container.textContent).toContain("a" + marks(5_000));
      unmount();
    },
  );

  it("gives an ordinary note no break opportunity", () => {
    const note =
      "A paragraph with **bold**, *emphasis*, `code` and https://example.com/" +
      "a/b-c?d=e&".repeat(30) +
      ".\n\n" +
      "| a | b |\n| - | - |\n| " +
      "x".repeat(300) +
      " | y |\n\n- item ~~struck~~\n";
    expect(html(note)).not.toContain("<wbr>");
  });

  /** The boxes each part of a drawn text holds: table cells, task boxes and code boxes. */
  const boxesByPart = (container: HTMLElement) =>
    [...container.firstElementChild!.children].map(
      (part) =>
        part.querySelectorAll("td, th").length +
        TASK_BOX * part.querySelectorAll('[role="img"]').length +
        CODE_BOX * part.querySelectorAll('[aria-label="Copy code"]').length,
    );

  it("pages a text's long tables, every row drawn as cells and no part past its boxes", () => {
    // Tables of 20 columns, each row a line of 4 characters a cell: far more cells than a part
    // draws, over several parts of the text.
    const columns = 20;
    const row = (c: string) => "|" + ` ${c} |`.repeat(columns) + "\n";
    const table = (n: number) =>
      row("h") + row("-") + Array.from({ length: 60 }, (_, r) => row(`${n}.${r}`)).join("");
    const text = Array.from({ length: 40 }, (_, n) => table(n)).join("\n");
    const { container, unmount } = drawWhole(text);
    expect(container.querySelectorAll("[data-table-text]").length).toBe(0);
    expect(container.querySelectorAll("th").length).toBe(40 * columns);
    expect(container.querySelectorAll("td").length).toBe(40 * 60 * columns);
    const boxes = boxesByPart(container);
    expect(boxes.length).toBeGreaterThan(20);
    for (const n of boxes) expect(n).toBeLessThanOrEqual(MAX_DRAWN_BOXES);
    // A table's header is drawn once, above its first rows.
    const heads = [...container.querySelectorAll("thead")].map((head) => head.closest("table")!);
    expect(heads.map((t) => t.querySelector("tbody td")?.textContent)).toEqual(
      Array.from({ length: 40 }, (_, n) => `${n}.0`),
    );
    unmount();
  });

  it("draws every task box and code box as a box, no part past its boxes", () => {
    const tasks = (from: number, n: number) =>
      Array.from({ length: n }, (_, i) => `- [${(from + i) % 2 ? "x" : " "}] task ${from + i}\n`).join("");
    const codes = MAX_DRAWN_BOXES / CODE_BOX + 5;
    const text =
      tasks(0, 1000) +
      "\n" +
      Array.from({ length: codes }, (_, i) => "```ts\ncode " + i + "\n```\n").join("") +
      tasks(1000, 3000);
    const { container, unmount } = drawWhole(text);
    expect(container.querySelectorAll('[role="img"]').length).toBe(4000);
    expect(container.querySelectorAll('[aria-label="Copy code"]').length).toBe(codes);
    expect(container.querySelectorAll("pre").length).toBe(codes);
    const items = [...container.querySelectorAll("li")];
    expect(items.length).toBe(4000);
    expect(items.at(-1)!.querySelector('[role="img"]')!.getAttribute("aria-label")).toBe(TASK_TEXTS.done);
    for (const n of boxesByPart(container)) expect(n).toBeLessThanOrEqual(MAX_DRAWN_BOXES);
    unmount();
  });

  it("draws a table whose header passes the bound as text, with its delimiter row", () => {
    const columns = MAX_DRAWN_BOXES + 1;
    const out = html(
      "|" + "h|".repeat(columns) + "\n|" + ":--|".repeat(columns) + "\n|" + "c|".repeat(columns),
    );
    expect(out).not.toContain("<table");
    expect(text(out)).toBe(
      ["h", ":--", "c"].map((c) => "| " + Array(columns).fill(c).join(" | ") + " |").join(""),
    );
    // A header alone too.
    const head = html("|" + "h|".repeat(columns) + "\n|" + "-|".repeat(columns));
    expect(text(head)).toBe(
      ["h", "---"].map((c) => "| " + Array(columns).fill(c).join(" | ") + " |").join(""),
    );
  });

  it("keeps the parts shown before when it shows more, and draws the rest of a long run", () => {
    let drawn = 0;
    const stop = studyLinkView.fill(({ children }) => {
      drawn++;
      return <span>{children}</span>;
    });
    try {
      const text = "Intro kelda://fea/st1/mesh.\n\n" + "~~a".repeat(SHOWN_AT_ONCE);
      const container = document.createElement("div");
      const root = createRoot(container);
      act(() => root.render(<Markdown text={text} />));
      const first = container.querySelector("p")!;
      const more = () =>
        [...container.querySelectorAll("button")].find((b) => b.textContent === LONG_TEXTS.more);
      let parts = 1;
      for (let button = more(); button; button = more(), parts++) act(() => button.click());
      expect(parts).toBeGreaterThan(2);
      expect(container.querySelector("p")).toBe(first);
      expect(drawn).toBe(1);
      // The run's parts drawn one after another hold all of it, struck through as it is whole.
      expect(container.textContent).toBe("Intro mesh." + "a".repeat(SHOWN_AT_ONCE));
      act(() => root.unmount());
    } finally {
      stop();
    }
  });

  it("draws a block of code longer than a part as one box over the parts, each drawn once", async () => {
    const lines = Array.from({ length: SHOWN_AT_ONCE / 10 }, (_, i) => `x = ${i};`);
    const copied: string[] = [];
    Object.defineProperty(navigator, "clipboard", {
      configurable: true,
      value: { writeText: async (text: string) => void copied.push(text) },
    });
    const container = document.createElement("div");
    const root = createRoot(container);
    act(() => root.render(<Markdown text={"Intro.\n\n```js\n" + lines.join("\n") + "\n```"} />));
    const more = () =>
      [...container.querySelectorAll("button")].find((b) => b.textContent === LONG_TEXTS.more);
    const firstLines = container.querySelector("code")!.firstChild;
    let parts = 1;
    for (let button = more(); button; button = more(), parts++) act(() => button.click());
    expect(parts).toBeGreaterThan(2);
    expect(container.querySelector("code")!.firstChild).toBe(firstLines);
    // One title bar and copy button; the box's pieces after it have neither.
    const pieces = [...container.querySelectorAll("[data-language]")];
    expect(pieces.length).toBe(parts);
    expect(pieces.map((piece) => piece.querySelectorAll("button").length)).toEqual([
      1,
      ...Array(parts - 1).fill(0),
    ]);
    expect(pieces.map((piece) => piece.querySelector("code")!.textContent).join("")).toBe(lines.join("\n"));
    await act(async () => container.querySelector<HTMLButtonElement>('[aria-label="Copy code"]')!.click());
    expect(copied).toEqual([lines.join("\n")]);
    act(() => root.unmount());
  });
});
