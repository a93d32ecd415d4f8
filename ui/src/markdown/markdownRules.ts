// The rules of the page's Markdown beyond CommonMark and GitHub's extensions:
// which link targets stay, study links in plain text, kept line breaks, plain
// tables, and what of a streaming message is held back until it is whole.

export const STUDY_LINK_PREFIX = "kelda://fea/";

// A study link runs to a blank, a closing parenthesis, an asterisk or a backtick,
// and gives back the punctuation that ends a sentence.
const STUDY_LINK = /kelda:\/\/fea\/[^\s)*`]+/g;
const TRAILING = /[.,;:!?'"]+$/;

export type TextPart = { text: string } | { link: string };

/** Splits plain text at the study links in it. */
export function splitStudyLinks(text: string): TextPart[] {
  const parts: TextPart[] = [];
  let at = 0;
  for (const match of text.matchAll(STUDY_LINK)) {
    const link = match[0].replace(TRAILING, "");
    if (link.length <= STUDY_LINK_PREFIX.length) continue;
    const start = match.index;
    if (start > at) parts.push({ text: text.slice(at, start) });
    parts.push({ link });
    at = start + link.length;
  }
  if (at < text.length) parts.push({ text: text.slice(at) });
  return parts;
}

/** A study link's text: the link less its prefix, the study id and the "/" after it; the whole link when nothing remains. */
export function studyLinkText(link: string): string {
  const rest = link.slice(STUDY_LINK_PREFIX.length);
  const slash = rest.indexOf("/");
  const path = slash < 0 ? "" : rest.slice(slash + 1);
  return path === "" ? link : path;
}

export const isStudyLink = (href: string) => href.startsWith(STUDY_LINK_PREFIX);
export const isWebLink = (href: string) => /^https?:\/\//i.test(href);
export const isMailLink = (href: string) => /^mailto:/i.test(href);

/** The link targets that stay: study links, web pages and mail addresses; others become empty. */
export function allowedUrl(url: string): string {
  const href = url.trim();
  return isStudyLink(href) || isWebLink(href) || isMailLink(href) ? href : "";
}

// ---- mail addresses in text --------------------------------------------------------

// GitHub's mail autolinks, found in text once the inline parser is done (web addresses are the
// parser's): a local part of letters, digits and ".+-_", "@", and a domain of letters, digits,
// "-" and "_" in parts between full stops, at least two parts, not ending in "-" or "_".
// "mailto:" or "xmpp:" before one is part of the link.
const MAIL_LOCAL = /[A-Za-z0-9._+-]/;
const MAIL_DOMAIN = /[A-Za-z0-9_.-]/;
const MAIL_SCHEME = /(?:mailto|xmpp):$/i;
const XMPP_RESOURCE = /[A-Za-z0-9@.]/;

export type AddressPart = { text: string } | { url: string; label: string };

interface Found {
  start: number;
  end: number;
  url: string;
}

/** The mail addresses in text, in order. */
function mailAddresses(text: string): Found[] {
  const found: Found[] = [];
  // Each "@" looks back over the local part and on over the domain: no run is read twice.
  let from = 0;
  for (let at = text.indexOf("@"); at >= 0; at = text.indexOf("@", at + 1)) {
    let start = at;
    while (start > from && MAIL_LOCAL.test(text[start - 1])) start--;
    let end = at + 1;
    while (end < text.length && MAIL_DOMAIN.test(text[end])) end++;
    from = at + 1;
    // A full stop after the domain ends the sentence; a domain that ends in "-" or "_" is none.
    while (end > at + 1 && text[end - 1] === ".") end--;
    const domain = text.slice(at + 1, end);
    if (start === at || !domain.includes(".") || /[-_]$/.test(domain)) continue;
    let url = "mailto:" + text.slice(start, end);
    const scheme = MAIL_SCHEME.exec(text.slice(Math.max(0, start - 7), start));
    if (scheme) {
      start -= scheme[0].length;
      if (scheme[0].length === 5 && text[end] === "/") {
        // An xmpp address may name a resource after one "/".
        let stop = end + 1;
        while (stop < text.length && XMPP_RESOURCE.test(text[stop])) stop++;
        while (stop > end + 1 && text[stop - 1] === ".") stop--;
        if (stop > end + 1) end = stop;
      }
      url = text.slice(start, end);
    }
    if (found.length > 0 && found[found.length - 1].end > start) continue;
    found.push({ start, end, url });
  }
  return found;
}

/** Splits plain text at the mail addresses in it. */
export function splitMailAddresses(text: string): AddressPart[] {
  const mail = text.indexOf("@") < 0 ? [] : mailAddresses(text);
  if (mail.length === 0) return [{ text }];
  const parts: AddressPart[] = [];
  let at = 0;
  for (const { start, end, url } of mail) {
    if (start > at) parts.push({ text: text.slice(at, start) });
    parts.push({ url, label: text.slice(start, end) });
    at = end;
  }
  if (at < text.length) parts.push({ text: text.slice(at) });
  return parts;
}

// ---- streaming ------------------------------------------------------------------------

const isTableLine = (line: string) => line.startsWith("|");
const DELIMITER_ROW = /^\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$/;
const PARTIAL_FENCE = /^\s*`{1,2}\s*$/;
const NOT_A_MARK = /[^ \t>*+\-_=#|:.)0-9~`]/;
const A_MARK = /[>*+\-_=#|:.)0-9~`]/;

/** Whether a line ends in a run of at least three backticks or tildes: a code fence, shown at once. */
function endsInFence(line: string): boolean {
  let end = line.length;
  while (end > 0 && (line[end - 1] === " " || line[end - 1] === "\t")) end--;
  const mark = line[end - 1];
  if (mark !== "`" && mark !== "~") return false;
  let start = end - 1;
  while (start > 0 && line[start - 1] === mark) start--;
  return end - start >= 3;
}

/**
 * Whether the last line of a streaming text is marks alone, such as "2", "2.", "#", "***", "-",
 * "=" or "> 1": as it grows it may still become a list item, a heading, a rule, an underline or
 * text, and each joins the block before it or ends it otherwise. A line with any other character
 * is settled in that. A code fence's line is not held back, but for one or two backticks.
 */
const mayStillChange = (line: string) =>
  !NOT_A_MARK.test(line) && A_MARK.test(line) && !isTableLine(line) && !endsInFence(line);

/** The text before the line that starts at start, without the line break between. */
const before = (text: string, start: number) => (start === 0 ? "" : text.slice(0, start - 1));

/** Where the line that ends just before end starts. */
const startOfLineBefore = (text: string, end: number) => (end < 2 ? 0 : text.lastIndexOf("\n", end - 2) + 1);

/**
 * What of a message still streaming is shown: a table shows once its header and
 * delimiter rows are there, the row being written is held back, and so are the
 * start of a code fence and a last line of marks alone, which may still change
 * the block before it. Reads only the last lines, so a growing message costs
 * little at every piece.
 */
export function streamingView(text: string): string {
  const lastStart = text.lastIndexOf("\n") + 1;
  const last = text.slice(lastStart);
  if (PARTIAL_FENCE.test(last)) return before(text, lastStart);
  if (mayStillChange(last)) return before(text, lastStart);
  const endsTable =
    isTableLine(last) ||
    (last.trim() === "" && lastStart > 0 && text[startOfLineBefore(text, lastStart)] === "|");
  if (!endsTable) return text;
  let start = lastStart;
  while (start > 0 && text[startOfLineBefore(text, start)] === "|") start = startOfLineBefore(text, start);
  const second = text.indexOf("\n", start) + 1;
  const whole =
    start < lastStart &&
    second < lastStart &&
    DELIMITER_ROW.test(text.slice(second, text.indexOf("\n", second)));
  return before(text, whole ? lastStart : start);
}

// ---- tree transforms -----------------------------------------------------------------

/** The parts of tree nodes the transforms read. */
export interface TreeNode {
  type: string;
  value?: string;
  /** Of a text: backslash-escaped characters, which no mail address runs through. */
  escaped?: boolean;
  url?: string;
  children?: TreeNode[];
}

const SKIPPED = new Set(["link", "linkReference", "image", "code", "inlineCode", "html", "definition"]);

/** Whether a text may hold a line break, a study link or a mail address; most texts hold none. */
const MAY_LINK = /[\n@]|kelda:/;

/**
 * Splits a text at its line breaks, study links and mail addresses. masked is the text with its
 * escaped characters as "<", which ends an address and starts none: a study link may run through
 * an escaped character, a mail address may not.
 */
function linkedText(value: string, masked: string, out: TreeNode[]): void {
  if (!MAY_LINK.test(value)) {
    out.push({ type: "text", value });
    return;
  }
  let lineStart = 0;
  for (const line of value.split("\n")) {
    if (lineStart > 0) out.push({ type: "break" });
    let at = lineStart;
    lineStart += line.length + 1;
    for (const part of splitStudyLinks(line)) {
      if ("link" in part) {
        out.push({
          type: "link",
          url: part.link,
          children: [{ type: "text", value: studyLinkText(part.link) }],
        });
        at += part.link.length;
        continue;
      }
      for (const piece of splitMailAddresses(masked.slice(at, at + part.text.length))) {
        if ("url" in piece)
          out.push({
            type: "link",
            url: allowedUrl(piece.url),
            children: [{ type: "text", value: piece.label }],
          });
        else if (piece.text !== "")
          out.push({ type: "text", value: value.slice(at, at + piece.text.length) });
        at += "url" in piece ? piece.label.length : piece.text.length;
      }
    }
  }
}

// The loops over a node's children are functions of their own, indexed. Inside the walk's loop,
// V8 compiles a long inner loop alone and throws that code away each time the loop ends:
// thousands of times on a long list. An iterator may cost an object a step.

/**
 * Puts the children that have children of their own on the stack; whether the texts among them
 * are plain (none may hold a line break, a study link or a mail address).
 */
function stackChildren(children: TreeNode[], stack: TreeNode[]): boolean {
  let plain = true;
  for (let i = 0; i < children.length; i++) {
    const child = children[i];
    if (child.type === "text") {
      if (typeof child.value === "string" && MAY_LINK.test(child.value)) plain = false;
    } else if (child.children) stack.push(child);
  }
  return plain;
}

const isText = (node: TreeNode | undefined) => node?.type === "text" && typeof node.value === "string";

/** The children with their texts split into text, links and breaks; neighbouring texts read as one. */
function linkedChildren(children: TreeNode[]): TreeNode[] {
  const out: TreeNode[] = [];
  for (let i = 0; i < children.length; i++) {
    if (!isText(children[i])) {
      out.push(children[i]);
      continue;
    }
    let value = "";
    let masked = "";
    for (; isText(children[i]); i++) {
      const text = children[i].value!;
      value += text;
      masked += children[i].escaped ? "<".repeat(text.length) : text;
    }
    i--;
    linkedText(value, masked, out);
  }
  return out;
}

/**
 * Text nodes with study links or mail addresses become links; line breaks
 * inside text become breaks. Walks the tree without recursion.
 */
export function textLinksAndBreaks(tree: TreeNode): void {
  const stack: TreeNode[] = [tree];
  while (stack.length > 0) {
    const node = stack.pop()!;
    const children = node.children;
    if (!children || SKIPPED.has(node.type)) continue;
    if (!stackChildren(children, stack)) node.children = linkedChildren(children);
  }
}
