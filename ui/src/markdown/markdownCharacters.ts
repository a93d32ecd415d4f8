// How the inline parser classes a character: a blank, punctuation, or anything
// else. Delimiter runs read it to know whether they open or close emphasis, and
// web addresses to know where a domain and an address end.

const WHITESPACE = /\s/;
const PUNCTUATION = /[\p{P}\p{S}]/u;

export const BLANK_CLASS = 0;
export const PUNCTUATION_CLASS = 1;
export const OTHER_CLASS = 2;

/** Whether a character is a blank, punctuation or anything else (letters and digits of any script). */
export function charClass(c: string): number {
  const code = c.charCodeAt(0);
  if (code < 128) {
    if (code <= 32) return BLANK_CLASS;
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90) || (code >= 97 && code <= 122))
      return OTHER_CLASS;
    return code === 127 ? OTHER_CLASS : PUNCTUATION_CLASS;
  }
  if (WHITESPACE.test(c)) return BLANK_CLASS;
  return PUNCTUATION.test(c) ? PUNCTUATION_CLASS : OTHER_CLASS;
}
