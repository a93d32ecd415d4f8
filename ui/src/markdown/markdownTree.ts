// The tree the page's Markdown parser builds and its renderer draws, and the
// bounds that keep both safe on hostile text: the parser never nests deeper
// than these, so drawing the tree recurses only a few dozen levels, whatever
// the text.

/** A node of the parsed text: blocks and inlines, named as in mdast. */
export interface MdNode {
  type:
    | "root"
    | "paragraph"
    | "heading"
    | "blockquote"
    | "list"
    | "listItem"
    | "code"
    | "thematicBreak"
    | "table"
    | "tableRow"
    | "tableCell"
    | "text"
    | "emphasis"
    | "strong"
    | "delete"
    | "inlineCode"
    | "break"
    | "link"
    | "image";
  children?: MdNode[];
  /** Text of text, inline code and code blocks. */
  value?: string;
  /**
   * Of a text: characters written with a backslash. They read as text, but no mail address
   * found in the text around them runs through them.
   */
  escaped?: boolean;
  /** Target of a link or image (already checked: empty when the target may not stay). */
  url?: string;
  /** Heading level. */
  depth?: number;
  ordered?: boolean;
  start?: number;
  /** A list with blank lines between or inside its items. */
  spread?: boolean;
  /** A task item's box; null for a plain item. */
  checked?: boolean | null;
  /** A code block's language. */
  lang?: string;
  /** The alignment of each table column. */
  align?: ("left" | "right" | "center" | null)[];
  /**
   * Of a block: its first and last line in the text parsed, counted from 0 (a long text is shown a
   * part at a time, and a part is sized and told by the lines of its blocks).
   */
  line?: number;
  endLine?: number;
}

/** Block quotes and list items open inside each other at most this deep; deeper markers are text. */
export const MAX_CONTAINER_DEPTH = 16;
/** Emphasis, links and images nest at most this deep; what lies deeper shows as its plain text. */
export const MAX_INLINE_DEPTH = 16;

/** The plain text of a node, without recursion. */
export function plainText(node: MdNode): string {
  const out: string[] = [];
  const stack: MdNode[] = [node];
  while (stack.length > 0) {
    const at = stack.pop()!;
    if (at.type === "break") out.push("\n");
    else if (at.value !== undefined) out.push(at.value);
    if (at.children) for (let i = at.children.length - 1; i >= 0; i--) stack.push(at.children[i]);
  }
  return out.join("");
}
