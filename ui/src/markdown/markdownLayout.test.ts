import { describe, expect, it } from "vitest";
import { parseMarkdown } from "./markdownBlocks";
import {
  boxCount,
  CODE_BOX,
  CODE_CHUNK_CHARACTERS,
  CODE_CHUNK_LINES,
  codeChunkEnds,
  delimiterText,
  drawnAsText,
  MAX_DRAWN_BOXES,
  Run,
  RUN_BREAK,
  TASK_BOX,
} from "./markdownLayout";
import type { MdNode } from "./markdownTree";

/** A step of a run as the renderer meets it: some text, an inline element's start, or a line break. */
type Step = { text: string } | { element: true } | { lineBreak: true };

const isBlank = (c: string) => c === " " || c === "\t" || c === "\n" || c === "\r";
/** Characters that make one glyph with the one before them, where no break opportunity may go. */
const JOINS = /^(?:\p{M}|\u200d|[\ufe00-\ufe0f]|[\u{1f3fb}-\u{1f3ff}]|[\u{e0020}-\u{e007f}])/u;

/**
 * Follows steps through a Run and answers each stretch without a blank, a line break or a break
 * opportunity, as the characters and elements it holds, and every break opportunity made.
 */
function follow(steps: Step[]): { stretches: Stretch[]; cuts: { text: string; at: number }[] } {
  const run = new Run();
  const stretches: Stretch[] = [{ length: 0, broken: false }];
  const cuts: { text: string; at: number }[] = [];
  const end = (broken: boolean) => {
    stretches[stretches.length - 1].broken = broken;
    stretches.push({ length: 0, broken: false });
  };
  for (const step of steps) {
    if ("lineBreak" in step) {
      run.lineBreak();
      end(false);
    } else if ("element" in step) {
      if (run.element()) end(true);
      stretches[stretches.length - 1].length++;
    } else {
      const at = new Set(run.cuts(step.text));
      for (const cut of at) cuts.push({ text: step.text, at: cut });
      for (let i = 0; i < step.text.length; i++) {
        if (isBlank(step.text[i])) end(false);
        else stretches[stretches.length - 1].length++;
        if (at.has(i + 1)) end(true);
      }
    }
  }
  return { stretches, cuts };
}

/** Characters and elements between two places a line may break, and whether a break opportunity made the second. */
interface Stretch {
  length: number;
  broken: boolean;
}

describe("break opportunities in long runs", () => {
  it("goes after every RUN_BREAK characters and elements of a run, never inside a glyph or a shorter run", () => {
    // Texts mostly without blanks, so runs far longer than the bound are common, of letters,
    // pairs of surrogates, marks, joined emoji and their modifiers, between inline elements.
    const pieces = [
      "a",
      "~",
      "[",
      "(",
      "é",
      "e\u0301",
      "\u{1F600}",
      "\u{1F44D}\u{1F3FD}",
      "\u{1F469}\u200d\u{1F467}",
    ];
    const blanks = [" ", "\t", "\n"];
    let seed = 5;
    const random = (n: number) => Math.floor(((seed = (seed * 16807) % 2147483647) / 2147483647) * n);
    let longest = 0;
    for (let i = 0; i < 200; i++) {
      const steps: Step[] = Array.from({ length: random(1500) }, () => {
        const kind = random(100);
        if (kind < 30) return { element: true };
        if (kind < 31) return { lineBreak: true };
        const chars = Array.from({ length: random(12) }, () =>
          random(400) === 0 ? blanks[random(3)] : pieces[random(pieces.length)],
        );
        return { text: chars.join("") };
      });
      const { stretches, cuts } = follow(steps);
      const at = JSON.stringify(steps).slice(0, 200);
      // A stretch ends at a break opportunity only once it is RUN_BREAK long, or a few
      // characters after that where a glyph was not yet whole.
      for (const { length, broken } of stretches) {
        expect(length, at).toBeLessThanOrEqual(RUN_BREAK + 8);
        if (broken) expect(length, at).toBeGreaterThanOrEqual(RUN_BREAK);
        longest = Math.max(longest, length);
      }
      for (const { text, at: cut } of cuts) {
        expect(text.charCodeAt(cut) >= 0xdc00 && text.charCodeAt(cut) <= 0xdfff, at).toBe(false);
        expect(JOINS.test(text.slice(cut)), at).toBe(false);
        expect(text[cut - 1] === "\u200d", at).toBe(false);
      }
    }
    expect(longest).toBeGreaterThanOrEqual(RUN_BREAK);
  });

  it.each([
    [
      "ordinary prose",
      "A paragraph with **bold**, *emphasis* and a [link](https://example.com). ".repeat(40),
    ],
    ["a long web address", "See https://example.com/" + "a/b-c_d.e?f=g&".repeat(30) + " for it."],
    ["a run just under the bound", "x".repeat(RUN_BREAK - 1) + " " + "*a*".repeat(RUN_BREAK / 4)],
  ])("puts none in %s", (_, text) => {
    const run = new Run();
    let made = 0;
    const walk = (nodes: MdNode[] | undefined) => {
      for (const node of nodes ?? []) {
        if (node.type === "text") made += run.cuts(node.value ?? "").length;
        else if (node.type === "break") run.lineBreak();
        else {
          if (node.type !== "paragraph" && run.element()) made++;
          walk(node.children);
        }
      }
    };
    walk(parseMarkdown(text).children);
    expect(made).toBe(0);
  });
});

describe("the boxes drawn in a text", () => {
  const table = (columns: number, rows: number) =>
    "|" +
    " h |".repeat(columns) +
    "\n|" +
    " - |".repeat(columns) +
    "\n" +
    ("|" + " c |".repeat(columns) + "\n").repeat(rows);

  it.each([
    // columns, body rows: boxes
    [3, 4, 15],
    [MAX_DRAWN_BOXES, 1, 2 * MAX_DRAWN_BOXES],
    // Each row alone past the bound of a part's boxes: the table is drawn as text.
    [MAX_DRAWN_BOXES + 1, 1, 0],
  ])("counts a table of %i columns and %i rows as %i boxes", (columns, rows, boxes) => {
    const node = parseMarkdown(table(columns, rows)).children![0];
    expect(node.type).toBe("table");
    expect(drawnAsText(node)).toBe(boxes === 0);
    expect(boxCount(node)).toBe(boxes);
  });

  it("counts task boxes as TASK_BOX and code boxes as CODE_BOX, in quotes and list items too", () => {
    const doc = parseMarkdown(
      "- [ ] a\n- [x] b\n- c\n\n> ```\n> code\n> ```\n\n- [ ] d\n\n  ~~~\n  e\n  ~~~\n",
    );
    expect(doc.children!.map(boxCount)).toEqual([2 * TASK_BOX, CODE_BOX, TASK_BOX + CODE_BOX]);
  });

  it("counts the cells of tables in quotes and list items", () => {
    const doc = parseMarkdown(
      "> " +
        table(2, 1).replace(/\n(?=.)/g, "\n> ") +
        "\n- item\n\n  " +
        table(3, 2).replace(/\n(?=.)/g, "\n  "),
    );
    expect(doc.children!.map(boxCount)).toEqual([4, 9]);
  });

  it("writes a delimiter row with each column's alignment", () => {
    expect(delimiterText(["left", null, "center", "right"], 5)).toBe("| :-- | --- | :-: | --: | --- |");
  });
});

describe("the chunks of a long block of code", () => {
  const line = (i: number) => `line ${i} = "${"x".repeat(i % 90)}";`;
  it.each([
    ["short lines", Array.from({ length: 2_000 }, (_, i) => line(i)).join("\n")],
    ["empty lines", "\n".repeat(1_000)],
    ["one endless line", "a = b; ".repeat(5_000)],
    ["endless lines of emoji and accents", ("\u{1F469}\u200d\u{1F467}" + "e\u0301").repeat(4_000) + "\nend"],
    ["a few lines", "a\nb\nc"],
  ])("cuts %s into chunks within their lines and characters, never inside a glyph", (_, code) => {
    const ends = codeChunkEnds(code);
    const chunks = [0, ...ends].map((from, i) => code.slice(from, ends[i] ?? code.length));
    expect(chunks.join("")).toBe(code);
    for (const chunk of chunks) {
      expect(chunk.split("\n").length).toBeLessThanOrEqual(CODE_CHUNK_LINES + 1);
      for (const part of chunk.split("\n"))
        expect(part.length).toBeLessThanOrEqual(CODE_CHUNK_CHARACTERS + 8);
      if (chunk !== chunks[0]) expect(chunk).not.toMatch(/^[\p{M}\u200d\udc00-\udfff]/u);
    }
    // A line is cut only where it is longer than CODE_CHUNK_CHARACTERS.
    for (const end of ends.filter((end) => code[end - 1] !== "\n")) {
      const lineStart = Math.max(code.lastIndexOf("\n", end - 1) + 1, ...ends.filter((e) => e < end));
      expect(end - lineStart).toBeGreaterThanOrEqual(CODE_CHUNK_CHARACTERS);
    }
    if (code.length < 100) expect(ends).toEqual([]);
    // As the code grows, the chunks before its last stay as they were.
    for (const at of [code.length / 3, code.length / 2, code.length - 1].map(Math.floor)) {
      const grown = codeChunkEnds(code.slice(0, at));
      expect(ends.slice(0, grown.length)).toEqual(grown);
    }
  });
});
