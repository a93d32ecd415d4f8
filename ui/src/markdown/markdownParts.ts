// A long text is shown a part at a time, and each "Show more" must cost only
// the part it adds: the parts shown before stay as they were drawn. So a long
// text is parsed in pieces. The first piece is the first part. Each further
// part is parsed from where the last top-level block of the piece before it
// starts, so a block cut by the end of a part is read whole with its rest, and
// the blocks before it (which nothing after them can change) are kept, the same
// objects as before. A piece that is one block alone is not read again: the
// next part starts a new piece where it ended, so no step reads more than two
// parts, however long the block. A link reference definition serves the pieces
// after it, not those before.
import { parseBlocks } from "./markdownBlocks";
import { hasLongRun, KERNED_RUN } from "./markdownLayout";
import type { Definitions } from "./markdownLinkSyntax";
import type { MdNode } from "./markdownTree";

/**
 * Characters, lines and marks of a part, whichever ends first; "Show more" adds one more part.
 * Lines are bounded too, as each costs layout and a text of short lines holds tens of thousands;
 * and so are the characters that mark inline elements and table cells, as each element costs
 * layout as much as a few dozen characters of plain text, and "*a*a*a…" is one in two.
 */
export const SHOWN_AT_ONCE = 50_000;
export const SHOWN_LINES = 2_000;
export const SHOWN_MARKS = 10_000;

/** The characters and lines of a part, and the marks in it, whichever ends first. */
export interface PartSize {
  characters: number;
  lines: number;
  marks: number;
}
const SHOWN: PartSize = { characters: SHOWN_AT_ONCE, lines: SHOWN_LINES, marks: SHOWN_MARKS };

/**
 * Characters that may open or close an inline element or a table cell: emphasis, strikethrough,
 * code, links, autolinks, mail and web addresses, cells.
 */
const MARKS = new Uint8Array(128);
for (const mark of "*_~`[]<@:|") MARKS[mark.charCodeAt(0)] = 1;

/**
 * Where the part of text that starts at from ends: after its size in characters, lines or marks,
 * at a line break when one is in the part's second half, never between a pair of surrogates.
 */
export function partEnd(text: string, from: number, size = SHOWN): number {
  let limit = Math.min(text.length, from + size.characters);
  let lines = 1;
  let marks = 0;
  for (let i = from; i < limit; i++) {
    const code = text.charCodeAt(i);
    if (code === 10 ? ++lines > size.lines : code < 128 && MARKS[code] === 1 && ++marks > size.marks)
      limit = i;
  }
  if (limit >= text.length) return text.length;
  let end = text.lastIndexOf("\n", limit);
  if (end - from < (limit - from) / 2) end = limit;
  const code = text.charCodeAt(end - 1);
  if (end - 1 > from && code >= 0xd800 && code <= 0xdbff) end--;
  // A part of one line alone that starts with its line break still shows that break.
  return Math.max(end, from + 1);
}

/** The first parts of a text, as the note shows them. */
export function shownPart(text: string, parts: number): string {
  let end = 0;
  for (let i = 0; i < parts && end < text.length; i++) end = partEnd(text, end);
  return text.slice(0, end);
}

/** The text as the parser reads it: line ends as line breaks, no NUL. */
export function normalizedText(text: string): string {
  return text.replace(/\r\n?/g, "\n").replace(/\0/g, "\ufffd");
}

/** A stretch of a long text parsed on its own, and what the stretch after it starts from. */
export interface Piece {
  start: number;
  end: number;
  blocks: MdNode[];
  /** Where each block starts in the text. */
  offsets: number[];
  /** For each block, the table cells padding had added in the text before it. */
  paddingBefore: number[];
  /** The definitions of the text up to the piece's end. */
  definitions: Definitions;
  /** The table cells padding added in the text up to the piece's end. */
  padding: number;
  /** Whether the piece's text holds a run too long to draw kerned (see zorvi-unkerned). */
  unkerned: boolean;
  /** What the piece was read after: an open code fence's first line and a line break, or "". */
  fence: string;
}

/**
 * A stretch of text parsed; prefix (an open code fence's first line) is read before it, as the
 * context it continues.
 */
function parsePiece(
  text: string,
  start: number,
  end: number,
  known: Definitions,
  padding: number,
  prefix = "",
): Piece {
  const parsed = parseBlocks(prefix + text.slice(start, end), known, padding);
  return {
    start,
    end,
    blocks: parsed.blocks,
    offsets: parsed.offsets.map((offset) => start + Math.max(0, offset - prefix.length)),
    paddingBefore: parsed.paddingBefore,
    definitions: parsed.definitions,
    padding: parsed.padding,
    unkerned: hasLongRun(text.slice(start, end), KERNED_RUN),
    fence: prefix,
  };
}

const FENCE = /^ {0,3}(`{3,}|~{3,})/;

/**
 * The first line of the fenced code block that is a piece's one block, when its
 * fence is still open at the piece's end: the code goes on in the next piece, which is read after
 * that line, so a long block of code shows as code to its end.
 */
function openFence(text: string, piece: Piece): string {
  if (piece.blocks[0].type !== "code") return "";
  let first = piece.fence.replace(/\n$/, "");
  let from = piece.start;
  if (!first) {
    const end = text.indexOf("\n", piece.offsets[0]);
    if (end < 0 || end >= piece.end) return "";
    first = text.slice(piece.offsets[0], end);
    from = end + 1;
  }
  const fence = FENCE.exec(first)?.[1];
  if (!fence) return "";
  const closing = new RegExp(`^ {0,3}${fence[0] === "`" ? "`" : "~"}{${fence.length},}[ \\t]*$`);
  const lines = text.slice(from, piece.end).split("\n");
  return lines.some((line) => closing.test(line)) ? "" : first;
}

/** The parts and pieces of a long text (normalized, see normalizedText) that draw its first parts. */
export class LongText {
  private readonly ends: number[] = [];
  private readonly pieces: Piece[] = [];

  constructor(
    readonly text: string,
    private readonly size = SHOWN,
  ) {}

  /** Where the text shown in parts parts ends, found without parsing it. */
  shownEnd(parts: number): number {
    while (this.ends.length < parts && (this.ends.at(-1) ?? 0) < this.text.length)
      this.ends.push(partEnd(this.text, this.ends.at(-1) ?? 0, this.size));
    return this.ends[Math.min(parts, this.ends.length) - 1] ?? 0;
  }

  /** The pieces that draw the first parts parts; those drawn before keep their blocks. */
  upTo(parts: number): readonly Piece[] {
    const end = this.shownEnd(parts);
    if (this.pieces.length === 0) this.pieces.push(parsePiece(this.text, 0, this.shownEnd(1), new Map(), 0));
    while (this.pieces.at(-1)!.end < end) this.addPart(this.shownEnd(this.pieces.length + 1));
    return [...this.pieces];
  }

  private addPart(end: number): void {
    const last = this.pieces.at(-1)!;
    const n = last.blocks.length;
    if (n < 2) {
      // A part ends before a line break, which then ends the fence's line.
      const fence = n === 1 ? openFence(this.text, last) : "";
      const prefix = fence && this.text[last.end] !== "\n" ? fence + "\n" : fence;
      this.pieces.push(parsePiece(this.text, last.end, end, last.definitions, last.padding, prefix));
      return;
    }
    // The last block is read again with the new part; the piece keeps the blocks before it.
    const from = last.offsets[n - 1];
    const padding = last.paddingBefore[n - 1];
    this.pieces[this.pieces.length - 1] = {
      ...last,
      end: from,
      blocks: last.blocks.slice(0, -1),
      offsets: last.offsets.slice(0, -1),
      paddingBefore: last.paddingBefore.slice(0, -1),
      padding,
      unkerned: hasLongRun(this.text.slice(last.start, from), KERNED_RUN),
    };
    this.pieces.push(parsePiece(this.text, from, end, last.definitions, padding));
  }
}
