// What the Markdown tests read off drawn notes.

/** The text of drawn elements with a NUL for each break opportunity. */
export const withBreaks = (node: Node): string =>
  [...node.childNodes]
    .map((child) =>
      child.nodeType === Node.TEXT_NODE
        ? child.nodeValue
        : child.nodeName === "WBR"
          ? "\0"
          : withBreaks(child),
    )
    .join("");
