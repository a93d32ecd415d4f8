// The inline parser as CommonMark describes its algorithm, without the page
// parser's economies: one object per piece (a linked item, a delimiter and a
// bracket record each), emphasis that searches for an opener down to the bottom
// of the stack at every closer, and a link that marks each bracket before it
// inactive one by one. Slow on long texts, but plain to read against the
// description; the page's parser, which remembers where searches may stop and
// keeps its pieces as numbers, must build the same nodes. Web addresses are
// read here as GitHub describes them, each from scratch, where the page's
// parser keeps what it read for the next.
import { allowedUrl, STUDY_LINK_PREFIX } from "./markdownRules";
import { BLANK_CLASS, charClass, OTHER_CLASS, PUNCTUATION_CLASS } from "./markdownCharacters";
import { CLOSE_TAG, EMAIL_AUTOLINK, isLetter, OPEN_TAG, SPECIAL, URI_AUTOLINK } from "./markdownInlines";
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

interface Item {
  node: MdNode;
  prev: Item | null;
  next: Item | null;
  /** Plain text that later text may join (not a delimiter run or a bracket). */
  joins: boolean;
  /** Escaped characters, which join only each other and stay apart from plain text. */
  escaped?: boolean;
}

interface Delimiter {
  char: string;
  count: number;
  original: number;
  item: Item;
  canOpen: boolean;
  canClose: boolean;
  prev: Delimiter | null;
  next: Delimiter | null;
}

interface Bracket {
  item: Item;
  image: boolean;
  /** The delimiter on top when the bracket opened: emphasis inside a link stays inside it. */
  bottom: Delimiter | null;
  /** Where the bracket's text starts in the source. */
  start: number;
  /** False once a link formed after it: links hold no links. */
  active: boolean;
}

class InlineParser {
  private pos = 0;
  private head: Item | null = null;
  private tail: Item | null = null;
  private delimiters: Delimiter | null = null;
  private brackets: Bracket[] = [];
  private ticks: Map<number, { at: number[]; next: number }> | null = null;

  constructor(
    private readonly src: string,
    private readonly definitions: Definitions,
  ) {}

  parse(): MdNode[] {
    const src = this.src;
    const length = src.length;
    while (this.pos < length) {
      let at = this.pos;
      for (; at < length; at++) {
        const code = src.charCodeAt(at);
        if ((code < 128 && SPECIAL[code] === 1) || addressMayStart(src, at)) break;
      }
      if (at > this.pos) this.text(src.slice(this.pos, at));
      this.pos = at;
      if (at >= length) break;
      if (addressMayStart(src, at)) this.webAddress();
      else this.special(src[at]);
    }
    this.processEmphasis(null);
    const out: MdNode[] = [];
    for (let item = this.head; item; item = item.next) out.push(item.node);
    return out;
  }

  private append(node: MdNode, joins = false): Item {
    const item: Item = { node, prev: this.tail, next: null, joins };
    if (this.tail) this.tail.next = item;
    else this.head = item;
    this.tail = item;
    return item;
  }

  private unlink(item: Item): void {
    if (item.prev) item.prev.next = item.next;
    else this.head = item.next;
    if (item.next) item.next.prev = item.prev;
    else this.tail = item.prev;
  }

  /** Plain text: joins the text before it where it can, so a run of literal marks is one node. */
  private text(value: string): void {
    const tail = this.tail;
    if (tail?.joins) tail.node.value += value;
    else this.append({ type: "text", value }, true);
  }

  private escapedText(value: string): void {
    const tail = this.tail;
    if (tail?.escaped) tail.node.value += value;
    else {
      this.append({ type: "text", value, escaped: true }).escaped = true;
    }
  }

  /** Text that emphasis or a link may still consume: a node of its own. */
  private mark(value: string): Item {
    return this.append({ type: "text", value });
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

  /** A web address where one may start; none inside a bracket that may still close, whose text may become a link's. */
  private webAddress(): void {
    const at = this.pos;
    const inBracket = this.brackets.length > 0 && this.src.indexOf("]", at) >= 0;
    const found = inBracket ? null : referenceAddress(this.src, at);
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
    const last = this.tail?.node;
    if (last?.type === "text" && last.value !== undefined) {
      let end = last.value.length;
      while (end > 0 && last.value[end - 1] === " ") end--;
      last.value = last.value.slice(0, end);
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
    const delimiter: Delimiter = {
      char: c,
      count,
      original: count,
      item,
      canOpen,
      canClose,
      prev: this.delimiters,
      next: null,
    };
    if (this.delimiters) this.delimiters.next = delimiter;
    this.delimiters = delimiter;
  }

  private removeDelimiter(d: Delimiter): void {
    if (d.prev) d.prev.next = d.next;
    if (d.next) d.next.prev = d.prev;
    else this.delimiters = d.prev;
  }

  /** Wraps the items strictly between from and to into node, placed after from. */
  private wrap(from: Item, to: Item | null, node: MdNode): Item {
    const children: MdNode[] = [];
    let at = from.next;
    while (at && at !== to) {
      children.push(at.node);
      at = at.next;
    }
    node.children = children;
    const item: Item = { node, prev: from, next: to, joins: false };
    from.next = item;
    if (to) to.prev = item;
    else this.tail = item;
    return item;
  }

  /** Matches the emphasis delimiters above bottom, each closer with the nearest opener that fits. */
  private processEmphasis(bottom: Delimiter | null): void {
    let closer: Delimiter | null = null;
    for (let d = this.delimiters; d && d !== bottom; d = d.prev) closer = d;
    while (closer) {
      if (!closer.canClose) {
        closer = closer.next;
        continue;
      }
      const c = closer.char;
      let opener = closer.prev;
      while (opener && opener !== bottom && !this.fits(opener, closer)) opener = opener.prev;
      if (opener && opener !== bottom) {
        const use = c === "~" ? closer.count : closer.count >= 2 && opener.count >= 2 ? 2 : 1;
        opener.count -= use;
        closer.count -= use;
        opener.item.node.value = opener.item.node.value!.slice(0, opener.count);
        closer.item.node.value = closer.item.node.value!.slice(0, closer.count);
        const type = c === "~" ? "delete" : use === 2 ? "strong" : "emphasis";
        this.wrap(opener.item, closer.item, { type });
        // The delimiters between are spent: they can match nothing across the new node.
        opener.next = closer;
        closer.prev = opener;
        if (opener.count === 0) {
          this.unlink(opener.item);
          this.removeDelimiter(opener);
        }
        if (closer.count === 0) {
          const next: Delimiter | null = closer.next;
          this.unlink(closer.item);
          this.removeDelimiter(closer);
          closer = next;
        }
      } else {
        const next: Delimiter | null = closer.next;
        if (!closer.canOpen) this.removeDelimiter(closer);
        closer = next;
      }
    }
    while (this.delimiters && this.delimiters !== bottom) this.removeDelimiter(this.delimiters);
  }

  /** Whether opener may open what closer closes: the same mark, and for * and _ the rule of three. */
  private fits(opener: Delimiter, closer: Delimiter): boolean {
    if (opener.char !== closer.char || !opener.canOpen) return false;
    if (closer.char === "~") return opener.original === closer.original;
    const odd = closer.canOpen || opener.canClose;
    return !(odd && closer.original % 3 !== 0 && (opener.original + closer.original) % 3 === 0);
  }

  private openBracket(image: boolean, length: number): void {
    const item = this.mark(image ? "![" : "[");
    this.brackets.push({ item, image, bottom: this.delimiters, start: this.pos + length, active: true });
    this.pos += length;
  }

  private closeBracket(): void {
    const src = this.src;
    const after = this.pos + 1;
    const opener = this.brackets[this.brackets.length - 1];
    if (!opener || !opener.active) {
      if (opener) this.brackets.pop();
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
      if (labelEnd > 0 && labelEnd - after > 2) {
        label = src.slice(after + 1, labelEnd - 1);
        end = labelEnd;
      } else if (this.pos - opener.start <= MAX_LABEL) {
        label = src.slice(opener.start, this.pos);
        end = labelEnd > 0 ? labelEnd : after;
      }
      const target = label === null ? undefined : this.definitions.get(normalizeLabel(label));
      if (target !== undefined) url = target;
    }
    if (url === null) {
      this.brackets.pop();
      this.text("]");
      this.pos = after;
      return;
    }
    this.processEmphasis(opener.bottom);
    const node: MdNode = { type: opener.image ? "image" : "link", url: allowedUrl(url) };
    this.wrap(opener.item, null, node);
    this.unlink(opener.item);
    this.brackets.pop();
    if (!opener.image) for (const bracket of this.brackets) if (!bracket.image) bracket.active = false;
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

// ---- web addresses ------------------------------------------------------------------

/**
 * Whether a web address may start at i: "www.", "http://" or "https://" at the text's start or
 * after a blank, "*", "_", "~" or "(", and not inside a study link (which runs from its prefix
 * to a blank, ")", "*" or "`").
 */
function addressMayStart(src: string, i: number): boolean {
  if (!/^(?:www\.|https?:\/\/)/i.test(src.slice(i, i + 8))) return false;
  const before = src[i - 1];
  if (before !== undefined && !"*_~(".includes(before) && charClass(before) !== BLANK_CLASS) return false;
  if (i < STUDY_LINK_PREFIX.length) return true;
  const study = src.lastIndexOf(STUDY_LINK_PREFIX, i - STUDY_LINK_PREFIX.length);
  return study < 0 || /[\s)*`]/.test(src.slice(study + STUDY_LINK_PREFIX.length, i));
}

/**
 * The web address at start: every character up to a blank or "<", less the punctuation it gives
 * back, whose domain (the letters, digits, "-", "_" and "." after the scheme, "www." included)
 * has no "_" in its last two parts. Its end and target, or null.
 */
function referenceAddress(src: string, start: number): { end: number; url: string } | null {
  const www = /^www\./i.test(src.slice(start, start + 4));
  const first = www ? start + 4 : src.indexOf("//", start) + 2;
  let end = start;
  while (end < src.length && charClass(src[end]) !== BLANK_CLASS && src[end] !== "<") end++;
  end = start + withoutTrailing(src.slice(start, end));
  let domainEnd = first;
  while (domainEnd < end && ("-_.".includes(src[domainEnd]) || charClass(src[domainEnd]) === OTHER_CLASS))
    domainEnd++;
  if (domainEnd === first || src[first] === ".") return null;
  const parts = src.slice(www ? start : first, domainEnd).split(".");
  if (parts.slice(-2).some((part) => part.includes("_"))) return null;
  const text = src.slice(start, end);
  return { end, url: www ? "http://" + text : text };
}

/**
 * The length of an address without what it gives back at its end, one character at a time:
 * ?!.,:*_~'" and ";", a ")" while the address has more closing parentheses than opening ones,
 * and "&", letters or digits and ";" (an entity's look) as a whole.
 */
function withoutTrailing(address: string): number {
  const opening = address.split("(").length - 1;
  let closing = address.split(")").length - 1;
  let end = address.length;
  for (;;) {
    const c = address[end - 1];
    if (c === undefined) return 0;
    if (c === ")" && closing > opening) {
      closing--;
      end--;
    } else if ("?!.,:*_~'\"".includes(c)) end--;
    else if (c === ";") {
      const entity = /&[A-Za-z0-9]+;$/.exec(address.slice(0, end));
      end = entity ? entity.index : end - 1;
    } else return end;
  }
}

/**
 * Joins neighbouring texts, drops empty ones, and shows what lies deeper than
 * the inline bound as its plain text (a link or image keeps its target). Works
 * through a queue, without recursion.
 */
function tidyInlines(children: MdNode[]): MdNode[] {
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
    if (!plain)
      for (const node of list) {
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
          if (last?.type === "text" && last.escaped === shown.escaped)
            out[out.length - 1] = { ...last, value: last.value + shown.value };
          else out.push(shown);
          continue;
        }
        out.push(shown);
      }
    owner.children = out;
    for (const node of out)
      if (node.children && !deep) {
        owners.push(node);
        depths.push(depth);
      }
  }
  return top.children!;
}

/** The inline content of a text, as the reference parser reads it. */
export function referenceInlines(text: string, definitions: Definitions): MdNode[] {
  let plain = true;
  for (let i = 0; i < text.length && plain; i++) {
    const code = text.charCodeAt(i);
    plain = (code >= 128 || SPECIAL[code] !== 1) && !addressMayStart(text, i);
  }
  if (plain) return text === "" ? [] : [{ type: "text", value: text }];
  return tidyInlines(new InlineParser(text, definitions).parse());
}
