// Hostile Markdown, each text made at the size asked for (the benchmarks take 100 KB and
// 1 MB): runs that once made emphasis, links, code spans, lists and tables take seconds to
// minutes to parse, or their layout in the page's font take as long, and ordinary prose.
export const SIZES = [100_000, 1_000_000] as const;

const fill = (unit: string, size: number) => unit.repeat(Math.ceil(size / unit.length)).slice(0, size);

/** Lines, each indented two spaces deeper than the one before, until the text has size characters. */
function nestedByIndentation(size: number): string {
  const lines: string[] = [];
  for (let length = 0, depth = 0; length < size; depth++) {
    lines.push(" ".repeat(2 * depth) + "- a");
    length += 2 * depth + 4;
  }
  return lines.join("\n").slice(0, size);
}

// Would-be web addresses over one run without a blank, read before emphasis: a long address
// of marks, starts that share a domain, a path or a trail of punctuation, and mail addresses.
export const ADDRESS_INPUTS: Record<string, (size: number) => string> = {
  "https://a.b/ and marks": (size) => "https://a.b/" + fill("_*~", size - 12),
  "https://a.b/_*~": (size) => fill("https://a.b/_*~", size),
  "www.": (size) => fill("www.", size),
  "(www.a_b_": (size) => fill("(www.a_b_", size),
  "_www.a_": (size) => fill("_www.a_", size),
  "(www.a_/ then full stops": (size) => fill("(www.a_/", size / 2) + fill(".", size / 2),
  "www.a.b/ then )": (size) => "www.a.b/" + fill(")", size - 8),
  "a@b.": (size) => fill("a@b.", size),
};

/**
 * Letters of "zalgo", each with 30 to 100 combining marks above, through and below it, and a
 * blank after each word: past the marks one glyph holds in a text of ordinary length.
 */
function zalgo(size: number): string {
  const out: string[] = [];
  for (let i = 0, length = 0; length < size; i++) {
    const marks = 30 + ((i * 37) % 71);
    let letter = "zalgo"[i % 5];
    for (let k = 0; k < marks; k++) letter += String.fromCharCode(0x300 + ((i * 7 + k * 13) % 0x70));
    if (i % 5 === 4) letter += " ";
    out.push(letter);
    length += letter.length;
  }
  return out.join("").slice(0, size);
}

export const HOSTILE_INPUTS: Record<string, (size: number) => string> = {
  "*a": (size) => fill("*a", size),
  "[a](": (size) => fill("[a](", size),
  "_a_ ": (size) => fill("_a_ ", size),
  "lists nested by indentation": nestedByIndentation,
  "nested links": (size) => {
    const n = Math.floor(size / 5);
    return "[".repeat(n) + "a" + "](b)".repeat(n);
  },
  "nested emphasis": (size) => "*".repeat(size / 2) + "a" + "*".repeat(size / 2),
  "emphasis in emphasis": (size) => fill("*a **a ***a ****a ", size),
  "<": (size) => fill("<", size),
  backticks: (size) => "a" + fill("`", size - 1),
  "backtick runs": (size) => fill("`a``b```c````d", size),
  "line breaks": (size) => fill("a\n", size),
  table: (size) => "| a | b | c |\n| - | :-: | -: |\n" + fill("| 1 | *2* | `3` |\n", size),
  "5,000 nested quotes": (size) => ">".repeat(5000) + " a\n" + fill("> b\n", size - 5003),
  "10,000 nested list items on one line": (size) => "- ".repeat(10000) + "a\n" + fill("- b\n", size - 20002),
  // A header of 700 columns over one-line rows: every row once got a cell per header column.
  "table amplification": (size) => {
    const head = "|a".repeat(700) + "|\n" + "|-".repeat(700) + "|\n";
    return head + fill("b\n", size - head.length);
  },
  // The same header over rows written out in full: the most cells a text of its size holds
  // without padding, for the cost of drawing that many beside the table amplification's.
  "700-column table written out": (size) => {
    const head = "|a".repeat(700) + "|\n" + "|-".repeat(700) + "|\n";
    return head + fill("|b".repeat(700) + "|\n", size - head.length);
  },
  // Openers that stay below the closers' floor, so each closer once searched down past them all;
  // the openers fill the first 25,000 characters, so the part a note first shows holds closers too.
  "emphasis floor": (size) => {
    const openers = "*a ".repeat(25_000 / 3 + 1);
    return openers + fill("*b_ c* ", size - openers.length);
  },
  // Brackets between blanks: the page font's contextual alternates once made laying out such a
  // paragraph quadratic in its length, blanks or not.
  "brackets between blanks": (size) => fill("f(x) ", size),
  // One run without a blank, of capitals and hyphens, which the page font kerns by their
  // neighbours: that once made its layout quadratic in its length.
  "no blank": (size) => fill("AAAA-", size),
  // Runs without a blank of many inline elements (emphasis, strikethrough, mail addresses): the
  // engines once laid out such a line in time quadratic in its elements.
  "*a*": (size) => fill("*a*", size),
  "~~a": (size) => fill("~~a", size),
  "a@b.": (size) => fill("a@b.", size),
  // One header row of as many columns as the size holds, over its delimiter row and one full row.
  "wide table written out": (size) => {
    const columns = Math.floor((size - 6) / 12);
    return ["|" + " h |".repeat(columns), "|" + " - |".repeat(columns), "|" + " c |".repeat(columns)].join(
      "\n",
    );
  },
  // A header of 10,000 columns over one-cell rows: the padding cap pads the first, the rest is text.
  "10,000-column table over one-cell rows": (size) => {
    const head = "|h".repeat(10_000) + "|\n" + "|-".repeat(10_000) + "|\n";
    return head + fill("|c|\n", size - head.length);
  },
  // A task box is an icon drawn beside each item: two thousand lines make two thousand of them.
  "task list": (size) => fill("- [ ] a\n", size),
  // One block of code the whole text long: each "Show more" draws it again whole, as one box.
  "one block of code": (size) => "```\n" + fill("const a = 1; // a line of code\n", size - 4),
  "one line of code": (size) => "```\n" + fill("a = b; ", size - 4),
  // A link definition at the end of deep lists: every part reads the definitions of the whole
  // text, which takes a pass over its block structure.
  "lists, then a definition": (size) => nestedByIndentation(size - 30) + "\n\n[d]: https://example.com/d",
  // Each code block is a box with a copy button: a line of code between fences makes one.
  "code blocks": (size) => fill("```\na\n```\n", size),
  // One letter with every other character a combining mark on it: the engines once laid out
  // such a glyph in time quadratic in its marks, as nowhere inside it may a line break.
  "a and combining marks": (size) => "a" + fill("\u0301", size - 1),
  "letters of 1,000 marks": (size) => fill("a" + "\u0301\u0323".repeat(500), size),
  "zalgo, 30 to 100 marks a letter": zalgo,
  prose: (size) =>
    fill(
      "A paragraph with **bold**, *emphasis*, `code`, a [link](https://example.com) and kelda://fea/st1/mesh.\n\n" +
        "- an item\n- [x] a task\n\n> a quote\n\n```ts\nconst a = 1;\n```\n\n",
      size,
    ),
  // A block of code in a list item and one in a quote, each the whole text long, with blocks after
  // them: a long note once read them part by part, and their lines as paragraphs and headings.
  "code in a long list item": (size) => {
    const end = "  ```\n\nAfter the code, a *paragraph*.\n\n# A heading\n\n- a list\n";
    return "- item\n\n  ```\n" + lines((i) => `  line ${i} # not a heading\n`, size - 15 - end.length) + end;
  },
  "code in a quote": (size) => "> ```\n" + lines((i) => `> # line ${i}\n`, size - 17) + "> ```\n\nAfter\n",
  // A numbered list of thousands of items: their numbers hang before each part's box.
  "numbered list": (size) => lines((i) => `${i + 1}. item ${i + 1}\n`, size),
  // Lines that draw nothing before the one that does: "Show more" once added nothing at each press.
  "blank lines, then a line": (size) => "\n".repeat(size - 7) + "the end",
  // Prose with a table of 2,600 rows a megabyte in its middle, and code blocks all through: a text
  // once drew 2,000 boxes in all, so the table's rows past them as text and later code unboxed.
  "prose with a long table": (size) => {
    const rows = Math.round((2600 * size) / 1_000_000);
    const table =
      "| Part | Mass | Material | Qty | State |\n|---|--:|---|--:|---|\n" +
      Array.from(
        { length: rows },
        (_, i) => `| P2-${i} | ${(i * 3.5).toFixed(1)} | steel | ${i % 9} | ok |\n`,
      ).join("") +
      "\n";
    const prose = HOSTILE_INPUTS.prose((size - table.length) / 2);
    return prose + "\n\n" + table + prose;
  },
};

/** Lines of line(i) for i = 0, 1, … until they hold size characters. */
function lines(line: (i: number) => string, size: number): string {
  const out: string[] = [];
  for (let i = 0, length = 0; length < size; i++) {
    out.push(line(i));
    length += out[i].length;
  }
  return out.join("");
}
