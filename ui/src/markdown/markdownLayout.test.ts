import { describe, expect, it } from "vitest";
import { holdsLongGlyph } from "../base/glyphs";
import { parseMarkdown } from "./markdownBlocks";
import {
  boxCount,
  breakableAt,
  GLYPH_MARKS,
  glyphCuts,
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
/** Characters that make one glyph with the one before them. */
const JOINS = /^(?:\p{M}|\u200d|[\ufe00-\ufe0f]|[\u{1f3fb}-\u{1f3ff}]|[\u{e0020}-\u{e007f}])$/u;

const FLAG_HALF = /^[\u{1F1E6}-\u{1F1FF}]$/u;

/**
 * For each glyph of a line, a code point that joins none before it and those that join it (the
 * second half of a flag goes with the first as one): where its code points start.
 */
function glyphs(line: string): number[][] {
  const out: number[][] = [];
  let before = "";
  let offset = 0;
  let flag = false;
  for (const point of line) {
    const half = FLAG_HALF.test(point);
    if (half && flag) {
      // The second half of a flag goes with the first, as the glyph's first.
    } else if (
      out.length > 0 &&
      (before === "\u200d" || (point >= "\u0300" && JOINS.test(point) && !/\p{Cc}/u.test(before)))
    )
      out[out.length - 1].push(offset);
    else out.push([offset]);
    flag = half && !flag;
    before = point;
    offset += point.length;
  }
  return out;
}

const graphemes = new Intl.Segmenter("en", { granularity: "grapheme" });

/**
 * The places in line where cuts fall inside a grapheme cluster as the platform's Unicode library
 * reads them, of one holding at most GLYPH_MARKS + 1 code points (but after a joiner, where a
 * glyph takes what follows, which Unicode does only between emoji), or that leave a piece of one
 * longer than that (or GLYPH_MARKS + 2, a flag's halves and its marks).
 */
function cutGraphemes(line: string, cuts: Set<number>): number[] {
  const sorted = [...cuts].sort((a, b) => a - b);
  const wrong: number[] = [];
  let next = 0;
  for (const { index, segment } of graphemes.segment(line)) {
    const end = index + segment.length;
    while (next < sorted.length && sorted[next] <= index) next++;
    const inside: number[] = [];
    while (next < sorted.length && sorted[next] < end) inside.push(sorted[next++]);
    const points = (from: number, to: number) => [...line.slice(from, to)].length;
    if (inside.length > 0 && points(index, end) <= GLYPH_MARKS + 1 && line[index - 1] !== "\u200d")
      wrong.push(...inside);
    [index, ...inside].forEach((from, k) => {
      if (points(from, inside[k] ?? end) > GLYPH_MARKS + 2) wrong.push(from);
    });
  }
  return wrong;
}

/**
 * Follows steps through a Run and answers each stretch without a blank, a line break or a break
 * opportunity, as the characters and elements it holds, the text of each line, and every break
 * opportunity made, at its place in its line's text.
 */
function follow(steps: Step[]): { stretches: Stretch[]; lines: string[]; cuts: Set<number>[] } {
  const run = new Run();
  const stretches: Stretch[] = [{ length: 0, broken: null }];
  const lines = [""];
  const cuts = [new Set<number>()];
  const end = (broken: Stretch["broken"]) => {
    stretches[stretches.length - 1].broken = broken;
    stretches.push({ length: 0, broken: null });
  };
  for (const step of steps) {
    if ("lineBreak" in step) {
      run.lineBreak();
      end(null);
      lines.push("");
      cuts.push(new Set());
    } else if ("element" in step) {
      if (run.element()) end("run");
      stretches[stretches.length - 1].length++;
    } else {
      const at = new Set(run.cuts(step.text));
      const line = lines.length - 1;
      for (const cut of at) cuts[line].add(lines[line].length + cut);
      const text = lines[line] + step.text;
      for (let i = 0; i < step.text.length; i++) {
        const joins = JOINS.test(String.fromCodePoint(text.codePointAt(lines[line].length + i)!));
        if (at.has(i)) end(joins || text[lines[line].length + i - 1] === "\u200d" ? "glyph" : "run");
        if (isBlank(step.text[i])) end(null);
        else stretches[stretches.length - 1].length++;
      }
      lines[line] += step.text;
    }
  }
  return { stretches, lines, cuts };
}

/**
 * Characters and elements between two places a line may break, and whether a break opportunity
 * made the second: one of a long run or one inside a long glyph.
 */
interface Stretch {
  length: number;
  broken: "run" | "glyph" | null;
}

describe("break opportunities in long runs", () => {
  it("goes after every RUN_BREAK characters and elements of a run and every GLYPH_MARKS code points of a glyph, never inside a shorter glyph", () => {
    // Texts mostly without blanks, so runs far longer than the bound are common, of letters,
    // pairs of surrogates, marks, joined emoji and their modifiers, between inline elements, and
    // glyphs of up to a hundred marks, joiners or selectors, after letters, blanks or nothing.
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
      "\u0301\u0323",
      "\u{1D167}",
      "\ufe0f",
      "\u200d\u{1F469}",
      "\u{1F1EB}\u{1F1F7}",
      "\u{1F1EB}",
    ];
    const blanks = [" ", "\t", "\n"];
    let seed = 5;
    const random = (n: number) => Math.floor(((seed = (seed * 16807) % 2147483647) / 2147483647) * n);
    let longest = 0;
    let glyphCuts = 0;
    for (let i = 0; i < 200; i++) {
      const steps: Step[] = Array.from({ length: random(1500) }, () => {
        const kind = random(100);
        if (kind < 30) return { element: true };
        if (kind < 31) return { lineBreak: true };
        const chars = Array.from({ length: random(12) }, () => {
          const piece = pieces[random(pieces.length)];
          if (random(400) === 0) return blanks[random(3)];
          return random(50) === 0 ? piece.repeat(random(60)) : piece;
        });
        return { text: chars.join("") };
      });
      const { stretches, lines, cuts } = follow(steps);
      const at = JSON.stringify(steps).slice(0, 200);
      // A stretch ends at a break opportunity once it is RUN_BREAK long, or a few characters
      // after that where a glyph was not yet whole, or within a glyph past its GLYPH_MARKS.
      for (const { length, broken } of stretches) {
        expect(length, at).toBeLessThanOrEqual(RUN_BREAK + 2 * GLYPH_MARKS + 2);
        if (broken === "run") expect(length, at).toBeGreaterThanOrEqual(RUN_BREAK);
        longest = Math.max(longest, length);
      }
      lines.forEach((line, n) => {
        const wrong = [...cuts[n]].filter((cut) => !breakableAt(line, cut));
        // Each glyph is cut after its first GLYPH_MARKS + 1 code points and every GLYPH_MARKS
        // after them, and nowhere else; and so is every grapheme cluster as Unicode reads it.
        for (const glyph of glyphs(line)) {
          glyph.forEach((offset, k) => {
            const expected = k > GLYPH_MARKS && (k - 1) % GLYPH_MARKS === 0;
            if (k > 0 && cuts[n].has(offset) !== expected) wrong.push(offset);
            if (expected) glyphCuts++;
          });
        }
        wrong.push(...cutGraphemes(line, cuts[n]));
        expect(wrong, at + " " + JSON.stringify(line.slice(0, 200))).toEqual([]);
      });
    }
    expect(longest).toBeGreaterThanOrEqual(RUN_BREAK);
    expect(glyphCuts).toBeGreaterThan(0);
  });

  const mark = "\u0301";
  it.each([
    ["a letter and GLYPH_MARKS marks", "a" + mark.repeat(30), []],
    ["a letter and one mark more", "a" + mark.repeat(31), [31]],
    ["a letter and 95 marks", "a" + mark.repeat(95), [31, 61, 91]],
    ["a letter and 31 marks, then a letter", "a" + mark.repeat(31) + "b", [31]],
    ["marks after a blank, which they join", " " + mark.repeat(40), [31]],
    ["marks after a line break, which they do not join", "\n" + mark.repeat(40), [32]],
    ["marks alone, the first a glyph's first", mark.repeat(40), [31]],
    ["marks outside the basic plane, pairs of surrogates", "a" + "\u{1D167}".repeat(40), [61]],
    ["selectors", "\u{1F600}" + "\ufe0f".repeat(40), [32]],
    ["a chain of emoji and joiners", "\u{1F469}\u200d".repeat(20), [47]],
    ["letters of GLYPH_MARKS marks each", ("a" + "\u0301\u0323".repeat(15)).repeat(50), []],
    ["families", "\u{1F468}\u200d\u{1F469}\u200d\u{1F467}\u200d\u{1F466}".repeat(20), []],
    ["modifiers and flags", "\u{1F44D}\u{1F3FD}\u{1F1EB}\u{1F1F7}".repeat(100), []],
    ["Vietnamese, its marks apart", "Tiếng Việt có dấu: ệ ộ ữ ẳ ".normalize("NFD").repeat(20), []],
  ])("cuts %s only past its GLYPH_MARKS", (_, text, cuts) => {
    expect(glyphCuts(text)).toEqual(cuts);
    expect(holdsLongGlyph(text)).toBe(cuts.length > 0);
    for (const cut of cuts) expect(breakableAt(text, cut)).toBe(true);
    // Before the first cut, no break may stand inside a glyph.
    const starts = new Set(glyphs(text).map((glyph) => glyph[0]));
    for (let at = 1; at < (cuts[0] ?? text.length); at++)
      if (!starts.has(at)) expect(breakableAt(text, at), String(at)).toBe(false);
  });

  it("never cuts a long run between the halves of a flag", () => {
    const flags = "\u{1F1EB}\u{1F1F7}".repeat(400);
    for (const lead of ["", "x", "xx", "xxx"]) {
      const cuts = new Run().cuts(lead + flags);
      expect(cuts.length).toBeGreaterThan(0);
      for (const cut of cuts) expect((cut - lead.length) % 4, lead).toBe(0);
    }
  });

  it("follows a glyph through the texts and elements of a line, and starts anew after a line break", () => {
    const run = new Run();
    expect(run.cuts("a" + mark.repeat(20))).toEqual([]);
    expect(run.element()).toBe(false);
    expect(run.cuts(mark.repeat(20))).toEqual([10]);
    run.lineBreak();
    expect(run.cuts(mark.repeat(40))).toEqual([31]);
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
