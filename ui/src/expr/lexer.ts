import { ExprError, MESSAGES } from "./errors";

export type TokenKind = "number" | "name" | "op";

export interface Token {
  kind: TokenKind;
  /** The matched text; for an operator the operator itself. */
  text: string;
  /** Decimal reading of a number token; 0 for the others. */
  value: number;
  /** 1-based position of the first character, counted in code points like the backend. */
  position: number;
}

/** Texts beyond this size are refused before any work is done on them. */
export const MAX_EXPRESSION_LENGTH = 100_000;

// The backend (Python) skips what str.isspace() accepts; mirror that set exactly.
function isWhiteSpace(c: number): boolean {
  return (
    (c >= 0x09 && c <= 0x0d) ||
    (c >= 0x1c && c <= 0x20) ||
    c === 0x85 ||
    c === 0xa0 ||
    c === 0x1680 ||
    (c >= 0x2000 && c <= 0x200a) ||
    c === 0x2028 ||
    c === 0x2029 ||
    c === 0x202f ||
    c === 0x205f ||
    c === 0x3000
  );
}

function isDigit(c: number): boolean {
  return c >= 0x30 && c <= 0x39;
}

function isNameStart(c: number): boolean {
  return (c >= 0x41 && c <= 0x5a) || (c >= 0x61 && c <= 0x7a) || c === 0x5f;
}

function isNamePart(c: number): boolean {
  return isNameStart(c) || isDigit(c);
}

const SINGLE_OPERATORS = "+-*/(),";

/**
 * Splits a text into tokens. Positions count code points, as the backend does; they
 * equal code-unit offsets here because every character passed over is in the BMP
 * (an astral character can only be the one that stops tokenising).
 */
export function tokenize(text: string): Token[] {
  if (text.length > MAX_EXPRESSION_LENGTH) throw new ExprError("expr_syntax", MESSAGES.tooLong);
  const tokens: Token[] = [];
  const n = text.length;
  let i = 0;
  const at = (k: number) => (k < n ? text.charCodeAt(k) : -1);
  const skipDigits = (k: number) => {
    while (isDigit(at(k))) k++;
    return k;
  };
  while (i < n) {
    const c = text.charCodeAt(i);
    const position = i + 1;
    if (isWhiteSpace(c)) {
      i++;
    } else if (isDigit(c) || (c === 0x2e && isDigit(at(i + 1)))) {
      let end = skipDigits(i);
      if (at(end) === 0x2e) end = skipDigits(end + 1);
      const e = at(end);
      if (e === 0x65 || e === 0x45) {
        let k = end + 1;
        const sign = at(k);
        if (sign === 0x2b || sign === 0x2d) k++;
        if (isDigit(at(k))) end = skipDigits(k);
      }
      const matched = text.slice(i, end);
      tokens.push({ kind: "number", text: matched, value: Number(matched), position });
      i = end;
    } else if (isNameStart(c)) {
      let end = i + 1;
      while (isNamePart(at(end))) end++;
      if (at(end) === 0x2e && isNameStart(at(end + 1))) {
        end += 2;
        while (isNamePart(at(end))) end++;
      }
      tokens.push({ kind: "name", text: text.slice(i, end), value: 0, position });
      i = end;
    } else if (c === 0x2a && at(i + 1) === 0x2a) {
      tokens.push({ kind: "op", text: "**", value: 0, position });
      i += 2;
    } else if (SINGLE_OPERATORS.includes(text[i])) {
      tokens.push({ kind: "op", text: text[i], value: 0, position });
      i++;
    } else {
      const char = String.fromCodePoint(text.codePointAt(i) ?? c);
      throw new ExprError("expr_syntax", MESSAGES.unexpectedCharacter(char, position));
    }
  }
  return tokens;
}
