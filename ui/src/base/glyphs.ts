// Glyphs: a character and the marks, joiners, selectors and modifiers that make
// one glyph with it. The web engines place each mark of a glyph by reading the
// marks before it, so they lay out one glyph in time quadratic in its marks: a
// letter and 20,000 accents held the page for seconds. Text in Unicode's
// stream-safe form holds at most 30 marks in a row, so no glyph a person writes
// holds more than GLYPH_MARKS code points after its first; the page draws a
// longer one cut in clusters (markdown/markdownLayout.ts), and a text box that
// holds one without placing its marks (zorvi-unplaced-marks).

/** The code points of a glyph after its first that the page draws as one glyph. */
export const GLYPH_MARKS = 30;

/** For each character of the basic plane, once asked: 1 when it joins the one before it, 2 when not. */
const JOINS = new Uint8Array(0x10000);
const MARK = /^\p{M}$/u;

/** Whether a code point is a mark, joiner, selector, emoji modifier or tag, which join the character before. */
function joiningPoint(point: number): boolean {
  if (point < 0x300) return false;
  if (point < 0x10000 && JOINS[point] !== 0) return JOINS[point] === 1;
  const joins =
    point === 0x200d ||
    (point >= 0xfe00 && point <= 0xfe0f) ||
    (point >= 0x1f3fb && point <= 0x1f3ff) ||
    (point >= 0xe0020 && point <= 0xe007f) ||
    MARK.test(String.fromCodePoint(point));
  if (point < 0x10000) JOINS[point] = joins ? 1 : 2;
  return joins;
}

const isControl = (code: number) => code < 0x20 || (code >= 0x7f && code < 0xa0);

export const isLowSurrogate = (code: number) => code >= 0xdc00 && code <= 0xdfff;

/**
 * Whether the code point at value[at], after the character before it (a code unit, -1 when
 * none), makes one glyph with it: a mark, joiner, selector or modifier, or anything after a
 * joiner; nothing joins a line break, a tab or another control character.
 */
export const joinsGlyph = (value: string, at: number, before: number) =>
  before === 0x200d ||
  (value.charCodeAt(at) >= 0x300 && !isControl(before) && joiningPoint(value.codePointAt(at)!));

/** Whether value[at] starts a regional indicator: two of them make a flag. */
export function isRegional(value: string, at: number): boolean {
  const low = value.charCodeAt(at + 1);
  return value.charCodeAt(at) === 0xd83c && low >= 0xdde6 && low <= 0xddff;
}

/** Whether text holds a glyph of more than GLYPH_MARKS code points after its first. */
export function holdsLongGlyph(text: string): boolean {
  let glyph = 0;
  for (let i = 1; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (isLowSurrogate(code)) continue;
    if (!joinsGlyph(text, i, text.charCodeAt(i - 1))) glyph = 0;
    else if (++glyph > GLYPH_MARKS) return true;
  }
  return false;
}
