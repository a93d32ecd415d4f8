import { describe, expect, it } from "vitest";
import { breakableAt } from "./markdownLayout";
import { LongText, partEnd, type PartSize, type Place } from "./markdownParts";
import type { MdNode } from "./markdownTree";

/** A generator of numbers in [0, 1) from a seed, the same every run. */
function random(seed: number): () => number {
  let state = seed;
  return () => (state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32;
}

describe("a streaming text shown a part at a time", () => {
  const LINES = [
    ..."1. a|- x|- [ ] t|***|# H|Foo|===|> q|```|    code|  - nested|| a | b ||| - | - |".split("|"),
    "text *em* www.x.org and `code`",
    "a long line of prose, **bold** and _emphasis_, that runs on and on past a small part's end",
    "\u{1F600}\u{1F600}\u{1F600}",
  ];
  const SMALL: PartSize = { characters: 60, lines: 4, marks: 8, boxes: 4 };
  const marksIn = (text: string) => (text.match(/[*_~`[\]<@:|]/g) ?? []).length;

  it("ends parts within their characters, lines and marks, at a line break when one is near, between whole characters", () => {
    const next = random(3);
    for (let n = 0; n < 300; n++) {
      const text = Array.from(
        { length: 5 + Math.floor(next() * 60) },
        () => LINES[Math.floor(next() * LINES.length)],
      ).join("\n");
      for (let from = 0; from < text.length;) {
        const end = partEnd(text, from, SMALL);
        const part = text.slice(from, end);
        expect(end, JSON.stringify(text)).toBeGreaterThan(from);
        expect(part.length).toBeLessThanOrEqual(SMALL.characters);
        expect(part.split("\n").length).toBeLessThanOrEqual(SMALL.lines + 1);
        expect(marksIn(part)).toBeLessThanOrEqual(SMALL.marks);
        const code = text.charCodeAt(end - 1);
        if (end < text.length) expect(code >= 0xd800 && code <= 0xdbff).toBe(false);
        from = end;
      }
    }
  });
});

/** The node a place inside root leads to, and the place left in it. */
function nodeAt(root: MdNode, place: Place): { node: MdNode; rest: Place } {
  let node = root;
  let at = 0;
  while (at < place.length && node.children && node.type !== "code") node = node.children[place[at++]];
  return { node, rest: place.slice(at) };
}

describe("a long text shown a part at a time", () => {
  it("cuts a text longer than a part between whole characters, after a blank when one is near", () => {
    const pieces = [
      "word ",
      "a",
      "e\u0301\u0302",
      "\u{1F600}",
      "\u{1F469}\u200d\u{1F467}",
      "\u{1F44D}\u{1F3FD}",
      "*em* ",
    ];
    const next = random(9);
    let cuts = 0;
    for (let n = 0; n < 60; n++) {
      const text = Array.from({ length: 300 }, () => pieces[Math.floor(next() * pieces.length)]).join("");
      const size = { characters: 20 + Math.floor(next() * 80), lines: 100, marks: 100, boxes: 100 };
      const long = new LongText(text, size);
      for (const part of long.upTo(Infinity)) {
        if (part.to === null) continue;
        const { node, rest } = nodeAt(long.root, part.to);
        if (rest.length === 0) continue;
        const value = node.value!;
        const cut = rest[0];
        cuts++;
        expect(breakableAt(value, cut), JSON.stringify(value.slice(cut - 5, cut + 5))).toBe(true);
        const from =
          part.from.length > 0 && nodeAt(long.root, part.from).node === node ? part.from.at(-1)! : 0;
        // A blank in the second half of what the part holds of the text ends it, when there is one.
        if (value.slice(Math.ceil(from + (cut - from) / 2), cut).includes(" "))
          expect(value[cut - 1]).toBe(" ");
      }
    }
    expect(cuts).toBeGreaterThan(300);
  });

  it("puts what draws nothing into no part: blank lines and link definitions", () => {
    expect(new LongText("\n".repeat(1_000_000) + "the end").upTo(2)).toEqual([
      { from: [], to: null, reach: 1_000_007, unkerned: false, unboxed: false },
    ]);
    // Paragraphs of a line each, between long runs of blank lines and definitions: ten a part.
    const text = Array.from(
      { length: 100 },
      (_, i) => `Paragraph ${i}.` + "\n".repeat(1000) + `[d${i}]: https://d.example.com/${i}\n\n`,
    ).join("");
    const parts = new LongText(text, { characters: 1000, lines: 10, marks: 100, boxes: 100 }).upTo(Infinity);
    expect(parts.map((part) => part.to)).toEqual([
      ...Array.from({ length: 9 }, (_, i) => [10 * (i + 1)]),
      null,
    ]);
  });

  it("finds each part from where the one before ended, the parts told before the same", () => {
    const text = Array.from({ length: 400 }, (_, i) => `- item ${i}`).join("\n");
    const long = new LongText(text, { characters: 1000, lines: 30, marks: 100, boxes: 100 });
    const first = long.upTo(3);
    const more = long.upTo(6);
    first.forEach((part, i) => expect(more[i]).toBe(part));
    for (let i = 1; i < more.length; i++) expect(more[i].from).toBe(more[i - 1].to);
  });
});
