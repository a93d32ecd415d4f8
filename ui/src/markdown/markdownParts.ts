// A long text is shown a part at a time, and each "Show more" must cost only
// the part it adds. The whole text is read once, into the one tree it is drawn
// from whole; the parts cut that tree, in document order, into units. A block
// that fits a part is one unit; one longer than a part is cut into its own: a
// list or a quote into its blocks, a table into its rows, a block of code into
// its lines, a paragraph into runs of its inline content. A part ends
// where the next unit would pass its characters, lines, marks or boxes, and
// the next part starts there, so the parts shown before never change, and a
// part reads exactly as the same stretch of the whole text. Each part draws
// the containers down to its units from the whole tree's nodes (Markdown.tsx):
// a list goes on numbered, loose or tight as it is whole, a table under its
// columns, and a block cut at a part's end goes on in the next. What draws
// nothing (blank lines, link definitions) is in no unit, so every part shows
// something. The parts after the boxes a text draws in all (SHOWN_BOXES)
// draw theirs as text. A message that is still streaming in is cut from its text
// instead (streamedPart), as its tree still grows with it.
import { parseMarkdown } from "./markdownBlocks";
import { isRegional } from "../base/glyphs";
import {
  boxCount,
  breakableAt,
  CODE_BOX,
  CODE_CHUNK_CHARACTERS,
  drawnAsText,
  glyphBreak,
  hasLongRun,
  inGlyph,
  KERNED_RUN,
  MAX_DRAWN_BOXES,
} from "./markdownLayout";
import { plainText, type MdNode } from "./markdownTree";

/**
 * Characters, lines, marks and boxes of a part, whichever ends first; "Show more" adds one more
 * part. Lines are bounded too, as each costs layout and a text of short lines holds tens of
 * thousands; and so are the characters that mark inline elements and table cells, as each
 * element costs layout as much as a few dozen characters of plain text, and "*a*a*a…" is one in
 * two; and the boxes (see markdownLayout.ts), which cost more than the text in them.
 */
export const SHOWN_AT_ONCE = 50_000;
export const SHOWN_LINES = 2_000;
export const SHOWN_MARKS = 10_000;
/**
 * The boxes a long text draws in all, far more than any note a person writes holds (a thousand
 * code boxes, or a table of 20,000 cells): the engines slow down past tens of thousands in one
 * page, WebKit to tens of seconds a step, so those of the parts after them are drawn as text.
 */
export const SHOWN_BOXES = 50 * MAX_DRAWN_BOXES;

/** The characters, lines, marks and boxes of a part, or of what goes into one. */
export interface PartSize {
  characters: number;
  lines: number;
  marks: number;
  boxes: number;
}
const SHOWN: PartSize = {
  characters: SHOWN_AT_ONCE,
  lines: SHOWN_LINES,
  marks: SHOWN_MARKS,
  boxes: MAX_DRAWN_BOXES,
};

/**
 * A place in the tree: the index of a child at each level from the root down, and in a block of
 * code or a text, the last is where in its text. A place at the start of a node is told by its
 * parent alone ([2], not [2, 0]).
 */
export type Place = readonly number[];

/** A part of a long text: the tree from one place up to another. */
export interface Part {
  from: Place;
  /** Null: to the text's end. */
  to: Place | null;
  /** Where in the text the part reaches: the parts up to it show about that many characters. */
  reach: number;
  /** Whether its stretch of the text holds a run too long to draw kerned (see zorvi-unkerned). */
  unkerned: boolean;
  /** Whether its boxes are drawn as text: the parts before it drew SHOWN_BOXES. */
  unboxed: boolean;
}

/** The text as the parser reads it: line ends as line breaks, no NUL. */
export function normalizedText(text: string): string {
  return text.replace(/\r\n?/g, "\n").replace(/\0/g, "\ufffd");
}

/**
 * Characters that may open or close an inline element or a table cell: emphasis, strikethrough,
 * code, links, autolinks, mail and web addresses, cells.
 */
const MARKS = new Uint8Array(128);
for (const mark of "*_~`[]<@:|") MARKS[mark.charCodeAt(0)] = 1;

const BLOCK_CONTAINERS = new Set<MdNode["type"]>(["root", "blockquote", "list", "listItem"]);
const INLINE_CONTAINERS = new Set<MdNode["type"]>([
  "paragraph",
  "heading",
  "tableCell",
  "emphasis",
  "strong",
  "delete",
  "link",
]);

/** The text of a node whose text a part may cut: a block of code, a text, a code span, an image's alternative. */
export function leafText(node: MdNode): string | null {
  if (node.type === "code" || node.type === "text" || node.type === "inlineCode") return node.value ?? "";
  return node.type === "image" ? plainText(node) : null;
}

/** The line a table's row is written on: the delimiter row follows the header. */
const rowLine = (table: MdNode, row: number) => table.line! + (row === 0 ? 0 : row + 1);

const inlineSizes = new WeakMap<MdNode, PartSize>();
const KEPT_SIZES = 64;

/**
 * Where the unit of a block of code that starts at from ends: after its line, or within a line
 * longer than CODE_CHUNK_CHARACTERS after that many characters, where a glyph does not go on.
 */
function codeUnitEnd(code: string, from: number): number {
  const lineEnd = code.indexOf("\n", from);
  if (lineEnd >= 0 && lineEnd - from < CODE_CHUNK_CHARACTERS) return lineEnd + 1;
  if (lineEnd < 0 && code.length - from <= CODE_CHUNK_CHARACTERS) return code.length;
  let end = from + CODE_CHUNK_CHARACTERS;
  while (end < code.length && !breakableAt(code, end)) end++;
  return end;
}

/**
 * Whether a part may end before text[at]: where a break opportunity may stand, but inside a glyph
 * only where the text drawn whole has one (see glyphBreak), and never between the halves of a flag
 * (counted from the run of them's start, as drawn).
 */
function cutsAt(text: string, at: number): boolean {
  if (at >= text.length) return true;
  if (isRegional(text, at)) {
    let before = 0;
    for (let i = at - 2; i >= 0 && isRegional(text, i); i -= 2) before++;
    return before % 2 === 0;
  }
  if (inGlyph(text, at)) return glyphBreak(text, at, false) === at;
  return breakableAt(text, at);
}

/** The last place after from and at most at where a part may end in text; from when none. */
function cutBefore(text: string, from: number, at: number): number {
  let end = Math.min(at, text.length);
  while (end > from && !cutsAt(text, end)) end = inGlyph(text, end) ? glyphBreak(text, end, false) : end - 1;
  return Math.max(end, from);
}

/** The first place after from where a part may end in text; its end when none. */
function cutAfter(text: string, from: number): number {
  let end = from + 1;
  while (end < text.length && !cutsAt(text, end))
    end = inGlyph(text, end) ? glyphBreak(text, end, true) : end + 1;
  return end;
}

/** What is left of a part, and whether anything went into it. */
interface Room extends PartSize {
  used: boolean;
}

const fits = (room: PartSize, size: PartSize) =>
  size.characters <= room.characters &&
  size.lines <= room.lines &&
  size.marks <= room.marks &&
  size.boxes <= room.boxes;

function take(room: Room, size: PartSize): void {
  room.characters -= size.characters;
  room.lines -= size.lines;
  room.marks -= size.marks;
  room.boxes -= size.boxes;
  room.used = true;
}

/** A place in the node, or the node's start when nothing of it went into the part. */
const inside = (index: number, rest: Place, from: Place | null): Place =>
  from === null && rest.length === 1 && rest[0] === 0 ? [index] : [index, ...rest];

/** The parts of a long text (normalized, see normalizedText), each found when first asked for. */
export class LongText {
  private tree: MdNode | null = null;
  /** Where each line starts, and the marks before it; one more for the text's end. */
  private lineStarts = new Int32Array(0);
  private marksBefore = new Int32Array(0);
  private readonly parts: Part[] = [];
  /** The boxes of the parts so far, and the size of the part being cut (boxes unbounded when unboxed). */
  private boxes = 0;
  private bound: PartSize;

  constructor(
    readonly text: string,
    private readonly size = SHOWN,
    private readonly allBoxes = SHOWN_BOXES,
  ) {
    this.bound = size;
  }

  /** The tree of the whole text, read once. */
  get root(): MdNode {
    if (this.tree === null) {
      this.tree = parseMarkdown(this.text);
      this.measureLines();
    }
    return this.tree;
  }

  /** The first count parts (fewer when the text ends before); those told before are the same objects. */
  upTo(count: number): readonly Part[] {
    const root = this.root;
    while (this.parts.length < count) {
      const last = this.parts.at(-1);
      if (last && last.to === null) break;
      const from = last ? last.to! : [];
      const unboxed = this.boxes >= this.allBoxes;
      this.bound = unboxed ? { ...this.size, boxes: Infinity } : this.size;
      const room: Room = { ...this.bound, used: false };
      const to = this.fill(root, from, room);
      if (!unboxed) this.boxes += this.size.boxes - room.boxes;
      const reach = to === null ? this.text.length : this.reach(to);
      const start = last?.reach ?? 0;
      const around = this.text.slice(Math.max(0, start - KERNED_RUN), reach + KERNED_RUN);
      this.parts.push({ from, to, reach, unkerned: hasLongRun(around, KERNED_RUN), unboxed });
    }
    return this.parts.slice(0, count);
  }

  private measureLines(): void {
    const { text } = this;
    let lines = 1;
    for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) lines++;
    const starts = new Int32Array(lines + 1);
    const marks = new Int32Array(lines + 1);
    let line = 1;
    let count = 0;
    for (let i = 0; i < text.length; i++) {
      const code = text.charCodeAt(i);
      if (code === 10) {
        starts[line] = i + 1;
        marks[line++] = count;
      } else if (code < 128 && MARKS[code] === 1) count++;
    }
    starts[lines] = text.length + 1;
    marks[lines] = count;
    this.lineStarts = starts;
    this.marksBefore = marks;
  }

  /** The characters, lines and marks of the text from line first to line last. */
  private linesSize(first: number, last: number, boxes: number): PartSize {
    return {
      characters: this.lineStarts[last + 1] - this.lineStarts[first],
      lines: last - first + 1,
      marks: this.marksBefore[last + 1] - this.marksBefore[first],
      boxes,
    };
  }

  /**
   * The size of a parent's child: a block by its lines, a row by its line, inline content by what
   * it draws. A block's boxes are counted only when the rest would fit a part: counting them
   * reads the whole block, as far down as its rows.
   */
  private sizeOf(child: MdNode, parent: MdNode, index: number): PartSize {
    if (child.line !== undefined) {
      const size = this.linesSize(child.line, child.endLine!, 0);
      if (fits(this.bound, size)) size.boxes = boxCount(child);
      return size;
    }
    if (child.type === "tableRow") {
      const line = rowLine(parent, index);
      return this.linesSize(line, line, drawnAsText(parent) ? 0 : (child.children?.length ?? 0));
    }
    return inlineSize(child);
  }

  /**
   * Fills room with node's units from the place from (null: the node's start) on; answers the
   * place in node where the part ends, or null when the rest of the node went in. A unit that
   * does not fit what is left of the part but would fit a part of its own starts the next part;
   * one larger than a part is cut into its own, and one that cannot be cut goes into a part alone.
   */
  private fill(node: MdNode, from: Place | null, room: Room): Place | null {
    const text = leafText(node);
    if (text !== null) return this.fillText(node, text, from?.[0] ?? 0, room);
    const children = node.children ?? [];
    for (let i = from?.[0] ?? 0; i < children.length; i++) {
      const child = children[i];
      const within = from !== null && i === from[0] && from.length > 1 ? from.slice(1) : null;
      if (within === null) {
        const size = this.sizeOf(child, node, i);
        if (fits(room, size)) {
          take(room, size);
          continue;
        }
        const cuttable = canCut(child, node);
        if (room.used && (!cuttable || fits(this.bound, size))) return [i];
        if (!cuttable) {
          take(room, size);
          continue;
        }
      }
      // A paragraph's line breaks count its lines but for its first, or the first a part holds.
      if (child.type === "paragraph" || child.type === "heading") room.lines--;
      const rest = this.fill(child, within, room);
      if (rest !== null) return inside(i, rest, within);
    }
    return null;
  }

  /** fill for a node whose text is cut: code in chunks of lines, other text between whole characters. */
  private fillText(node: MdNode, text: string, from: number, room: Room): Place | null {
    if (node.type === "code") {
      for (let at = from; at < text.length;) {
        const end = codeUnitEnd(text, at);
        const size = { characters: end - at, lines: 1, marks: 0, boxes: at === 0 ? CODE_BOX : 0 };
        if (!fits(room, size) && room.used) return [at];
        take(room, size);
        at = end;
      }
      return null;
    }
    const marks = from === 0 && node.type !== "text" ? 2 : 0;
    if (text.length - from <= room.characters && marks <= room.marks) {
      take(room, { characters: text.length - from, lines: 0, marks, boxes: 0 });
      return null;
    }
    let end = cutBefore(text, from, from + Math.max(0, room.characters));
    if (end === from) {
      if (room.used) return [from];
      end = cutAfter(text, from);
    }
    // After a blank, when one is in the second half of the piece.
    const blank = text.lastIndexOf(" ", end - 1);
    if (blank >= from + (end - from) / 2 && cutsAt(text, blank + 1)) end = blank + 1;
    take(room, { characters: end - from, lines: 0, marks, boxes: 0 });
    return end < text.length ? [end] : null;
  }

  /** Where in the text a place is: a block's start, or within a block cut inside, as far as the part shows of it. */
  private reach(place: Place): number {
    let node = this.root;
    for (let depth = 0; ; depth++) {
      const index = place[depth];
      const last = depth === place.length - 1;
      if (BLOCK_CONTAINERS.has(node.type)) {
        const child = node.children![index];
        if (last) return this.lineStarts[child.line!];
        node = child;
        continue;
      }
      if (node.type === "table") {
        if (last || !drawnAsText(node)) return this.lineStarts[rowLine(node, index)];
        // A row of a table drawn as text, cut among its cells.
        return this.within(
          rowLine(node, index),
          rowLine(node, index),
          shownOf(node.children![index], place.slice(depth + 1)),
        );
      }
      return this.within(node.line!, node.endLine!, shownOf(node, place.slice(depth)));
    }
  }

  /** The place in the lines from first to last that is share of the way through them. */
  private within(first: number, last: number, share: number): number {
    const start = this.lineStarts[first];
    const end = this.lineStarts[last + 1] - 1;
    return start + Math.floor((end - start) * share);
  }
}

/** Whether a part may cut a node: into its children, or its text. */
function canCut(node: MdNode, parent: MdNode): boolean {
  if (leafText(node) !== null) return true;
  if ((node.children?.length ?? 0) === 0) return false;
  if (node.type === "tableRow") return drawnAsText(parent);
  return node.type === "table" || BLOCK_CONTAINERS.has(node.type) || INLINE_CONTAINERS.has(node.type);
}

/** The size of inline content: its characters, its line breaks, two marks an element and one a cell. */
function inlineSize(node: MdNode): PartSize {
  const size = { characters: 0, lines: 0, marks: 0, boxes: 0 };
  addInline(size, node);
  return size;
}

/**
 * Adds the size of inline content to size; that of an element of many children is kept, as each
 * part cut inside it reads it again (a few children are read again faster than kept).
 */
function addInline(size: PartSize, node: MdNode): void {
  if (node.type === "text") {
    size.characters += node.value?.length ?? 0;
  } else if (node.type === "break") {
    size.characters++;
    size.lines++;
  } else if (node.type === "inlineCode" || node.type === "image") {
    size.characters += leafText(node)!.length;
    size.marks += 2;
  } else {
    const children = node.children ?? [];
    let own = children.length > KEPT_SIZES ? inlineSizes.get(node) : undefined;
    if (!own) {
      own = { characters: 0, lines: 0, marks: 0, boxes: 0 };
      for (let i = 0; i < children.length; i++) addInline(own, children[i]);
      if (children.length > KEPT_SIZES) inlineSizes.set(node, own);
    }
    size.characters += own.characters + (node.type === "tableCell" ? 3 : 0);
    size.lines += own.lines;
    size.marks += own.marks + (node.type === "tableCell" ? 1 : 2);
  }
}

/** The characters inline content draws. */
function charactersOf(node: MdNode): number {
  if (node.type === "text" || node.type === "inlineCode") return node.value?.length ?? 0;
  return inlineSize(node).characters;
}

/** How much of a node whose content is cut the content before place is, from 0 to 1. */
function shownOf(node: MdNode, place: Place): number {
  const text = leafText(node);
  if (text !== null) return text.length === 0 ? 1 : place[0] / text.length;
  const children = node.children ?? [];
  let before = 0;
  for (let i = 0; i < place[0]; i++) before += charactersOf(children[i]);
  if (place.length > 1)
    before += charactersOf(children[place[0]]) * shownOf(children[place[0]], place.slice(1));
  const all = charactersOf(node);
  return all === 0 ? 1 : before / all;
}

/** The first parts of a text that streams in, cut from its text: its tree still grows. */
export function streamedPart(text: string, parts: number): string {
  let end = 0;
  for (let i = 0; i < parts && end < text.length; i++) end = partEnd(text, end);
  return text.slice(0, end);
}

/**
 * Where the part of a streaming text that starts at from ends: after its size in characters,
 * lines or marks, at a line break when one is in the part's second half, never between a pair of
 * surrogates.
 */
export function partEnd(text: string, from: number, size: PartSize = SHOWN): number {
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
