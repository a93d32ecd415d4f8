// Inline Markdown: code spans, emphasis, strikethrough, links, images,
// autolinks, web addresses, escapes, entities and line breaks. Every run of the
// text is read once: emphasis is matched on a delimiter stack that remembers,
// per kind of closer, below which point no opener can match (so no run is
// scanned twice), code spans find their closer through one index of backtick
// runs, links deactivate the brackets before them in one step, link
// destinations give up after 32 nested parentheses, and a web address is read
// where it starts, as a whole, before the emphasis marks in it could be.
// Raw HTML is kept as text.
import { BLANK_CLASS, charClass, PUNCTUATION_CLASS } from "./markdownCharacters";
import { allowedUrl } from "./markdownRules";
import {
  ASCII_PUNCTUATION,
  decodeEntity,
  ENTITY,
  MAX_LABEL,
  normalizeLabel,
  scanDestination,
  scanLabel,
  scanTitle,
  skipBlanks,
  type Definitions,
} from "./markdownLinkSyntax";
import { MAX_INLINE_DEPTH, plainText, type MdNode } from "./markdownTree";
import { mayHoldWebAddress, WebAddresses } from "./markdownWebAddresses";

// The pieces of a paragraph's inline content (texts, delimiter runs, brackets
// and finished nodes) are numbered items, and the delimiter runs numbered
// delimiters: their neighbours, counts and flags stand in typed arrays made
// once at the size the text can need, a text's value or a finished node in one
// plain array. Hostile text makes hundreds of thousands of pieces that live
// until the paragraph ends; as numbers they cost a few bytes each and give the
// garbage collector nothing to trace, and a piece of text becomes a node only
// when a node is made of it or it is left at the end.

/**
 * An item's kind: text that later text may join, escaped characters (which only escaped
 * characters join); other items are 0; a delimiter run's is its number.
 */
const JOINS = -1;
const ESCAPED = -2;
// A delimiter's slots.
const D_ITEM = 0;
/** The character, and the flags above it. */
const D_CHAR = 1;
const D_COUNT = 2;
const D_ORIGINAL = 3;
const D_BELOW = 4;
const D_ABOVE = 5;
const D_STRIDE = 6;
const CAN_OPEN = 1 << 8;
const CAN_CLOSE = 2 << 8;
const CHAR_MASK = 0xff;
const STAR = 42;
const UNDERSCORE = 95;
const TILDE = 126;

/** The characters the inline parser stops at, by character code. */
export const SPECIAL = new Uint8Array(128);
for (const c of "\n\\`*_~[]!<&") SPECIAL[c.charCodeAt(0)] = 1;
/**
 * Where the next character the parser stops at is, at or after from and before limit (limit
 * when none). A function of its own: inside the parser's loop, V8 would compile a long scan
 * alone and throw that code away each time the scan ends, thousands of times in a long paragraph.
 */
function nextSpecial(src: string, from: number, limit: number): number {
  let at = from;
  while (at < limit) {
    const code = src.charCodeAt(at);
    if (code < 128 && SPECIAL[code] === 1) break;
    at++;
  }
  return at;
}

export const isLetter = (c: string | undefined) => c !== undefined && /^[A-Za-z]$/.test(c);

export const URI_AUTOLINK = /<([A-Za-z][A-Za-z0-9+.-]{1,31}:[^\s<>]*)>/y;
export const EMAIL_AUTOLINK =
  /<([a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*)>/y;
export const OPEN_TAG =
  /<[A-Za-z][A-Za-z0-9-]*(?:\s+[A-Za-z_:][A-Za-z0-9_.:-]*(?:\s*=\s*(?:[^\s"'=<>`]+|'[^']*'|"[^"]*"))?)*\s*\/?>/y;
export const CLOSE_TAG = /<\/[A-Za-z][A-Za-z0-9-]*\s*>/y;

/**
 * The arrays of the last text that fitted, used again by the next: most texts are short, and
 * one paragraph is parsed at a time. Every slot is written before it is read.
 */
const KEPT_ITEMS = 1 << 16;
const kept = {
  links: new Int32Array(2 * 256),
  kinds: new Int32Array(256),
  delims: new Int32Array(D_STRIDE * 256),
};

class InlineParser {
  private pos = 0;
  /** Each item's previous and next item (0 is none), two slots an item. */
  private readonly links: Int32Array;
  private readonly kinds: Int32Array;
  /** A text item's value (a delimiter run's or a bracket's too), or a finished item's node; by item. */
  private readonly values: (string | MdNode)[] = [""];
  private head = 0;
  private tail = 0;
  private readonly delims: Int32Array;
  private delimCount = 0;
  /** The delimiter run on top of the stack (0: none). */
  private delimiters = 0;
  /** The open brackets, bottom first, four numbers each: their item, whether an image, the delimiter on top when they opened and where their text starts. */
  private readonly brackets: number[] = [];
  /** Link brackets below this index are inactive: a link formed after them (links hold no links). */
  private inactiveBelow = 0;
  private ticks: Map<number, { at: number[]; next: number }> | null = null;
  private gathered: MdNode[] | null = null;
  /** The web addresses of the text; null when it can hold none. */
  private readonly addresses: WebAddresses | null;
  /** Where the text's last "]" is: a bracket open before an address may still close after it. */
  private readonly lastCloser: number;

  constructor(
    private readonly src: string,
    private readonly definitions: Definitions,
  ) {
    this.addresses = mayHoldWebAddress(src) ? new WebAddresses(src) : null;
    this.lastCloser = src.lastIndexOf("]");
    // Each mark makes at most an item, the text before it another, and a node made of what it
    // opens or closes a third; each address a link and the text before it.
    let marks = 0;
    let runs = 0;
    for (let i = 0; i < src.length; i++) {
      const code = src.charCodeAt(i);
      if (code < 128 && SPECIAL[code] === 1) {
        marks++;
        if (code === STAR || code === UNDERSCORE || code === TILDE) runs++;
      }
    }
    const items = 3 * marks + 2 * (this.addresses?.count ?? 0) + 2;
    if (items > KEPT_ITEMS) {
      this.links = new Int32Array(2 * items);
      this.kinds = new Int32Array(items);
      this.delims = new Int32Array(D_STRIDE * (runs + 1));
      return;
    }
    if (kept.kinds.length < items) {
      const size = Math.min(KEPT_ITEMS, Math.max(items, 2 * kept.kinds.length));
      kept.links = new Int32Array(2 * size);
      kept.kinds = new Int32Array(size);
      kept.delims = new Int32Array(D_STRIDE * size);
    }
    ({ links: this.links, kinds: this.kinds, delims: this.delims } = kept);
  }

  parse(): MdNode[] {
    const src = this.src;
    const length = src.length;
    const addresses = this.addresses;
    while (this.pos < length) {
      const address = addresses ? addresses.nextStart(this.pos) : length;
      const at = nextSpecial(src, this.pos, address);
      if (at > this.pos) this.text(src.slice(this.pos, at));
      this.pos = at;
      if (at >= length) break;
      if (at === address) this.webAddress();
      else this.special(src[at]);
    }
    this.processEmphasis(0);
    const out: MdNode[] = [];
    for (let item = this.head; item; item = this.links[2 * item + 1]) out.push(this.nodeOf(item));
    return out;
  }

  /** The node of an item; a text item's is made now, once, as it leaves the item list. */
  private nodeOf(item: number): MdNode {
    const value = this.values[item];
    if (typeof value !== "string") return value;
    return this.kinds[item] === ESCAPED ? { type: "text", value, escaped: true } : { type: "text", value };
  }

  /** A text item's value. */
  private textOf(item: number): string {
    return this.values[item] as string;
  }

  /** A new item between prev and next (0: the ends). */
  private item(value: string | MdNode, kind: number, prev: number, next: number): number {
    const item = this.values.length;
    this.values.push(value);
    const links = this.links;
    links[2 * item] = prev;
    links[2 * item + 1] = next;
    this.kinds[item] = kind;
    if (prev) links[2 * prev + 1] = item;
    else this.head = item;
    if (next) links[2 * next] = item;
    else this.tail = item;
    return item;
  }

  private append(node: MdNode): number {
    return this.item(node, 0, this.tail, 0);
  }

  private unlink(item: number): void {
    const links = this.links;
    const prev = links[2 * item];
    const next = links[2 * item + 1];
    if (prev) links[2 * prev + 1] = next;
    else this.head = next;
    if (next) links[2 * next] = prev;
    else this.tail = prev;
  }

  /** Plain text: joins the text before it where it can, so a run of literal marks is one node. */
  private text(value: string): void {
    const tail = this.tail;
    if (tail && this.kinds[tail] === JOINS) this.values[tail] += value;
    else this.item(value, JOINS, tail, 0);
  }

  /**
   * A character written with a backslash: text, but never part of a mail address found in the
   * text around it, so an item that only other escaped characters join.
   */
  private escapedText(value: string): void {
    const tail = this.tail;
    if (tail && this.kinds[tail] === ESCAPED) this.values[tail] += value;
    else this.item(value, ESCAPED, tail, 0);
  }

  /** Text that emphasis or a link may still consume: an item of its own. */
  private mark(value: string): number {
    return this.item(value, 0, this.tail, 0);
  }

  private special(c: string): void {
    const src = this.src;
    switch (c) {
      case "\n":
        this.lineBreak();
        return;
      case "\\":
        if (src[this.pos + 1] === "\n") {
          this.pos++;
          this.lineBreak();
        } else if (this.pos + 1 < src.length && ASCII_PUNCTUATION.test(src[this.pos + 1])) {
          this.escapedText(src[this.pos + 1]);
          this.pos += 2;
        } else {
          this.text("\\");
          this.pos++;
        }
        return;
      case "`":
        this.codeSpan();
        return;
      case "*":
      case "_":
      case "~":
        this.delimiterRun(c);
        return;
      case "[":
        this.openBracket(false, 1);
        return;
      case "!":
        if (src[this.pos + 1] === "[") this.openBracket(true, 2);
        else {
          this.text("!");
          this.pos++;
        }
        return;
      case "]":
        this.closeBracket();
        return;
      case "<":
        this.angle();
        return;
      case "&":
        this.entity();
        return;
    }
  }

  /**
   * A web address where one may start, read before any emphasis in it. Inside a bracket that
   * may still close, the text may become a link's, and links hold no links: no address starts there.
   */
  private webAddress(): void {
    const at = this.pos;
    const inBracket = this.brackets.length > 0 && this.lastCloser > at;
    const found = inBracket ? null : this.addresses!.at(at);
    if (!found) {
      this.text(this.src[at]);
      this.pos = at + 1;
      return;
    }
    const value = this.src.slice(at, found.end);
    this.append({ type: "link", url: allowedUrl(found.url), children: [{ type: "text", value }] });
    this.pos = found.end;
  }

  /** Every line break inside text is kept; the blanks around it go. */
  private lineBreak(): void {
    const last = this.tail;
    const value = last ? this.values[last] : null;
    if (typeof value === "string") {
      let end = value.length;
      while (end > 0 && value[end - 1] === " ") end--;
      this.values[last] = value.slice(0, end);
    }
    this.append({ type: "break" });
    let i = this.pos + 1;
    while (i < this.src.length && (this.src[i] === " " || this.src[i] === "\t")) i++;
    this.pos = i;
  }

  private codeSpan(): void {
    const src = this.src;
    let end = this.pos;
    while (src[end] === "`") end++;
    const length = end - this.pos;
    const closer = this.closingTicks(length, end);
    if (closer < 0) {
      this.text(src.slice(this.pos, end));
      this.pos = end;
      return;
    }
    let value = src.slice(end, closer).replace(/\n/g, " ");
    if (value.length >= 2 && value[0] === " " && value[value.length - 1] === " " && value.trim() !== "")
      value = value.slice(1, -1);
    this.append({ type: "inlineCode", value });
    this.pos = closer + length;
  }

  /** The next run of exactly length backticks at or after from; one scan of the text serves every opener. */
  private closingTicks(length: number, from: number): number {
    if (!this.ticks) {
      this.ticks = new Map();
      const src = this.src;
      for (let i = src.indexOf("`"); i >= 0;) {
        let j = i;
        while (src[j] === "`") j++;
        const runs = this.ticks.get(j - i) ?? { at: [], next: 0 };
        runs.at.push(i);
        this.ticks.set(j - i, runs);
        i = src.indexOf("`", j);
      }
    }
    const runs = this.ticks.get(length);
    if (!runs) return -1;
    while (runs.next < runs.at.length && runs.at[runs.next] < from) runs.next++;
    return runs.next < runs.at.length ? runs.at[runs.next] : -1;
  }

  private delimiterRun(c: string): void {
    const src = this.src;
    let end = this.pos;
    while (src[end] === c) end++;
    const count = end - this.pos;
    const before = this.pos === 0 ? BLANK_CLASS : charClass(src[this.pos - 1]);
    const after = end >= src.length ? BLANK_CLASS : charClass(src[end]);
    const afterSpace = after === BLANK_CLASS;
    const beforeSpace = before === BLANK_CLASS;
    const afterPunct = after === PUNCTUATION_CLASS;
    const beforePunct = before === PUNCTUATION_CLASS;
    const left = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
    const right = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
    let canOpen = left;
    let canClose = right;
    if (c === "_") {
      canOpen = left && (!right || beforePunct);
      canClose = right && (!left || afterPunct);
    }
    const run = src.slice(this.pos, end);
    this.pos = end;
    if ((c === "~" && count > 2) || (!canOpen && !canClose)) {
      this.text(run);
      return;
    }
    const item = this.mark(run);
    const d = ++this.delimCount;
    const at = d * D_STRIDE;
    const delims = this.delims;
    delims[at + D_ITEM] = item;
    delims[at + D_CHAR] = c.charCodeAt(0) | (canOpen ? CAN_OPEN : 0) | (canClose ? CAN_CLOSE : 0);
    delims[at + D_COUNT] = count;
    delims[at + D_ORIGINAL] = count;
    delims[at + D_BELOW] = this.delimiters;
    delims[at + D_ABOVE] = 0;
    if (this.delimiters) delims[this.delimiters * D_STRIDE + D_ABOVE] = d;
    this.delimiters = d;
    this.kinds[item] = d;
  }

  private removeDelimiter(d: number): void {
    const delims = this.delims;
    const below = delims[d * D_STRIDE + D_BELOW];
    const above = delims[d * D_STRIDE + D_ABOVE];
    if (below) delims[below * D_STRIDE + D_ABOVE] = above;
    if (above) delims[above * D_STRIDE + D_BELOW] = below;
    else this.delimiters = below;
  }

  /** Wraps the items strictly between from and to (0: the end) into node, placed after from. */
  private wrap(from: number, to: number, node: MdNode): number {
    // Gathered first so the list is made at its size: a list grown by push keeps room for 17.
    const gathered = (this.gathered ??= []);
    let count = 0;
    for (let at = this.links[2 * from + 1]; at && at !== to; at = this.links[2 * at + 1])
      gathered[count++] = this.nodeOf(at);
    node.children = count === 1 ? [gathered[0]] : gathered.slice(0, count);
    return this.item(node, 0, from, to);
  }

  /**
   * Matches the emphasis delimiters above bottom (0: all), each closer with the nearest opener
   * that fits. Delimiters are numbered in the order of the text, so "above" is "numbered higher".
   */
  private processEmphasis(bottom: number): void {
    const delims = this.delims;
    // Per kind of closer (character, length mod 3, whether it can open): the number at and below
    // which no opener fits. A number, not a delimiter to meet: the delimiter there may be gone
    // by the next closer of the kind, and a search that waits for it would run to the bottom.
    let floors: number[] | null = null;
    let closer = 0;
    for (let d = this.delimiters; d > bottom; d = delims[d * D_STRIDE + D_BELOW]) closer = d;
    while (closer) {
      const at = closer * D_STRIDE;
      const mark = delims[at + D_CHAR];
      if ((mark & CAN_CLOSE) === 0) {
        closer = delims[at + D_ABOVE];
        continue;
      }
      const c = mark & CHAR_MASK;
      const original = delims[at + D_ORIGINAL];
      const closerOpens = (mark & CAN_OPEN) !== 0;
      const key = c === TILDE ? 12 + original : (c === STAR ? 0 : 6) + (closerOpens ? 3 : 0) + (original % 3);
      const seen = floors?.[key];
      const floor = seen === undefined || seen < bottom ? bottom : seen;
      let opener = delims[at + D_BELOW];
      let found = false;
      while (opener > floor) {
        const from = opener * D_STRIDE;
        const other = delims[from + D_CHAR];
        if ((other & CHAR_MASK) === c && (other & CAN_OPEN) !== 0) {
          if (c === TILDE) {
            if (delims[from + D_ORIGINAL] === original) {
              found = true;
              break;
            }
          } else {
            const odd =
              (closerOpens || (other & CAN_CLOSE) !== 0) &&
              original % 3 !== 0 &&
              (delims[from + D_ORIGINAL] + original) % 3 === 0;
            if (!odd) {
              found = true;
              break;
            }
          }
        }
        opener = delims[from + D_BELOW];
      }
      if (found) {
        const from = opener * D_STRIDE;
        const openerItem = delims[from + D_ITEM];
        const closerItem = delims[at + D_ITEM];
        const use =
          c === TILDE
            ? delims[at + D_COUNT]
            : delims[at + D_COUNT] >= 2 && delims[from + D_COUNT] >= 2
              ? 2
              : 1;
        const openerLeft = (delims[from + D_COUNT] -= use);
        const closerLeft = (delims[at + D_COUNT] -= use);
        this.values[openerItem] = this.textOf(openerItem).slice(0, openerLeft);
        this.values[closerItem] = this.textOf(closerItem).slice(0, closerLeft);
        const type = c === TILDE ? "delete" : use === 2 ? "strong" : "emphasis";
        this.wrap(openerItem, closerItem, { type });
        // The delimiters between are spent: they can match nothing across the new node.
        delims[from + D_ABOVE] = closer;
        delims[at + D_BELOW] = opener;
        if (openerLeft === 0) {
          this.unlink(openerItem);
          this.removeDelimiter(opener);
        }
        if (closerLeft === 0) {
          const next = delims[at + D_ABOVE];
          this.unlink(closerItem);
          this.removeDelimiter(closer);
          closer = next;
        }
      } else {
        floors ??= [];
        floors[key] = delims[at + D_BELOW];
        const next = delims[at + D_ABOVE];
        if (!closerOpens) this.removeDelimiter(closer);
        closer = next;
      }
    }
    while (this.delimiters > bottom) this.removeDelimiter(this.delimiters);
  }

  private openBracket(image: boolean, length: number): void {
    const item = this.mark(image ? "![" : "[");
    this.brackets.push(item, image ? 1 : 0, this.delimiters, this.pos + length);
    this.pos += length;
  }

  // Popped a number at a time: a list cut short by its length may give its room back, only to
  // grow again at the next bracket.
  private popBracket(): void {
    const brackets = this.brackets;
    brackets.pop();
    brackets.pop();
    brackets.pop();
    brackets.pop();
    // Only the brackets that were open when a link formed are inactive: one opened later is not.
    const open = brackets.length / 4;
    if (this.inactiveBelow > open) this.inactiveBelow = open;
  }

  private closeBracket(): void {
    const src = this.src;
    const after = this.pos + 1;
    const brackets = this.brackets;
    const index = brackets.length / 4 - 1;
    const image = index >= 0 && brackets[4 * index + 1] === 1;
    if (index < 0 || (!image && index < this.inactiveBelow)) {
      if (index >= 0) this.popBracket();
      this.text("]");
      this.pos = after;
      return;
    }
    let url: string | null = null;
    let end = after;
    if (src[after] === "(") {
      const tail = this.inlineTail(after);
      if (tail) ({ url, end } = tail);
    }
    if (url === null && this.definitions.size > 0) {
      let label: string | null = null;
      const labelEnd = scanLabel(src, after);
      const start = brackets[4 * index + 3];
      if (labelEnd > 0 && labelEnd - after > 2) {
        label = src.slice(after + 1, labelEnd - 1);
        end = labelEnd;
      } else if (this.pos - start <= MAX_LABEL) {
        label = src.slice(start, this.pos);
        end = labelEnd > 0 ? labelEnd : after;
      }
      const target = label === null ? undefined : this.definitions.get(normalizeLabel(label));
      if (target !== undefined) url = target;
    }
    if (url === null) {
      this.popBracket();
      this.text("]");
      this.pos = after;
      return;
    }
    this.processEmphasis(brackets[4 * index + 2]);
    const item = brackets[4 * index];
    this.wrap(item, 0, { type: image ? "image" : "link", url: allowedUrl(url) });
    this.unlink(item);
    this.popBracket();
    if (!image) this.inactiveBelow = index;
    this.pos = end;
  }

  /** "(" destination? title? ")" after a link's text; null when it is not one. */
  private inlineTail(open: number): { url: string; end: number } | null {
    const src = this.src;
    let i = skipBlanks(src, open + 1);
    let url = "";
    if (src[i] !== ")") {
      const destination = scanDestination(src, i);
      if (!destination) return null;
      url = destination.url;
      i = destination.end;
      const blanks = skipBlanks(src, i);
      if (blanks > i && src[blanks] !== ")") {
        const title = scanTitle(src, blanks);
        if (title < 0) return null;
        i = skipBlanks(src, title);
      } else i = blanks;
    }
    if (src[i] !== ")") return null;
    return { url, end: i + 1 };
  }

  private angle(): void {
    const src = this.src;
    const next = src[this.pos + 1];
    if (!isLetter(next) && next !== "/") {
      this.text("<");
      this.pos++;
      return;
    }
    for (const [pattern, mail] of [
      [URI_AUTOLINK, false],
      [EMAIL_AUTOLINK, true],
    ] as const) {
      pattern.lastIndex = this.pos;
      const m = pattern.exec(src);
      if (m) {
        this.append({
          type: "link",
          url: allowedUrl(mail ? "mailto:" + m[1] : m[1]),
          children: [{ type: "text", value: m[1] }],
        });
        this.pos += m[0].length;
        return;
      }
    }
    for (const pattern of [OPEN_TAG, CLOSE_TAG]) {
      pattern.lastIndex = this.pos;
      const m = pattern.exec(src);
      if (m) {
        this.text(m[0]);
        this.pos += m[0].length;
        return;
      }
    }
    this.text("<");
    this.pos++;
  }

  private entity(): void {
    const next = this.src[this.pos + 1];
    if (next !== "#" && !isLetter(next)) {
      this.text("&");
      this.pos++;
      return;
    }
    ENTITY.lastIndex = this.pos;
    const m = ENTITY.exec(this.src);
    const decoded = m ? decodeEntity(m[1], m[2], m[3]) : null;
    if (m && decoded !== null) {
      this.text(decoded);
      this.pos += m[0].length;
    } else {
      this.text("&");
      this.pos++;
    }
  }
}

/** A list that is one text, which has nothing to tidy (the most common content of emphasis and links). */
const isOneText = (list: MdNode[]) => list.length === 1 && list[0].type === "text" && list[0].value !== "";

/**
 * Joins neighbouring texts (but for escaped characters, kept apart from plain
 * text), drops empty ones, and shows what lies deeper than the inline bound as
 * its plain text (a link or image keeps its target). Works through a queue,
 * without recursion.
 */
export function tidyInlines(children: MdNode[]): MdNode[] {
  const top: MdNode = { type: "paragraph", children };
  const owners: MdNode[] = [top];
  const depths: number[] = [0];
  for (let q = 0; q < owners.length; q++) {
    const owner = owners[q];
    const depth = depths[q] + 1;
    const list = owner.children!;
    const deep = depth >= MAX_INLINE_DEPTH;
    let plain = true;
    for (let i = 0; i < list.length && plain; i++) {
      const node = list[i];
      if (node.type === "text") plain = node.value !== "" && (i === 0 || list[i - 1].type !== "text");
      else if (deep && node.children) plain = false;
    }
    const out: MdNode[] = plain ? list : [];
    // Indexed loops: a paragraph can hold a million nodes, and an iterator may cost an object a step.
    if (!plain)
      for (let i = 0; i < list.length; i++) {
        const node = list[i];
        let shown = node;
        if (deep && node.children) {
          const value = plainText(node);
          shown =
            node.type === "link" || node.type === "image"
              ? { ...node, children: value ? [{ type: "text", value }] : [] }
              : { type: "text", value };
        }
        if (shown.type === "text") {
          if (!shown.value) continue;
          const last = out[out.length - 1];
          // Every node here is the parser's own, so a text may take the next in place.
          if (last?.type === "text" && last.escaped === shown.escaped) last.value += shown.value;
          else out.push(shown);
          continue;
        }
        out.push(shown);
      }
    owner.children = out;
    for (let i = 0; i < out.length; i++) {
      const node = out[i];
      if (node.children && !deep && !isOneText(node.children)) {
        owners.push(node);
        depths.push(depth);
      }
    }
  }
  return top.children!;
}

/** The inline content of a paragraph, heading or table cell. */
export function parseInlines(text: string, definitions: Definitions): MdNode[] {
  let plain = true;
  for (let i = 0; i < text.length && plain; i++) {
    const code = text.charCodeAt(i);
    plain = code >= 128 || SPECIAL[code] !== 1;
  }
  if (plain && !mayHoldWebAddress(text)) return text === "" ? [] : [{ type: "text", value: text }];
  return tidyInlines(new InlineParser(text, definitions).parse());
}
