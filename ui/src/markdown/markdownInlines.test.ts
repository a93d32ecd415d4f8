import { describe, expect, it } from "vitest";
import { parseInlines } from "./markdownInlines";
import type { Definitions } from "./markdownLinkSyntax";
import { referenceInlines } from "./markdownInlinesReference";

// Every mark the inline parser reads, a letter, a blank and a line break.
const ALPHABET = ["*", "_", "~", "a", " ", "[", "]", "(", ")", "!", "`", "\n", "<", "\\", "&"];

/** Every text of exactly length characters over the alphabet. */
function* allTexts(length: number): Generator<string> {
  const at = new Array<number>(length).fill(0);
  for (;;) {
    yield at.map((i) => ALPHABET[i]).join("");
    let k = length - 1;
    while (k >= 0 && at[k] === ALPHABET.length - 1) at[k--] = 0;
    if (k < 0) return;
    at[k]++;
  }
}

/** Texts of pieces that make links, emphasis, code and breaks, chosen by a fixed seed. */
function* mixedTexts(count: number, seed: number): Generator<string> {
  const PIECES = [
    "*",
    "**",
    "***",
    "_",
    "__",
    "~",
    "~~",
    "a",
    "b ",
    " ",
    "[",
    "![",
    "]",
    "](",
    "](https://x.org)",
    "](a)",
    "][r]",
    "[r]",
    ")",
    "(",
    "`",
    "``",
    "\n",
    "  \n",
    "\\*",
    "\\",
    "<https://x.org>",
    "<b>",
    "<",
    "&amp;",
    "&",
    "www.x.org",
    "kelda://fea/s/t",
    "a@b.org",
    "-",
    ".",
  ];
  let state = seed;
  const next = () => (state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32;
  for (let i = 0; i < count; i++) {
    const length = 2 + Math.floor(next() * 24);
    let text = "";
    for (let k = 0; k < length; k++) text += PIECES[Math.floor(next() * PIECES.length)];
    yield text;
  }
}

/** Texts of runs of emphasis marks around words and brackets, where openers wait long and matches cross. */
function* emphasisTexts(count: number, seed: number): Generator<string> {
  const PIECES = [
    "*",
    "**",
    "***",
    "****",
    "_",
    "__",
    "___",
    "~",
    "~~",
    "a",
    "b",
    " ",
    "a ",
    " b",
    "[",
    "](x)",
    "]",
    "\\*",
  ];
  let state = seed;
  const next = () => (state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32;
  for (let i = 0; i < count; i++) {
    const length = 20 + Math.floor(next() * 180);
    let text = "";
    for (let k = 0; k < length; k++) text += PIECES[Math.floor(next() * PIECES.length)];
    yield text;
  }
}

/**
 * Texts of pieces that make and unmake web addresses: schemes, domains with and without
 * underscores, the punctuation an address gives back, brackets, entities, study links and the
 * marks around them, chosen by a fixed seed.
 */
function* addressTexts(count: number, seed: number): Generator<string> {
  const PIECES = [
    "https://",
    "http://",
    "www.",
    "WWW.",
    "hTTp://",
    "h",
    "w",
    "a",
    "b.c",
    "é",
    ".",
    "_",
    "-",
    "*",
    "**",
    "~",
    "~~",
    "(",
    ")",
    "[",
    "]",
    "](x)",
    "&copy;",
    "&amp;",
    "&a1",
    "&",
    ";",
    "?",
    "!",
    ",",
    ":",
    "'",
    '"',
    "/",
    " ",
    "\n",
    "\u00a0",
    "<",
    "`",
    "\\_",
    "\\",
    "kelda://fea/s/",
  ];
  let state = seed;
  const next = () => (state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32;
  for (let i = 0; i < count; i++) {
    const length = 2 + Math.floor(next() * 20);
    let text = "";
    for (let k = 0; k < length; k++) text += PIECES[Math.floor(next() * PIECES.length)];
    yield text;
  }
}

/** Shapes that once made the parser's searches long, at small sizes: many openers and closers of every kind. */
function* hostileTexts(): Generator<string> {
  for (let m = 0; m <= 40; m += 5)
    for (let k = 0; k <= 40; k += 5) {
      yield "*a ".repeat(m) + "*b_ c* ".repeat(k);
      yield "_a ".repeat(m) + "_b* c_ ".repeat(k);
      yield "**a ".repeat(m) + "*b ***c* ".repeat(k);
      yield "[x [y](http://a.b)] ".repeat(m) + "[z](http://e.f) ".repeat(k);
      yield "[".repeat(m) + "a](b) *c".repeat(k) + "*".repeat(m);
      // Would-be web addresses that share a domain, a path or a trail of punctuation.
      yield "(www.a_b_".repeat(m) + "_www.a_".repeat(k);
      yield "(https://a.b/".repeat(m) + ")".repeat(k) + ".".repeat(m);
      yield "*https://a.b/_*~".repeat(m) + "~www.a.b_".repeat(k);
      yield "[".repeat(m) + "www.a.b/](x) ".repeat(k) + "]";
    }
}

function firstDifference(texts: Iterable<string>, definitions: Definitions): string | null {
  for (const text of texts) {
    const got = JSON.stringify(parseInlines(text, definitions));
    const want = JSON.stringify(referenceInlines(text, definitions));
    if (got !== want) return `${JSON.stringify(text)}: ${got} instead of ${want}`;
  }
  return null;
}

describe("the inline parser against the reference that follows CommonMark's algorithm step by step", () => {
  const definitions: Definitions = new Map([["R", "https://r.org"]]);

  it.each([1, 2, 3, 4])("builds the same nodes for every text of %i characters", (length) => {
    expect(firstDifference(allTexts(length), new Map())).toBeNull();
    expect(firstDifference(allTexts(length), definitions)).toBeNull();
  });

  it("builds the same nodes for longer mixed texts, with and without a definition", () => {
    expect(firstDifference(mixedTexts(20_000, 1), new Map())).toBeNull();
    expect(firstDifference(mixedTexts(20_000, 2), definitions)).toBeNull();
  });

  it("builds the same nodes for texts of web addresses and the marks around them", () => {
    expect(firstDifference(addressTexts(20_000, 4), new Map())).toBeNull();
    expect(firstDifference(addressTexts(5_000, 5), definitions)).toBeNull();
  });

  it("builds the same nodes for long runs of emphasis marks and for hostile shapes", () => {
    expect(firstDifference(emphasisTexts(3_000, 3), new Map())).toBeNull();
    expect(firstDifference(hostileTexts(), new Map())).toBeNull();
  });
});
