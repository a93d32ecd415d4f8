import { describe, expect, it } from "vitest";
import { parseBlocks } from "./markdownBlocks";
import { LongText, partEnd, type PartSize } from "./markdownParts";
import { plainText, type MdNode } from "./markdownTree";

/** The blocks as text that tells every node's type and content apart. */
const markup = (blocks: MdNode[]) => JSON.stringify(blocks);

/** Texts of lines that start, continue and end blocks of every kind, chosen by a fixed seed. */
function* texts(count: number, seed: number, lines: string[]): Generator<string> {
  let state = seed;
  const next = () => (state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32;
  for (let i = 0; i < count; i++)
    yield Array.from(
      { length: 5 + Math.floor(next() * 60) },
      () => lines[Math.floor(next() * lines.length)],
    ).join("\n");
}
const LINES = [
  ..."1. a|2. b|10) c|- x|* y|- [ ] t|***|# H|Foo|===|---|> q|> > r|```|~~~|    code|  - nested".split("|"),
  "| a | b |",
  "| - | - |",
  "| 1 |",
  "",
  "",
  "",
  "text *em* www.x.org and `code`",
  "a long line of prose, **bold** and _emphasis_, that runs on and on past a small part's end",
  "\u{1F600}\u{1F600}\u{1F600}",
];
const SMALL: PartSize = { characters: 60, lines: 4, marks: 8 };
const marksIn = (text: string) => (text.match(/[*_~`[\]<@:|]/g) ?? []).length;

describe("a long text shown a part at a time", () => {
  it("ends parts within their characters, lines and marks, at a line break when one is near, between whole characters", () => {
    for (const text of texts(300, 3, LINES)) {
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

  it("draws each part in pieces that read as their own text and, between whole blocks, as the whole", () => {
    let wholeAsOne = 0;
    for (const text of texts(400, 9, LINES)) {
      const long = new LongText(text, SMALL);
      const ends: number[] = [];
      for (let parts = 1; ends.at(-1) !== text.length; parts++) {
        ends.push(long.shownEnd(parts));
        const pieces = long.upTo(parts);
        const at = JSON.stringify(text.slice(0, ends.at(-1)));
        // One after another from the start to the shown end.
        expect(pieces[0].start).toBe(0);
        for (let i = 1; i < pieces.length; i++) expect(pieces[i].start).toBe(pieces[i - 1].end);
        expect(pieces.at(-1)!.end).toBe(ends.at(-1));
        // Each piece is its own stretch of text parsed alone (no definitions in these texts),
        // after the first line of a code block it continues.
        for (const piece of pieces) {
          const alone = parseBlocks(piece.fence + text.slice(piece.start, piece.end), new Map(), 0);
          expect(markup(piece.blocks), at).toBe(markup(alone.blocks));
        }
        // A piece starts at a part's end only where one block filled the piece before it;
        // up to the first such start, pieces start at blocks of the whole shown text and draw
        // what it does.
        const whole = parseBlocks(text.slice(0, ends.at(-1)));
        let cut = pieces.findIndex((piece, i) => i > 0 && !whole.offsets.includes(piece.start));
        if (cut < 0) cut = pieces.length;
        else expect(ends, at).toContain(pieces[cut].start);
        // The block a part's end cut is drawn only up to that end.
        const drawn = pieces.slice(0, cut).flatMap((piece) => piece.blocks);
        const before = whole.offsets.filter((o) => o < (pieces[cut]?.start ?? Infinity)).length;
        const cutBlock = cut < pieces.length ? 1 : 0;
        expect(markup(drawn.slice(0, drawn.length - cutBlock)), at).toBe(
          markup(whole.blocks.slice(0, before - cutBlock)),
        );
        if (cut === pieces.length && pieces.length > 1) wholeAsOne++;
      }
    }
    // Most texts are drawn in several pieces exactly as they read whole.
    expect(wholeAsOne).toBeGreaterThan(200);
  });

  it("keeps the blocks drawn before each part, but the one the part continues", () => {
    const text = Array.from({ length: 40 }, (_, i) => `Paragraph ${i} of a few words.`).join("\n\n");
    const long = new LongText(text, SMALL);
    const first = long.upTo(1)[0].blocks;
    const [kept, next] = long.upTo(2);
    expect(kept.blocks).toEqual(first.slice(0, -1));
    kept.blocks.forEach((block, i) => expect(block).toBe(first[i]));
    expect(plainText(next.blocks[0])).toBe(plainText(first.at(-1)!));
  });

  it("reads a block longer than a part from where the part before it ended, so no step reads more than two parts", () => {
    const text = "intro\n\n" + "word ".repeat(100);
    const long = new LongText(text, SMALL);
    const parsed: number[] = [];
    for (let parts = 1; parts === 1 || long.shownEnd(parts - 1) < text.length; parts++) {
      const pieces = long.upTo(parts);
      parsed.push(pieces.at(-1)!.end - pieces.at(-1)!.start);
    }
    expect(parsed.length).toBeGreaterThan(4);
    expect(Math.max(...parsed)).toBeLessThanOrEqual(2 * SMALL.characters);
    expect(
      long
        .upTo(Infinity)
        .map((p) => plainText({ type: "root", children: p.blocks }))
        .join(" "),
    ).toContain("intro");
  });

  it("draws a block of code longer than a part as code to its end", () => {
    const code = Array.from({ length: 30 }, (_, i) => `line ${i} # not a heading`).join("\n");
    for (const [open, close] of [
      ["```ts", "```"],
      ["~~~~", "~~~~~"],
      ["  ```", "```"],
    ]) {
      const text = "Before\n\n" + open + "\n" + code + "\n" + close + "\n\nAfter *it*";
      const blocks = new LongText(text, SMALL).upTo(Infinity).flatMap((piece) => piece.blocks);
      expect(blocks[0].type).toBe("paragraph");
      expect(blocks.at(-1)!.type).toBe("paragraph");
      expect(plainText(blocks.at(-1)!)).toBe("After it");
      const inner = blocks.slice(1, -1);
      expect(new Set(inner.map((b) => b.type))).toEqual(new Set(["code"]));
      expect(inner.map((b) => b.value).join("\n")).toBe(code);
    }
  });

  it("gives a link reference definition to the pieces after it, not to those before", () => {
    const filler = "A line of filler text.\n\n".repeat(5);
    const text =
      "See [early].\n\n[late]: https://late.org\n\n" +
      filler +
      "[early]: https://early.org\n\n" +
      filler +
      "See [late] and [early].";
    const pieces = new LongText(text, { characters: 100, lines: 100, marks: 100 }).upTo(Infinity);
    const links = pieces.flatMap((p) => JSON.stringify(p.blocks).match(/https:\/\/\w+\.org/g) ?? []);
    expect(links).toEqual(["https://late.org", "https://early.org"]);
  });
});
