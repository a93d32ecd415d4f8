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

// ---- streaming ------------------------------------------------------------------------

const isTableLine = (line: string) => line.startsWith("|");
const DELIMITER_ROW = /^\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$/;
const PARTIAL_FENCE = /^\s*`{1,2}\s*$/;

/**
 * What of a message still streaming is shown: a table shows once its header and
 * delimiter rows are there, the row being written is held back, and so is the
 * start of a code fence.
 */
export function streamingView(text: string): string {
  const lines = text.split("\n");
  const last = lines[lines.length - 1];
  if (PARTIAL_FENCE.test(last)) return lines.slice(0, -1).join("\n");
  const endsTable =
    isTableLine(last) || (last.trim() === "" && lines.length > 1 && isTableLine(lines[lines.length - 2]));
  if (!endsTable) return text;
  let start = lines.length - 1;
  while (start > 0 && isTableLine(lines[start - 1])) start--;
  const table = lines.slice(start, lines.length - 1);
  const whole = table.length >= 2 && DELIMITER_ROW.test(table[1]);
  return lines.slice(0, whole ? lines.length - 1 : start).join("\n");
}

// ---- tree transforms -----------------------------------------------------------------

/** The parts of mdast and hast nodes the transforms read. */
export interface TreeNode {
  type: string;
  value?: string;
  tagName?: string;
  url?: string;
  properties?: Record<string, unknown>;
  children?: TreeNode[];
}

const SKIPPED = new Set(["link", "linkReference", "code", "inlineCode", "html", "definition"]);

/** Text nodes with study links become links; line breaks inside text become breaks. */
export function textLinksAndBreaks(tree: TreeNode): void {
  const visit = (node: TreeNode) => {
    if (!node.children || SKIPPED.has(node.type)) return;
    const out: TreeNode[] = [];
    for (const child of node.children) {
      if (child.type !== "text" || typeof child.value !== "string") {
        visit(child);
        out.push(child);
        continue;
      }
      child.value.split("\n").forEach((line, i) => {
        if (i > 0) out.push({ type: "break" });
        for (const part of splitStudyLinks(line)) {
          if ("link" in part)
            out.push({
              type: "link",
              url: part.link,
              children: [{ type: "text", value: studyLinkText(part.link) }],
            });
          else if (part.text !== "") out.push({ type: "text", value: part.text });
        }
      });
    }
    node.children = out;
  };
  visit(tree);
}

const element = (tagName: string, children: TreeNode[]): TreeNode => ({
  type: "element",
  tagName,
  properties: {},
  children,
});

const elementsOf = (node: TreeNode) => (node.children ?? []).filter((c) => c.type === "element");

/** Tables hold only elements: one header row, then a body (added when missing). */
export function plainTables(tree: TreeNode): void {
  const visit = (node: TreeNode) => {
    for (const child of node.children ?? []) visit(child);
    if (node.type !== "element" || node.tagName !== "table") return;
    const head: TreeNode[] = [];
    const body: TreeNode[] = [];
    for (const part of elementsOf(node)) {
      const rows = part.tagName === "tr" ? [part] : elementsOf(part).filter((r) => r.tagName === "tr");
      for (const row of rows) {
        row.children = elementsOf(row);
        if (part.tagName === "thead" && head.length === 0) head.push(row);
        else body.push(row);
      }
    }
    node.children = [...(head.length ? [element("thead", head)] : []), element("tbody", body)];
  };
  visit(tree);
}
