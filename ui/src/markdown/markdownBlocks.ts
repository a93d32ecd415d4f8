// Block Markdown, line by line: block quotes, lists, code (fenced and
// indented), headings, rules, paragraphs with their link definitions, and
// GitHub's tables and task items. Each line is read once against the open
// blocks; a quote or list item deeper than the container bound does not open,
// so its marker stays text. HTML blocks are not recognised: their lines are
// paragraph text. The inline content of a block is parsed when it is first
// read, once all lines are in and every link definition is known.
import { parseInlines } from "./markdownInlines";
import {
  normalizeLabel,
  scanDestination,
  scanLabel,
  scanTitle,
  unescapeText,
  type Definitions,
} from "./markdownLinkSyntax";
import { textLinksAndBreaks } from "./markdownRules";
import { MAX_CONTAINER_DEPTH, type MdNode } from "./markdownTree";

type BlockType =
  "document" | "blockquote" | "list" | "item" | "paragraph" | "heading" | "code" | "thematicBreak" | "table";

interface Fence {
  char: string;
  length: number;
  indent: number;
}

interface Block {
  type: BlockType;
  parent: Block | null;
  children: Block[];
  open: boolean;
  /** First and last line of the block. */
  start: number;
  end: number;
  /** Where the block's first line starts in the text. */
  offset: number;
  /** Quotes and list items around and including this block. */
  nesting: number;
  lines: string[];
  ordered?: boolean;
  marker?: string;
  startNumber?: number;
  /** A list item's content column, counted from where its marker's line part starts (0 for other blocks). */
  contentIndent: number;
  fence?: Fence | null;
  lang?: string;
  depth?: number;
  text?: string;
  align?: MdNode["align"];
  /** Where the block's last line starts in the text: a table made of a paragraph's last line starts there. */
  lastOffset: number;
  /** The table cells padding had added in the text when the block opened. */
  paddingBefore: number;
}

const THEMATIC_BREAK = /^(?:(?:\*[ \t]*){3,}|(?:-[ \t]*){3,}|(?:_[ \t]*){3,})$/;
const ATX = /^#{1,6}(?=[ \t]|$)/;
const FENCE = /^(?:`{3,}(?=[^`]*$)|~{3,})/;
const SETEXT = /^(?:=+|-+)[ \t]*$/;
const BULLET = /^[*+-](?=[ \t]|$)/;
const ORDERED = /^(\d{1,9})([.)])(?=[ \t]|$)/;
/** The first characters a block other than a paragraph can start with. */
const MAY_START = /^[>#`~=*_+:|0-9-]$/;
const DELIMITER_CELL = /^[ \t]*:?-+:?[ \t]*$/;
/**
 * The table cells that padding short rows to their table's width may add in a text. A row of
 * one cell under a header of hundreds would otherwise cost hundreds of cells for two characters;
 * past the cap, rows are read as text, so the work stays linear in the text. The cap is set by
 * drawing, not parsing: ten thousand cells lay out in a few hundred milliseconds in the web view,
 * and no table a person writes leaves that many out.
 */
export const MAX_PADDING_CELLS = 10_000;

/**
 * A line with its tabs as blanks to the next multiple of four columns, which is how block
 * structure reads them, and for each column the index in the line it comes from.
 */
function expandTabs(line: string): { columns: string; origin: Int32Array } | null {
  if (line.indexOf("\t") < 0) return null;
  let width = 0;
  for (let i = 0; i < line.length; i++) width += line[i] === "\t" ? 4 - (width % 4) : 1;
  const origin = new Int32Array(width);
  let columns = "";
  for (let i = 0; i < line.length; i++) {
    const start = columns.length;
    columns += line[i] === "\t" ? " ".repeat(4 - (start % 4)) : line[i];
    origin.fill(i, start, columns.length);
  }
  return { columns, origin };
}

function trimEnd(text: string): string {
  let end = text.length;
  while (end > 0 && (text[end - 1] === " " || text[end - 1] === "\t" || text[end - 1] === "\n")) end--;
  return text.slice(0, end);
}

/**
 * The cells of a table row: split at pipes that are not escaped, without the outer ones. A lone
 * pipe is the row's leading one, so it has no cells.
 */
export function tableCells(row: string): string[] {
  const cells: string[] = [];
  let text = row.trim();
  if (text.startsWith("|")) {
    text = text.slice(1);
    if (text === "") return cells;
  }
  let cell = "";
  let closed = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === "\\" && text[i + 1] === "|") {
      cell += "|";
      i++;
      closed = false;
    } else if (c === "|") {
      cells.push(cell);
      cell = "";
      closed = true;
    } else {
      cell += c;
      if (c !== " " && c !== "\t") closed = false;
    }
  }
  if (!closed || cell.trim() !== "") cells.push(cell);
  return cells.map((c) => c.trim());
}

function delimiterRow(line: string): MdNode["align"] | null {
  if (line.indexOf("|") < 0 || line.indexOf("-") < 0) return null;
  const cells = tableCells(line);
  if (cells.length === 0 || !cells.every((c) => DELIMITER_CELL.test(c))) return null;
  return cells.map((c) =>
    c.startsWith(":") && c.endsWith(":")
      ? "center"
      : c.endsWith(":")
        ? "right"
        : c.startsWith(":")
          ? "left"
          : null,
  );
}

/**
 * A new block's children and lines: a block gets a list of its own at its first child or line
 * (most get one or the other, none both), so a text of many small blocks makes half as many lists.
 */
const NONE = Object.freeze([]) as never[];

const canContain = (parent: BlockType, child: BlockType) =>
  parent === "list"
    ? child === "item"
    : (parent === "document" || parent === "blockquote" || parent === "item") && child !== "item";

class BlockParser {
  readonly doc: Block;
  private tip: Block;
  private oldTip: Block;
  private lastMatched: Block;
  private allClosed = true;
  /** The line with its tabs as blanks; positions below count its columns. */
  private line = "";
  /** The line as written, and for each column of line the index it comes from (null: no tabs). */
  private raw = "";
  private origin: Int32Array | null = null;
  private lineNo = -1;
  private lineOffset = 0;
  private pos = 0;
  private nextNonspace = 0;
  private indent = 0;
  private blank = false;
  /** Where the text that later text may still change starts: whole lines closed all before it. */
  settledEnd = -1;

  /** definitions and padding (the table cells padding added) are the text's and the part's before it. */
  constructor(
    readonly definitions: Definitions,
    public padding: number,
  ) {
    this.doc = this.block("document", null);
    this.tip = this.oldTip = this.lastMatched = this.doc;
  }

  private block(type: BlockType, parent: Block | null): Block {
    const nesting = (parent?.nesting ?? 0) + (type === "blockquote" || type === "item" ? 1 : 0);
    return {
      type,
      parent,
      children: NONE,
      open: true,
      start: this.lineNo,
      end: this.lineNo,
      offset: this.lineOffset,
      nesting,
      lines: NONE,
      // Set here, not when needed: a field added later costs every list item and paragraph an allocation.
      contentIndent: 0,
      lastOffset: this.lineOffset,
      paddingBefore: this.padding,
    };
  }

  parse(text: string): void {
    // A text that ends in a line break ends there: no empty line follows it.
    let at = 0;
    while (at < text.length) {
      let end = text.indexOf("\n", at);
      if (end < 0) {
        // The last line may still grow; the blocks it finds open may still change.
        end = text.length;
        this.noteSettled(at);
      }
      this.incorporate(text.slice(at, end), at);
      at = end + 1;
    }
    if (this.settledEnd < 0) this.noteSettled(text.length);
    while (this.tip !== this.doc) this.finalize(this.tip);
    this.finalize(this.doc);
  }

  /** Of the top-level blocks, only the last may be open; the line at offset is not yet read. */
  private noteSettled(offset: number): void {
    const last = this.doc.children[this.doc.children.length - 1];
    this.settledEnd = last?.open ? last.offset : offset;
  }

  /**
   * The line's content from column pos, as written: tabs stay tabs (code keeps them), but the
   * columns left of a tab that indentation took in part are blanks.
   */
  private contentFrom(pos: number): string {
    const origin = this.origin;
    if (origin === null) return this.line.slice(pos);
    if (pos >= origin.length) return "";
    const at = origin[pos];
    if (pos === 0 || origin[pos - 1] !== at) return this.raw.slice(at);
    let end = pos;
    while (end < origin.length && origin[end] === at) end++;
    return " ".repeat(end - pos) + this.raw.slice(at + 1);
  }

  private findNextNonspace(): void {
    let i = this.pos;
    while (this.line[i] === " ") i++;
    this.nextNonspace = i;
    this.indent = i - this.pos;
    this.blank = i >= this.line.length;
  }

  private incorporate(raw: string, offset: number): void {
    const expanded = expandTabs(raw);
    this.raw = raw;
    this.line = expanded ? expanded.columns : raw;
    this.origin = expanded ? expanded.origin : null;
    this.lineNo++;
    this.lineOffset = offset;
    this.pos = 0;
    this.oldTip = this.tip;

    let container = this.doc;
    let matched = true;
    while (matched) {
      const last = container.children[container.children.length - 1];
      if (!last?.open) break;
      this.findNextNonspace();
      const result = this.continues(last);
      if (result === 2) return;
      if (result === 1) matched = false;
      else container = last;
    }
    this.allClosed = container === this.oldTip;
    this.lastMatched = container;

    let leaf = container.type === "code" || container.type === "table";
    while (!leaf) {
      this.findNextNonspace();
      const started = this.start(container);
      if (started === 3) return;
      if (started === 0) {
        this.pos = this.nextNonspace;
        break;
      }
      container = this.tip;
      if (started === 2) leaf = true;
    }

    if (!this.allClosed && !this.blank && this.tip.type === "paragraph") {
      this.addLine();
      return;
    }
    this.closeUnmatched();
    if (container.type === "code" || container.type === "paragraph" || container.type === "table")
      this.addLine();
    else if (!this.blank) {
      this.addChild("paragraph");
      this.pos = this.nextNonspace;
      this.addLine();
    }
  }

  /** 0: the line continues the block; 1: it does not; 2: it closed the block and is used up. */
  private continues(block: Block): 0 | 1 | 2 {
    const { line } = this;
    switch (block.type) {
      case "blockquote":
        if (this.indent > 3 || line[this.nextNonspace] !== ">") return 1;
        this.pos = this.nextNonspace + 1;
        if (line[this.pos] === " ") this.pos++;
        // A line of only ">" is the quote's, though no block in it takes the line.
        block.end = this.lineNo;
        return 0;
      case "item":
        if (this.blank) {
          if (block.children.length === 0) return 1;
          this.pos = this.nextNonspace;
          return 0;
        }
        if (this.indent < block.contentIndent) return 1;
        this.pos += block.contentIndent;
        return 0;
      case "code": {
        const fence = block.fence;
        if (fence) {
          if (this.indent <= 3 && line[this.nextNonspace] === fence.char) {
            let end = this.nextNonspace;
            while (line[end] === fence.char) end++;
            if (end - this.nextNonspace >= fence.length && line.slice(end).trim() === "") {
              block.end = this.lineNo;
              this.finalize(block);
              return 2;
            }
          }
          let skip = fence.indent;
          while (skip > 0 && line[this.pos] === " ") {
            this.pos++;
            skip--;
          }
          return 0;
        }
        if (this.indent >= 4) this.pos += 4;
        else if (this.blank) this.pos = this.nextNonspace;
        else return 1;
        return 0;
      }
      case "paragraph":
        return this.blank ? 1 : 0;
      case "table": {
        // Indented code starts at four blanks, so such a line ends the table too.
        if (this.blank || this.indent > 3) return 1;
        const rest = line.slice(this.nextNonspace);
        if (this.opensBlock(rest)) return 1;
        const missing = block.align!.length - tableCells(rest).length;
        if (missing > 0) {
          if (this.padding + missing > MAX_PADDING_CELLS) return 1;
          this.padding += missing;
        }
        return 0;
      }
      case "heading":
      case "thematicBreak":
        return 1;
      default:
        return 0;
    }
  }

  /**
   * Whether a line would open another block, which ends a table: a table is no paragraph, so an
   * empty list item or one numbered other than 1 starts there too.
   */
  private opensBlock(rest: string): boolean {
    return (
      rest[0] === ">" ||
      ATX.test(rest) ||
      FENCE.test(rest) ||
      THEMATIC_BREAK.test(rest) ||
      BULLET.test(rest) ||
      ORDERED.test(rest)
    );
  }

  private closeUnmatched(): void {
    if (this.allClosed) return;
    while (this.oldTip !== this.lastMatched) {
      const parent = this.oldTip.parent!;
      this.finalize(this.oldTip);
      this.oldTip = parent;
    }
    this.allClosed = true;
  }

  private addChild(type: BlockType): Block {
    while (!canContain(this.tip.type, type)) this.finalize(this.tip);
    const block = this.block(type, this.tip);
    // A first child gets a list of its size; a list grown from empty by push keeps room for 17.
    if (this.tip.children.length === 0) this.tip.children = [block];
    else this.tip.children.push(block);
    this.tip = block;
    return block;
  }

  private addLine(): void {
    const tip = this.tip;
    tip.lastOffset = this.lineOffset;
    const line = this.contentFrom(this.pos);
    if (tip.lines.length === 0) tip.lines = [line];
    else tip.lines.push(line);
    tip.end = this.lineNo;
  }

  /** 0: nothing starts; 1: a container started; 2: a leaf that takes lines started; 3: the line is used up. */
  private start(container: Block): 0 | 1 | 2 | 3 {
    const { line } = this;
    if (this.indent < 4 && !MAY_START.test(line[this.nextNonspace] ?? "")) return 0;
    const rest = line.slice(this.nextNonspace);
    if (this.indent >= 4) {
      if (this.tip.type === "paragraph" || this.blank) return 0;
      this.pos += 4;
      this.closeUnmatched();
      const code = this.addChild("code");
      code.fence = null;
      return 2;
    }
    const c = rest[0];
    if (c === undefined) return 0;
    const room = container.nesting < MAX_CONTAINER_DEPTH;

    if (c === ">" && room) {
      this.closeUnmatched();
      this.addChild("blockquote");
      this.pos = this.nextNonspace + 1;
      if (line[this.pos] === " ") this.pos++;
      return 1;
    }
    if (c === "#" && ATX.test(rest)) {
      this.closeUnmatched();
      const heading = this.addChild("heading");
      const marks = ATX.exec(rest)![0].length;
      heading.depth = marks;
      let text = this.contentFrom(this.nextNonspace).slice(marks).trim();
      let end = text.length;
      while (end > 0 && text[end - 1] === "#") end--;
      if (end === 0) text = "";
      else if (end < text.length && (text[end - 1] === " " || text[end - 1] === "\t"))
        text = text.slice(0, end).trim();
      heading.text = text;
      this.finalize(heading);
      return 3;
    }
    if ((c === "`" || c === "~") && FENCE.test(rest)) {
      this.closeUnmatched();
      const length = FENCE.exec(rest)![0].length;
      const code = this.addChild("code");
      code.fence = { char: c, length, indent: this.indent };
      code.lang = unescapeText(this.contentFrom(this.nextNonspace).slice(length).trim()).split(/\s/)[0] ?? "";
      return 3;
    }
    if (container.type === "paragraph" && (c === "=" || c === "-") && SETEXT.test(rest)) {
      this.closeUnmatched();
      this.takeDefinitions(container);
      if (container.lines.length > 0) {
        container.type = "heading";
        container.depth = c === "=" ? 1 : 2;
        container.text = trimEnd(container.lines.join("\n"));
        container.end = this.lineNo;
        this.finalize(container);
        return 3;
      }
    }
    if ((c === "*" || c === "-" || c === "_") && THEMATIC_BREAK.test(rest)) {
      this.closeUnmatched();
      this.finalize(this.addChild("thematicBreak"));
      return 3;
    }
    if (
      room &&
      (c === "*" || c === "+" || c === "-" || (c >= "0" && c <= "9")) &&
      this.listItem(container, rest)
    )
      return 1;
    // A delimiter row is read only where its line would go on with the paragraph: a line that
    // starts a block that may interrupt a paragraph ("- | -" a list item) is that block.
    if (container.type === "paragraph" && container.lines.length > 0) {
      const align = delimiterRow(rest);
      const header = container.lines[container.lines.length - 1];
      if (align && tableCells(header).length === align.length) {
        this.closeUnmatched();
        const { end: lastLine, lastOffset } = container;
        container.lines.pop();
        const parent = container.parent!;
        if (container.lines.length === 0) {
          parent.children.pop();
          this.tip = parent;
        } else this.finalize(container);
        const table = this.addChild("table");
        table.start = lastLine;
        table.offset = lastOffset;
        table.align = align;
        table.lines = [header];
        this.pos = line.length;
        return 3;
      }
    }
    return 0;
  }

  private listItem(container: Block, rest: string): 0 | 1 {
    const bullet = BULLET.test(rest);
    const ordered = bullet ? null : ORDERED.exec(rest);
    if (!bullet && !ordered) return 0;
    const markerLength = bullet ? 1 : ordered![0].length;
    let spaces = 0;
    while (rest[markerLength + spaces] === " ") spaces++;
    const emptyRest = markerLength + spaces >= rest.length;
    if (container.type === "paragraph" && (emptyRest || (ordered && ordered[1] !== "1"))) return 0;
    const padding = emptyRest || spaces >= 5 ? markerLength + 1 : markerLength + spaces;
    const marker = bullet ? rest[0] : ordered![2];
    this.closeUnmatched();
    const tip = this.tip;
    if (!(tip.type === "list" && tip.ordered === !!ordered && tip.marker === marker)) {
      const list = this.addChild("list");
      list.ordered = !!ordered;
      list.marker = marker;
      list.startNumber = ordered ? parseInt(ordered[1], 10) : 1;
    }
    const item = this.addChild("item");
    item.contentIndent = this.indent + padding;
    this.pos = this.nextNonspace + markerLength + (emptyRest || spaces >= 5 ? Math.min(spaces, 1) : spaces);
    return 1;
  }

  /** Link definitions at the start of a paragraph go to the definitions; the paragraph keeps the rest. */
  private takeDefinitions(paragraph: Block): void {
    if (paragraph.lines.length === 0 || !paragraph.lines[0].startsWith("[")) return;
    const text = paragraph.lines.join("\n");
    let at = 0;
    for (;;) {
      const end = this.definition(text, at);
      if (end < 0) break;
      at = end;
    }
    if (at === 0) return;
    const remaining = text.slice(at);
    paragraph.lines = remaining.trim() === "" ? [] : remaining.split("\n");
  }

  /** One link definition at at: "[" label "]:" destination title?; the index after its line, or -1. */
  private definition(text: string, at: number): number {
    const labelEnd = scanLabel(text, at);
    if (labelEnd < 0 || text[labelEnd] !== ":") return -1;
    const label = text.slice(at + 1, labelEnd - 1);
    if (label.trim() === "") return -1;
    const spaces = (i: number) => {
      while (text[i] === " " || text[i] === "\t") i++;
      return i;
    };
    const blanks = (i: number) => {
      i = spaces(i);
      return text[i] === "\n" ? spaces(i + 1) : i;
    };
    const destination = scanDestination(text, blanks(labelEnd + 1));
    if (!destination) return -1;
    const lineEnd = (i: number) => (i >= text.length ? i : text[i] === "\n" ? i + 1 : -1);
    let end = lineEnd(spaces(destination.end));
    const titleAt = blanks(destination.end);
    if (titleAt > destination.end) {
      const title = scanTitle(text, titleAt);
      const afterTitle = title < 0 ? -1 : lineEnd(spaces(title));
      if (afterTitle >= 0) end = afterTitle;
    }
    if (end < 0) return -1;
    const key = normalizeLabel(label);
    if (!this.definitions.has(key)) this.definitions.set(key, destination.url);
    return end;
  }

  private finalize(block: Block): void {
    block.open = false;
    if (block === this.tip) this.tip = block.parent ?? block;
    switch (block.type) {
      case "paragraph":
        this.takeDefinitions(block);
        if (block.lines.length === 0) {
          const siblings = block.parent!.children;
          siblings.splice(siblings.lastIndexOf(block), 1);
        }
        break;
      case "code":
        if (!block.fence) {
          while (block.lines.length > 0 && block.lines[block.lines.length - 1].trim() === "") {
            block.lines.pop();
            block.end--;
          }
        }
        break;
      case "list":
      case "item":
      case "document": {
        const last = block.children[block.children.length - 1];
        block.end = last ? last.end : block.start;
        break;
      }
      case "blockquote": {
        // Its last marked line, or a lazy line of its paragraph after it.
        const last = block.children[block.children.length - 1];
        if (last && last.end > block.end) block.end = last.end;
        break;
      }
    }
  }
}

const gapBetween = (a: Block, b: Block) => b.start > a.end + 1;

function isSpread(list: Block): boolean {
  const items = list.children;
  for (let i = 0; i < items.length; i++) {
    if (i + 1 < items.length && gapBetween(items[i], items[i + 1])) return true;
    const inner = items[i].children;
    for (let k = 0; k + 1 < inner.length; k++) if (gapBetween(inner[k], inner[k + 1])) return true;
  }
  return false;
}

const TASK = /^\[([ xX])\](?:[ \t]+|$)/;

/**
 * A paragraph, a heading or a table cell, whose inline content is parsed when first read: a long
 * text is drawn a part at a time, and a part reads only its own. The content depends only on the
 * block's text and the definitions of the whole text, all known once its blocks are read, so it
 * is the same whenever it is read.
 */
class InlineBlock implements MdNode {
  #text: string;
  #definitions: Definitions;
  #children: MdNode[] | null = null;
  readonly depth?: number;
  readonly line?: number;
  readonly endLine?: number;

  constructor(
    readonly type: "paragraph" | "heading" | "tableCell",
    text: string,
    definitions: Definitions,
    block?: Block,
  ) {
    this.#text = text;
    this.#definitions = definitions;
    this.depth = block?.depth;
    this.line = block?.start;
    this.endLine = block?.end;
  }

  get children(): MdNode[] {
    if (this.#children === null) {
      this.#children = parseInlines(this.#text, this.#definitions);
      textLinksAndBreaks(this);
    }
    return this.#children;
  }

  set children(children: MdNode[]) {
    this.#children = children;
  }
}

/** A table row, split into its cells, as many as the table's columns, when first read. */
class TableRow implements MdNode {
  readonly type = "tableRow";
  #line: string;
  #width: number;
  #definitions: Definitions;
  #children: MdNode[] | null = null;

  constructor(line: string, width: number, definitions: Definitions) {
    this.#line = line;
    this.#width = width;
    this.#definitions = definitions;
  }

  get children(): MdNode[] {
    if (this.#children === null) {
      const cells = tableCells(this.#line);
      this.#children = Array.from(
        { length: this.#width },
        (_, i) => new InlineBlock("tableCell", cells[i] ?? "", this.#definitions),
      );
    }
    return this.#children;
  }
}

/** The node of one block and its descendants, built through a stack. */
function toNode(top: Block, definitions: Definitions): MdNode {
  const make = (block: Block): MdNode => {
    const line = block.start;
    const endLine = block.end;
    switch (block.type) {
      case "paragraph":
        return new InlineBlock("paragraph", trimEnd(block.lines.join("\n")), definitions, block);
      case "heading":
        return new InlineBlock("heading", block.text ?? "", definitions, block);
      case "code":
        return { type: "code", lang: block.lang ?? "", value: block.lines.join("\n"), line, endLine };
      case "thematicBreak":
        return { type: "thematicBreak", line, endLine };
      case "table": {
        const width = block.align!.length;
        const rows = block.lines.map((row) => new TableRow(row, width, definitions));
        return { type: "table", align: block.align, children: rows, line, endLine };
      }
      case "blockquote":
        return { type: "blockquote", children: [], line, endLine };
      case "list":
        return {
          type: "list",
          ordered: block.ordered,
          start: block.startNumber,
          spread: isSpread(block),
          children: [],
          line,
          endLine,
        };
      case "item": {
        let checked: boolean | null = null;
        const first = block.children[0];
        if (first?.type === "paragraph") {
          const task = TASK.exec(first.lines[0] ?? "");
          if (task) {
            checked = task[1] !== " ";
            first.lines[0] = first.lines[0].slice(task[0].length);
            if (first.lines.every((l) => l.trim() === "")) block.children.shift();
          }
        }
        return { type: "listItem", checked, children: [], line, endLine };
      }
      default:
        return { type: "root", children: [] };
    }
  };
  const node = make(top);
  const blocks: Block[] = [top];
  const nodes: MdNode[] = [node];
  while (blocks.length > 0) {
    const block = blocks.pop()!;
    const made = nodes.pop()!;
    if (block.type === "paragraph" || block.type === "heading" || block.type === "table") continue;
    // make() may drop an item's first child (a task box's empty line), so children are read after it.
    if (block.children.length === 0) continue;
    const children = block.children.map(make);
    made.children = children;
    for (let i = 0; i < children.length; i++) {
      blocks.push(block.children[i]);
      nodes.push(children[i]);
    }
  }
  return node;
}

/** The top-level blocks of a text, with where each starts, and the link definitions in it. */
export interface ParsedBlocks {
  blocks: MdNode[];
  offsets: number[];
  /**
   * Where the part of the text that text added after it may still change starts, and how many
   * blocks stand before it: whole lines closed them (the text's last line, unless it ends in a
   * line break, may still grow).
   */
  settledEnd: number;
  settled: number;
  /** For each block, the table cells padding had added before it (with those of the part before the text). */
  paddingBefore: number[];
  /** The table cells padding added in all (with those of the part before the text). */
  padding: number;
  definitions: Definitions;
}

/**
 * Parses a text; definitions (of an earlier part of the same text) resolve its
 * references too and win over the text's own, and padding is the table cells
 * that padding added in that part.
 */
export function parseBlocks(text: string, known: Definitions = new Map(), padding = 0): ParsedBlocks {
  const parser = new BlockParser(new Map(known), padding);
  parser.parse(text.replace(/\r\n?/g, "\n").replace(/\0/g, "\ufffd"));
  const tops = parser.doc.children;
  return {
    blocks: tops.map((block) => toNode(block, parser.definitions)),
    offsets: tops.map((block) => block.offset),
    settledEnd: parser.settledEnd,
    settled: tops.filter((block) => block.offset < parser.settledEnd).length,
    paddingBefore: tops.map((block) => block.paddingBefore),
    padding: parser.padding,
    definitions: parser.definitions,
  };
}

/** The whole tree of a text. */
export function parseMarkdown(text: string): MdNode {
  return { type: "root", children: parseBlocks(text).blocks };
}
