import { describe, expect, it } from "vitest";
import { parseBlocks } from "./markdownBlocks";
import { LongText, partEnd, type PartSize } from "./markdownParts";
import { plainText, type MdNode } from "./markdownTree";

/**
 * The blocks as text that tells every node's type and content apart, but for the numbers lists
 * start at: a list that goes on from a piece before goes on numbered.
 */
const unnumbered = (blocks: MdNode[]) =>
  JSON.stringify(blocks, (k, v: unknown) => (k === "start" ? undefined : v));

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

  it("draws each part in pieces that read as their own text, a table's rows after its first two", () => {
    for (const text of texts(400, 9, LINES)) {
      const long = new LongText(text, SMALL);
      for (let parts = 1; long.shownEnd(parts - 1) !== text.length; parts++) {
        const end = long.shownEnd(parts);
        const pieces = long.upTo(parts);
        const at = JSON.stringify(text.slice(0, end));
        // One after another from the start to the shown end.
        expect(pieces[0].start).toBe(0);
        for (let i = 1; i < pieces.length; i++) expect(pieces[i].start).toBe(pieces[i - 1].end);
        expect(pieces.at(-1)!.end).toBe(end);
        for (const piece of pieces) {
          // Each piece is its own stretch of text parsed alone (no definitions in these texts),
          // after the header and delimiter rows of a table it goes on with, without that header.
          const head = piece.headless ? piece.prefix + (text[piece.start - 1] === "\n" ? "\n" : "") : "";
          const alone = parseBlocks(head + text.slice(piece.start, piece.end), new Map(), 0).blocks;
          if (piece.headless) alone[0] = { ...alone[0], children: alone[0].children!.slice(1) };
          // A piece the next one goes on from keeps its blocks but the last one inside it.
          const kept = piece === pieces.at(-1) ? alone : alone.slice(0, piece.blocks.length);
          if (piece === pieces.at(-1)) expect(unnumbered(piece.blocks), at).toBe(unnumbered(kept));
          else expect(piece.blocks.length, at).toBeLessThanOrEqual(alone.length);
        }
        // No step reads more than two parts, but for a block of code, which is read whole.
        const read = pieces.at(-1)!;
        const longest = 2 * SMALL.characters + (read.headless ? read.prefix.length + 1 : 0);
        if (read.blocks[0]?.type !== "code") expect(read.end - read.start, at).toBeLessThanOrEqual(longest);
      }
    }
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

  it("draws a block of code longer than a part as one block of code", () => {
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
      expect(blocks.length).toBe(3);
      expect(blocks[1].type).toBe("code");
      expect(blocks[1].value).toBe(code);
    }
  });

  it("gives every part the link definitions of the whole text, the first of a label winning", () => {
    const filler = "A line of filler text.\n\n".repeat(5);
    const text =
      "See [early].\n\n[late]: https://late.org\n\n" +
      filler +
      "[early]: https://early.org\n\n[late]: https://later.org\n\n" +
      filler +
      "See [late] and [early].";
    const pieces = new LongText(text, { characters: 100, lines: 100, marks: 100 }).upTo(Infinity);
    const links = pieces.flatMap((p) => JSON.stringify(p.blocks).match(/https:\/\/\w+\.org/g) ?? []);
    expect(pieces.length).toBeGreaterThan(3);
    expect(links).toEqual(["https://early.org", "https://late.org", "https://early.org"]);
  });
});
