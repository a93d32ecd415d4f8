// What keeps a drawn text's layout linear in its length in the web views.
//
// A line without a break opportunity is laid out in time that grows faster
// than its length: WebKitGTK takes seconds for a run of 100,000 characters
// without a blank, or of tens of thousands of inline elements ("*a*a*a…",
// "~~a~~a…"), as it seeks a place to break each line along the whole rest of
// the run. So a run longer than RUN_BREAK gets a break opportunity (<wbr>,
// which adds no character to the text, its copy or what is read out) after
// every RUN_BREAK characters and inline elements; no ordinary text holds such
// a run, so it looks as before.
//
// Nor may a line break inside a glyph: a letter and its combining marks, an
// emoji and its joiners and modifiers. So a glyph of tens of thousands of marks
// ("a" and 50,000 accents) is one run that no break opportunity cuts, and the
// engines lay it out in time quadratic in its marks (see base/glyphs.ts). A
// glyph of more than GLYPH_MARKS code points after its first is therefore cut
// after every GLYPH_MARKS: its further marks are drawn in clusters of their own
// behind a <wbr>, which both engines honour inside a glyph. No glyph a person
// writes is that long, so it looks as before.
//
// Boxes cost layout and drawing each, more than the text in them, and a few
// lines of text can write tens of thousands: table cells, task boxes (an icon
// each) and code boxes (a frame, a scroller and a copy button each). A task box
// counts as TASK_BOX table cells and a code box as CODE_BOX, and a long text
// shows at most MAX_DRAWN_BOXES of them a part (markdownParts.ts), so a long
// table is shown a part at a time, and the parts after fifty times as many draw
// theirs as text. Only a table of more columns than that, each of its rows past
// the bound alone, is drawn as text: each row a line written as the row is.
import { GLYPH_MARKS, isLowSurrogate, isRegional, joinsGlyph } from "../base/glyphs";
import type { MdNode } from "./markdownTree";

export { GLYPH_MARKS } from "../base/glyphs";

/** Characters and inline elements of a run without a blank after which a break opportunity is drawn. */
export const RUN_BREAK = 500;

/**
 * The boxes (table cells, task boxes, code boxes) a part of a long text draws at most, and a
 * message while it streams in (whose boxes past it are drawn as text).
 */
export const MAX_DRAWN_BOXES = 2_000;
/** What a code box and a task box (an icon) count for among the boxes of a text. */
export const CODE_BOX = 20;
export const TASK_BOX = 4;

const isBlank = (code: number) => code === 32 || code === 9 || code === 10 || code === 13;

/** The longest run without a blank that is drawn kerned (see zorvi-unkerned). */
export const KERNED_RUN = 500;

/** Whether text holds a run of more than limit characters without a blank. */
export function hasLongRun(text: string, limit: number): boolean {
  let run = 0;
  for (let i = 0; i < text.length; i++) {
    if (isBlank(text.charCodeAt(i))) run = 0;
    else if (++run > limit) return true;
  }
  return false;
}

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;

/**
 * Whether a break opportunity, or a cut between parts of a text, may stand before value[at]: not
 * inside a glyph (a pair of surrogates, a character and the marks, joiners, selectors or modifiers
 * that make one glyph with it, the two halves of a flag), unless the glyph holds GLYPH_MARKS code
 * points after its first before at (value's first counting as a glyph's first), or a run of
 * halves of flags GLYPH_MARKS of them; never inside a pair of surrogates.
 */
export function breakableAt(value: string, at: number): boolean {
  if (at >= value.length) return true;
  if (isLowSurrogate(value.charCodeAt(at))) return false;
  if (isRegional(value, at)) {
    let before = 0;
    for (let i = at - 2; before < GLYPH_MARKS && i >= 0 && isRegional(value, i); i -= 2) before++;
    if (before % 2 === 1) return false;
  }
  for (let n = 0, i = at; n <= GLYPH_MARKS; n++) {
    if (i <= 0 || !joinsGlyph(value, i, value.charCodeAt(i - 1))) return n === 0;
    i -=
      i >= 2 && isLowSurrogate(value.charCodeAt(i - 1)) && isHighSurrogate(value.charCodeAt(i - 2)) ? 2 : 1;
  }
  return true;
}

/** Whether value[at] goes on with the glyph of the character before it. */
export const inGlyph = (value: string, at: number) =>
  at > 0 &&
  at < value.length &&
  (isLowSurrogate(value.charCodeAt(at)) || joinsGlyph(value, at, value.charCodeAt(at - 1)));

/**
 * Inside the glyph value[at] is part of, where a break opportunity stands as Run.cuts draws one
 * (before every GLYPH_MARKS code points after its first GLYPH_MARKS): the last at or before at, or
 * the glyph's first character when none; forward, the first at or after at, or the glyph's end
 * when none. A long text may end a part there and go on in the next as drawn whole (Run.resume).
 */
export function glyphBreak(value: string, at: number, forward: boolean): number {
  let start = at;
  while (inGlyph(value, start)) start--;
  let before = start;
  let i = start;
  for (let point = 0; i < value.length && (i === start || inGlyph(value, i)); point++) {
    if (point > GLYPH_MARKS && (point - 1) % GLYPH_MARKS === 0) {
      if (forward && i >= at) return i;
      if (!forward && i > at) return before;
      before = i;
    }
    i += isHighSurrogate(value.charCodeAt(i)) && isLowSurrogate(value.charCodeAt(i + 1)) ? 2 : 1;
  }
  return forward ? i : before;
}

/**
 * The length of a run without a blank, and of the glyph it ends in, followed through the text and
 * inline elements of a block in drawing order (an element adds no character, so a glyph goes on
 * through its start). every is the run's length between break opportunities.
 */
export class Run {
  private length = 0;
  /** Code points of the glyph the run ends in after its first, or from its last cut; -1 before any. */
  private glyph = -1;
  /** The last character met (a code unit, -1 before any). */
  private last = -1;
  /** Whether the last character met is the first half of a flag, which the next may close. */
  private flag = false;

  constructor(private readonly every = RUN_BREAK) {}

  /**
   * Where in value, met next in the run, break opportunities go: offsets at which the text is
   * split, each with a <wbr> between its parts. One goes before the first character after every
   * RUN_BREAK characters and elements of the run where it does not go on with a glyph, and
   * before every GLYPH_MARKS code points of a glyph after its first.
   */
  cuts(value: string): number[] {
    const cuts: number[] = [];
    let { length, glyph, last, flag } = this;
    for (let i = 0; i < value.length; i++) {
      const code = value.charCodeAt(i);
      if (isLowSurrogate(code)) {
        length++;
        last = code;
        continue;
      }
      // The second half of a flag goes on with the first as the glyph's first.
      const regional = isRegional(value, i);
      const closes = regional && flag;
      const joins = !closes && glyph >= 0 && joinsGlyph(value, i, last);
      if (!closes && (joins ? glyph >= GLYPH_MARKS : length >= this.every)) {
        cuts.push(i);
        length = 0;
        glyph = 0;
      }
      if (!closes) glyph = joins ? glyph + 1 : 0;
      length = isBlank(code) ? 0 : length + 1;
      last = code;
      flag = regional && !closes;
    }
    this.length = length;
    this.glyph = glyph;
    this.last = last;
    this.flag = flag;
    return cuts;
  }

  /**
   * The run goes on at value[at], where a part of a long text starts: as drawn whole, a glyph cut
   * there by a part's end goes on being counted from its first character.
   */
  resume(value: string, at: number): void {
    if (!inGlyph(value, at)) return;
    let start = at;
    while (inGlyph(value, start)) start--;
    this.cuts(value.slice(start, at));
  }

  /** An inline element starts here: whether a break opportunity goes before it. */
  element(): boolean {
    const full = this.length >= this.every;
    this.length = full ? 1 : this.length + 1;
    return full;
  }

  /** A line break ends the run, and the glyph. */
  lineBreak(): void {
    this.length = 0;
    this.glyph = -1;
    this.last = -1;
    this.flag = false;
  }
}

/** Where a glyph of a text drawn without break opportunities (code) is cut, as a run's are. */
export const glyphCuts = (value: string): number[] => new Run(Infinity).cuts(value);

/** Lines, and characters of one line, of a block of code drawn as one block of their own (see codeChunkEnds). */
export const CODE_CHUNK_LINES = 200;
export const CODE_CHUNK_CHARACTERS = 10_000;

/**
 * Where the code of a code box is cut into chunks, each drawn as a block of its own: after every
 * CODE_CHUNK_LINES line breaks, and within a line after CODE_CHUNK_CHARACTERS characters, where a
 * break opportunity may stand (such a line shows broken there), so even one endless line is laid
 * out a chunk at a time. Answers the ends of all chunks but the last.
 */
export function codeChunkEnds(text: string): number[] {
  const ends: number[] = [];
  let from = 0;
  let lines = 0;
  for (let i = 0; i < text.length; i++) {
    if (text.charCodeAt(i) === 10) {
      // A line's characters count from its start.
      from = i + 1;
      if (++lines === CODE_CHUNK_LINES && i + 1 < text.length) {
        ends.push(i + 1);
        lines = 0;
      }
    } else if (i + 1 - from >= CODE_CHUNK_CHARACTERS && i + 1 < text.length && breakableAt(text, i + 1)) {
      ends.push(i + 1);
      from = i + 1;
      lines = 0;
    }
  }
  return ends;
}

const boxCounts = new WeakMap<MdNode, number>();
const BOX_CONTAINERS = new Set<MdNode["type"]>(["root", "blockquote", "list", "listItem"]);
/** Children of a container past which its count is kept: a long list is counted again part by part. */
const KEPT_COUNT = 16;

/** Whether a table is drawn as text: each of its rows alone has more cells than a part draws boxes. */
export const drawnAsText = (table: MdNode) => (table.align?.length ?? 0) > MAX_DRAWN_BOXES;

/** The boxes in a block and the blocks inside it: table cells, task boxes as TASK_BOX and code boxes as CODE_BOX each. */
export function boxCount(node: MdNode): number {
  // Every row has a cell for each column.
  if (node.type === "table")
    return drawnAsText(node) ? 0 : (node.align?.length ?? 0) * (node.children?.length ?? 0);
  if (node.type === "code") return CODE_BOX;
  if (!BOX_CONTAINERS.has(node.type)) return 0;
  const children = node.children ?? [];
  const kept = children.length > KEPT_COUNT;
  let count = kept ? boxCounts.get(node) : undefined;
  if (count !== undefined) return count;
  count = node.checked === true || node.checked === false ? TASK_BOX : 0;
  for (let i = 0; i < children.length; i++) count += boxCount(children[i]);
  if (kept) boxCounts.set(node, count);
  return count;
}

/** A table's delimiter row as written, for a table drawn as text: "| --- | :-: |". */
export function delimiterText(align: MdNode["align"], columns: number): string {
  const cell = (where: "left" | "right" | "center" | null | undefined) =>
    where === "left" ? ":--" : where === "right" ? "--:" : where === "center" ? ":-:" : "---";
  return "| " + Array.from({ length: columns }, (_, i) => cell(align?.[i])).join(" | ") + " |";
}
