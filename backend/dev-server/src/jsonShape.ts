// The shape of a JSON text, read before anything is built from it: how deep it
// nests and, for a batch, how many entries it holds. Node's JSON.parse builds a
// value nested 10,000 deep, but writing one back (an answer that echoes it)
// exhausts the stack, so such texts are refused before they are parsed.

/** Arrays and objects may nest this deep in a message or a document file (the shell's limit). */
export const MAX_JSON_DEPTH = 256;

export interface JsonShape {
  /** The deepest nesting seen, stopping at the first level beyond `limit`. */
  depth: number;
  /** Entries of a top-level array (a batch); 1 for anything else. */
  entries: number;
}

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const OPEN_ARRAY = 0x5b;
const CLOSE_ARRAY = 0x5d;
const OPEN_OBJECT = 0x7b;
const CLOSE_OBJECT = 0x7d;
const COMMA = 0x2c;

/**
 * Reads the text's nesting outside strings. It does not check that the text is
 * JSON: a malformed text is refused by the parser afterwards.
 */
export function jsonShape(text: string, limit = MAX_JSON_DEPTH): JsonShape {
  const start = firstVisible(text, 0);
  const batch = start >= 0 && text.charCodeAt(start) === OPEN_ARRAY;
  let depth = 0;
  let deepest = 0;
  let commas = 0;
  for (let i = Math.max(start, 0); i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) i = closingQuote(text, i);
    else if (c === OPEN_ARRAY || c === OPEN_OBJECT) {
      if (++depth > deepest) deepest = depth;
      if (depth > limit) break;
    } else if (c === CLOSE_ARRAY || c === CLOSE_OBJECT) depth--;
    else if (c === COMMA && depth === 1) commas++;
  }
  if (!batch) return { depth: deepest, entries: 1 };
  const empty = text.charCodeAt(firstVisible(text, start + 1)) === CLOSE_ARRAY;
  return { depth: deepest, entries: empty ? 0 : commas + 1 };
}

/** The index of the quote that ends the string opened at `open` (the text's length when none does). */
function closingQuote(text: string, open: number): number {
  for (let at = open; ;) {
    at = text.indexOf('"', at + 1);
    if (at < 0) return text.length;
    // A quote after an odd number of backslashes is part of the string.
    let slashes = 0;
    while (text.charCodeAt(at - 1 - slashes) === BACKSLASH) slashes++;
    if (slashes % 2 === 0) return at;
  }
}

/** The index of the first character from `from` on that is not white space; -1 when there is none. */
function firstVisible(text: string, from: number): number {
  const visible = /\S/g;
  visible.lastIndex = from;
  return visible.exec(text)?.index ?? -1;
}
