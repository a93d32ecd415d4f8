// Link syntax that block and inline parsing share: reference labels,
// destinations and titles, and the backslash escapes and entities they hold.
import htmlEntities from "./htmlEntities.json";

/** Link reference definitions by normalised label. */
export type Definitions = Map<string, string>;

/** A label as references compare it: trimmed, inner blanks as one, case folded. */
export function normalizeLabel(label: string): string {
  return label.trim().replace(/\s+/g, " ").toLowerCase().toUpperCase();
}

export const ASCII_PUNCTUATION = /^[!-/:-@[-`{-~]$/;
export const MAX_LABEL = 999;
const MAX_PARENS = 32;
/** Every named character reference HTML knows, by its name without "&" and ";". */
const NAMED_ENTITIES: Record<string, string> = htmlEntities;

export const ENTITY = /&(?:#[xX]([0-9a-fA-F]{1,6})|#([0-9]{1,7})|([A-Za-z][A-Za-z0-9]{1,31}));/y;

export function decodeEntity(
  hex: string | undefined,
  dec: string | undefined,
  name: string | undefined,
): string | null {
  if (name !== undefined) return Object.hasOwn(NAMED_ENTITIES, name) ? NAMED_ENTITIES[name] : null;
  const code = hex !== undefined ? parseInt(hex, 16) : parseInt(dec ?? "", 10);
  if (code === 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return "\ufffd";
  return String.fromCodePoint(code);
}

/** Backslash escapes and entities of a link destination or title. */
export function unescapeText(text: string): string {
  if (text.indexOf("\\") < 0 && text.indexOf("&") < 0) return text;
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === "\\" && i + 1 < text.length && ASCII_PUNCTUATION.test(text[i + 1])) {
      out += text[++i];
      continue;
    }
    if (c === "&") {
      ENTITY.lastIndex = i;
      const m = ENTITY.exec(text);
      const decoded = m ? decodeEntity(m[1], m[2], m[3]) : null;
      if (m && decoded !== null) {
        out += decoded;
        i += m[0].length - 1;
        continue;
      }
    }
    out += c;
  }
  return out;
}

const isBlank = (c: string) => c === " " || c === "\t" || c === "\n";

/**
 * A link destination at i: in angle brackets, or a run without blanks whose
 * parentheses balance. Null when there is none; end is where it stops.
 */
export function scanDestination(src: string, i: number): { url: string; end: number } | null {
  if (src[i] === "<") {
    let j = i + 1;
    while (j < src.length && src[j] !== ">" && src[j] !== "\n" && src[j] !== "<")
      j += src[j] === "\\" ? 2 : 1;
    if (src[j] !== ">") return null;
    return { url: unescapeText(src.slice(i + 1, j)), end: j + 1 };
  }
  let depth = 0;
  let j = i;
  while (j < src.length) {
    const c = src[j];
    if (c === "\\" && j + 1 < src.length && ASCII_PUNCTUATION.test(src[j + 1])) j += 2;
    else if (c === "(") {
      if (++depth > MAX_PARENS) return null;
      j++;
    } else if (c === ")") {
      if (depth === 0) break;
      depth--;
      j++;
    } else if (c <= " ") break;
    else j++;
  }
  if (depth !== 0 || j === i) return null;
  return { url: unescapeText(src.slice(i, j)), end: j };
}

/** A link title at i in quotes or parentheses; end is after its closing mark. */
export function scanTitle(src: string, i: number): number {
  const open = src[i];
  const close = open === "(" ? ")" : open;
  if (open !== '"' && open !== "'" && open !== "(") return -1;
  for (let j = i + 1; j < src.length; j++) {
    const c = src[j];
    if (c === "\\") j++;
    else if (c === close) return j + 1;
    else if (open === "(" && c === "(") return -1;
  }
  return -1;
}

/** A link label at i ("[" … "]", at most 999 characters, no unescaped bracket); the index after it, or -1. */
export function scanLabel(src: string, i: number): number {
  if (src[i] !== "[") return -1;
  const limit = Math.min(src.length, i + 1 + MAX_LABEL + 1);
  for (let j = i + 1; j < limit; j++) {
    const c = src[j];
    if (c === "\\") j++;
    else if (c === "[") return -1;
    else if (c === "]") return j + 1;
  }
  return -1;
}

export const skipBlanks = (src: string, i: number) => {
  while (i < src.length && isBlank(src[i])) i++;
  return i;
};
