// A long text is shown a part at a time, and each "Show more" must cost only
// the part it adds: the parts shown before stay as they were drawn. So a long
// text is parsed in pieces. The first piece is the first part. Each further
// part is parsed from where the last top-level block of the piece before it
// starts, so a block cut by the end of a part is read whole with its rest, and
// the blocks before it (which nothing after them can change) are kept, the same
// objects as before. A piece that is one block alone is read again from the
// last block inside it that its own line marks (a list's last item, a quote's
// last block); a table goes on with its rows, read after its first two; a
// block of code is read again whole. Only a block that is longer than a part in
// another way (a paragraph, one list item) is cut where a part ends, the next
// part starting a new piece there, so no step reads more than two parts but for
// code. Every part reads the link definitions of the whole text.
import { definitionsOf, parseBlocks, type ParsedBlocks } from "./markdownBlocks";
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
  /** Where the last block may be read again from a block inside it (see ParsedBlocks.lastInner). */
  lastInner: ParsedBlocks["lastInner"];
  /** The header and delimiter rows of the table its first block goes on with, as written, or "". */
  prefix: string;
  /** Whether its first block goes on with the table the piece before ended in, so has no header of its own. */
  headless: boolean;
}

/**
 * A stretch of text parsed; prefix (head, the first two rows of a table the stretch goes on with,
 * and a line break when the stretch starts a line) is read before it, as the context it
 * continues, and the header row it makes is left out.
 */
function parsePiece(
  text: string,
  start: number,
  end: number,
  known: Definitions,
  padding: number,
  prefix = "",
  head = "",
): Piece {
  const parsed = parseBlocks(prefix + text.slice(start, end), known, padding);
  const blocks = parsed.blocks;
  const headless = prefix !== "" && blocks[0]?.type === "table";
  if (headless) blocks[0] = { ...blocks[0], children: blocks[0].children!.slice(1) };
  return {
    start,
    end,
    blocks,
    offsets: parsed.offsets.map((offset) => start + Math.max(0, offset - prefix.length)),
    paddingBefore: parsed.paddingBefore,
    definitions: parsed.definitions,
    padding: parsed.padding,
    unkerned: hasLongRun(text.slice(start, end), KERNED_RUN),
    lastInner: parsed.lastInner && {
      ...parsed.lastInner,
      offset: start + Math.max(0, parsed.lastInner.offset - prefix.length),
    },
    prefix: headless ? head : "",
    headless,
  };
}

/** A block without the last block depth levels down its last children. */
function withoutLast(node: MdNode, depth: number): MdNode {
  const children = node.children ?? [];
  const kept = children.slice(0, -1);
  if (depth > 1) kept.push(withoutLast(children[children.length - 1], depth - 1));
  return { ...node, children: kept };
}

/** The block depth levels down the first children of node. */
function firstDown(node: MdNode | undefined, depth: number): MdNode | undefined {
  for (let i = 0; i < depth && node; i++) node = node.children?.[0];
  return node;
}

/** The block depth levels down the last children of node. */
function lastDown(node: MdNode, depth: number): MdNode {
  for (let i = 0; i < depth; i++) node = node.children![node.children!.length - 1];
  return node;
}

/** A line that may start a link reference definition: "[label]:" after the marks of quotes and list items. */
const DEFINITION_LINE = /^[ \t>]*(?:(?:[*+-]|\d{1,9}[.)])[ \t]+)*\[[^\n]*\]:/m;

/** The parts and pieces of a long text (normalized, see normalizedText) that draw its first parts. */
export class LongText {
  private readonly ends: number[] = [];
  private readonly pieces: Piece[] = [];
  /** The definitions of the whole text, when it holds any past its first part. */
  private definitions: Definitions | null = null;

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
    if (this.pieces.length === 0) {
      const first = this.shownEnd(1);
      // A reference may come before its definition, in another part: every part reads the
      // text's definitions, as the whole text does. Finding them reads the block structure
      // only, a fraction of the parse, and only when a line may hold one.
      if (first < this.text.length && DEFINITION_LINE.test(this.text))
        this.definitions = definitionsOf(this.text);
      this.pieces.push(parsePiece(this.text, 0, first, this.definitions ?? new Map(), 0));
    }
    while (this.pieces.at(-1)!.end < end) this.addPart(this.shownEnd(this.pieces.length + 1));
    return [...this.pieces];
  }

  /**
   * Adds the piece that draws the part up to end. The last block drawn is read again with it
   * from where that block, or the last block inside it that its own line marks, starts; or,
   * when that lies before the part shown last (a block longer than a part), the new piece starts
   * where the last ended. A table goes on as a table, and a block of code is read again whole,
   * so it shows as one box.
   */
  private addPart(end: number): void {
    const { text } = this;
    const last = this.pieces.at(-1)!;
    const n = last.blocks.length;
    const lastPart = this.ends[this.pieces.length - 2] ?? 0;
    const known = (at: Piece) => this.definitions ?? at.definitions;
    const block = last.blocks[n - 1];
    const from = last.offsets[n - 1];
    if (n >= 2 || block?.type === "code" || from >= lastPart) {
      // The piece keeps the blocks before it.
      const padding = last.paddingBefore[n - 1];
      // A table that goes on from the piece before goes on again.
      const head = n === 1 && last.headless ? last.prefix : "";
      const prefix = head && text[from - 1] === "\n" ? head + "\n" : head;
      this.keep(last, from, last.blocks.slice(0, -1), padding);
      this.pieces.push(parsePiece(text, from, end, known(last), padding, prefix, head));
      return;
    }
    const inner = last.lastInner;
    if (n === 1 && inner && inner.offset >= lastPart) {
      // The piece keeps its block without that last block inside it, and the new piece goes on
      // with the containers marked on that block's line: a list goes on numbered as it was.
      const kept = withoutLast(block, inner.depth);
      this.keep(last, inner.offset, [kept], inner.padding);
      const next = parsePiece(text, inner.offset, end, known(last), inner.padding);
      const list = lastDown(kept, inner.depth - 1);
      const goesOn = firstDown(next.blocks[0], inner.depth - 1);
      if (list.type === "list" && list.ordered && goesOn?.type === "list" && goesOn.ordered)
        goesOn.start = (list.start ?? 1) + list.children!.length;
      this.pieces.push(next);
      return;
    }
    if (n === 1 && block.type === "table") {
      const head = last.headless ? last.prefix : tableHead(text, last.offsets[0]);
      if (head && head.length <= this.size.characters) {
        // A row the part's end cut is read again whole, when it started in that part.
        const lineStart = text.lastIndexOf("\n", last.end - 1) + 1;
        const rows = last.headless ? last.start : last.offsets[0] + head.length + 1;
        const cut = text[last.end] !== "\n" && lineStart >= Math.max(lastPart, rows);
        const from = cut ? lineStart : last.end;
        if (cut) this.keep(last, from, [{ ...block, children: block.children!.slice(0, -1) }], last.padding);
        const prefix = text[from - 1] === "\n" ? head + "\n" : head;
        this.pieces.push(parsePiece(text, from, end, known(last), last.padding, prefix, head));
        return;
      }
    }
    this.pieces.push(parsePiece(text, last.end, end, known(last), last.padding));
  }

  /** The last piece, ending at end with blocks now. */
  private keep(last: Piece, end: number, blocks: MdNode[], padding: number): void {
    this.pieces[this.pieces.length - 1] = {
      ...last,
      end,
      blocks,
      offsets: last.offsets.slice(0, blocks.length),
      paddingBefore: last.paddingBefore.slice(0, blocks.length),
      padding,
      unkerned: hasLongRun(this.text.slice(last.start, end), KERNED_RUN),
      lastInner: null,
    };
  }
}

/** A top-level table's header and delimiter rows as written; "" when no line follows them. */
function tableHead(text: string, offset: number): string {
  const header = text.indexOf("\n", offset);
  const delimiter = header < 0 ? -1 : text.indexOf("\n", header + 1);
  return delimiter < 0 ? "" : text.slice(offset, delimiter);
}
