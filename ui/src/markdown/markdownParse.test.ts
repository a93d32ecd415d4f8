import { describe, expect, it } from "vitest";
import { MAX_PADDING_CELLS, parseBlocks, parseMarkdown } from "./markdownBlocks";
import { streamingView } from "./markdownRules";
import { IncrementalMarkdown } from "./markdownStream";
import { MAX_CONTAINER_DEPTH, MAX_INLINE_DEPTH, plainText, type MdNode } from "./markdownTree";

/** The tree as compact markup, to compare with what CommonMark and GitHub give. */
function markup(node: MdNode): string {
  const inner = (node.children ?? []).map(markup).join("");
  switch (node.type) {
    case "root":
      return inner;
    case "text":
      return node.value!;
    case "paragraph":
      return `<p>${inner}</p>`;
    case "heading":
      return `<h${node.depth}>${inner}</h${node.depth}>`;
    case "emphasis":
      return `<em>${inner}</em>`;
    case "strong":
      return `<strong>${inner}</strong>`;
    case "delete":
      return `<del>${inner}</del>`;
    case "inlineCode":
      return `<code>${node.value}</code>`;
    case "break":
      return "<br>";
    case "link":
      return `<a href="${node.url}">${inner}</a>`;
    case "image":
      return `<img alt="${plainText(node)}">`;
    case "blockquote":
      return `<blockquote>${inner}</blockquote>`;
    case "list": {
      const tag = node.ordered ? "ol" : "ul";
      const start = node.ordered && node.start !== 1 ? ` start="${node.start}"` : "";
      return `<${tag}${start}${node.spread ? " loose" : ""}>${inner}</${tag}>`;
    }
    case "listItem":
      return `<li${node.checked === true ? " [x]" : node.checked === false ? " [ ]" : ""}>${inner}</li>`;
    case "code":
      return `<pre${node.lang ? ` ${node.lang}` : ""}>${node.value}</pre>`;
    case "thematicBreak":
      return "<hr>";
    case "table":
      return `<table ${node.align!.map((a) => a ?? "-").join(",")}>${inner}</table>`;
    case "tableRow":
      return `<tr>${inner}</tr>`;
    case "tableCell":
      return `<td>${inner}</td>`;
  }
}

const md = (text: string) => markup(parseMarkdown(text));

describe("Markdown parsing", () => {
  it.each([
    [
      "*a* **b** ***c*** _d_ __e__ ~f~ ~~g~~",
      "<p><em>a</em> <strong>b</strong> <em><strong>c</strong></em> <em>d</em> <strong>e</strong> <del>f</del> <del>g</del></p>",
    ],
    ["a*b*c foo_bar_baz", "<p>a<em>b</em>c foo_bar_baz</p>"],
    ["*foo**bar**baz*", "<p><em>foo<strong>bar</strong>baz</em></p>"],
    ["**a*", "<p>*<em>a</em></p>"],
    [
      '[x](https://e.com "t") [z](javascript:alert(1)) [f](file:///etc) [d](data:text/html,x)',
      '<p><a href="https://e.com">x</a> <a href="">z</a> <a href="">f</a> <a href="">d</a></p>',
    ],
    ["![alt *x*](https://i.png)", '<p><img alt="alt x"></p>'],
    [
      "[a][r] [r]\n\n[r]: https://r.org",
      '<p><a href="https://r.org">a</a> <a href="https://r.org">r</a></p>',
    ],
    ["`a` ``b`c`` ` x ` `open", "<p><code>a</code> <code>b`c</code> <code>x</code> `open</p>"],
    [
      "<https://a.b/c> <me@x.org> <b>bold</b> <script>alert(1)</script>",
      '<p><a href="https://a.b/c">https://a.b/c</a> <a href="mailto:me@x.org">me@x.org</a> <b>bold</b> <script>alert(1)</script></p>',
    ],
    ["a  \nb\\\nc\nd", "<p>a<br>b<br>c<br>d</p>"],
    ["> q\n> > deep\nlazy", "<blockquote><p>q</p><blockquote><p>deep<br>lazy</p></blockquote></blockquote>"],
    ["- a\n- b\n\n- c", "<ul loose><li><p>a</p></li><li><p>b</p></li><li><p>c</p></li></ul>"],
    [
      "1. x\n2. y\n\n   para\n3) z",
      '<ol loose><li><p>x</p></li><li><p>y</p><p>para</p></li></ol><ol start="3"><li><p>z</p></li></ol>',
    ],
    ["- a\n  - b\n    - c", "<ul><li><p>a</p><ul><li><p>b</p><ul><li><p>c</p></li></ul></li></ul></li></ul>"],
    ["- [x] done\n- [ ] todo", "<ul><li [x]><p>done</p></li><li [ ]><p>todo</p></li></ul>"],
    ["# H1\nSet\n===\n## closed ##", "<h1>H1</h1><h1>Set</h1><h2>closed</h2>"],
    [
      "```ts\ncode\n  more\n```\n    indented\n---\n***",
      "<pre ts>code\n  more</pre><pre>indented</pre><hr><hr>",
    ],
    [
      "| a | b |\n|:--|--:|\n| 1 | 2 \\| 3 |\n| x |",
      "<table left,right><tr><td>a</td><td>b</td></tr><tr><td>1</td><td>2 | 3</td></tr><tr><td>x</td><td></td></tr></table>",
    ],
    ["text\n| a |\n| - |", "<p>text</p><table -><tr><td>a</td></tr></table>"],
    [
      "www.example.com/x. and https://x.org/a_(b)) mail a.b@c.de!",
      '<p><a href="http://www.example.com/x">www.example.com/x</a>. and <a href="https://x.org/a_(b)">https://x.org/a_(b)</a>) mail <a href="mailto:a.b@c.de">a.b@c.de</a>!</p>',
    ],
    ["see kelda://fea/st1/mesh.size.", '<p>see <a href="kelda://fea/st1/mesh.size">mesh.size</a>.</p>'],
    // A study link is the page's own and holds what web addresses it runs over.
    [
      "kelda://fea/st1/_www.x.org and kelda://fea/st1/(https://x.org",
      '<p><a href="kelda://fea/st1/_www.x.org">_www.x.org</a> and <a href="kelda://fea/st1/(https://x.org">(https://x.org</a></p>',
    ],
    // A bracket that no "]" follows never becomes a link, so its text may hold addresses.
    [
      "See [2] www.y.org and [1 and https://x.org/a_b_",
      '<p>See [2] <a href="http://www.y.org">www.y.org</a> and [1 and <a href="https://x.org/a_b">https://x.org/a_b</a>_</p>',
    ],
    [
      "http://localhost:8080/x_y_",
      '<p><a href="http://localhost:8080/x_y">http://localhost:8080/x_y</a>_</p>',
    ],
    [
      "kelda://fea/st1/max\\_it, a\\@b.org and x\\+y@z.org",
      '<p><a href="kelda://fea/st1/max_it">max_it</a>, a@b.org and x+<a href="mailto:y@z.org">y@z.org</a></p>',
    ],
    ["&amp; &copy; &#65; &#x42; &bogus;", "<p>&amp; © A B &amp;bogus;</p>".replace(/&amp;/g, "&")],
    ["[[a](b)](c)", '<p>[<a href="">a</a>](c)</p>'],
  ])("%j reads as %s", (text, expected) => {
    expect(md(text)).toBe(expected);
  });
});

/** The deepest nesting of a tree, counted without recursion. */
function depthOf(root: MdNode): number {
  let deepest = 0;
  const stack: [MdNode, number][] = [[root, 0]];
  while (stack.length > 0) {
    const [node, depth] = stack.pop()!;
    deepest = Math.max(deepest, depth);
    for (const child of node.children ?? []) stack.push([child, depth + 1]);
  }
  return deepest;
}

const repeat = (unit: string, n: number) => unit.repeat(n);

// Hostile texts, small: what they read as. Their time at 1 MB is the benchmark's.
describe("hostile Markdown", () => {
  const n = 300;
  it.each([
    ["*a repeated", repeat("*a", 2 * n) + "*", "<p>" + repeat("<em>a</em>a", n) + "*</p>"],
    ["_a_ repeated", repeat("_a_ ", n), "<p>" + repeat("<em>a</em> ", n).trim() + "</p>"],
    ["[a]( repeated", repeat("[a](", n), "<p>" + repeat("[a](", n) + "</p>"],
    ["< repeated", repeat("<", n), "<p>" + repeat("<", n) + "</p>"],
    ["backticks after text", "a" + repeat("`", n), "<p>a" + repeat("`", n) + "</p>"],
    ["a line of backticks", repeat("`", n), "<pre></pre>"],
    ["backtick runs of every length", "`a``b` ```c``` ``", "<p><code>a``b</code> <code>c</code> ``</p>"],
    [
      "nested links",
      repeat("[", n) + "a" + repeat("](mailto:b)", n),
      "<p>" + repeat("[", n - 1) + '<a href="mailto:b">a</a>' + repeat("](mailto:b)", n - 1) + "</p>",
    ],
    ["nested emphasis", repeat("*", 2 * n) + "a" + repeat("*", 2 * n), null],
    ["nested images", repeat("![", n) + "a" + repeat("](https://b)", n), '<p><img alt="a"></p>'],
    ["line breaks", repeat("a\n", n), "<p>" + repeat("a<br>", n - 1) + "a</p>"],
  ])("%s reads right", (_name, text, expected) => {
    const tree = parseMarkdown(text);
    if (expected !== null) expect(markup(tree)).toBe(expected);
    else expect(plainText(tree)).toBe("a");
    expect(depthOf(tree)).toBeLessThanOrEqual(MAX_INLINE_DEPTH + 3);
  });

  it.each([
    [
      "5,000 nested quotes",
      repeat(">", 5000) + " deep",
      "blockquote",
      repeat(">", 5000 - MAX_CONTAINER_DEPTH) + " deep",
    ],
    ["10,000 nested items on one line", repeat("- ", 10000) + "deep", "listItem", "deep"],
    [
      "1,000 lists nested by indentation",
      Array.from({ length: 1000 }, (_, d) => " ".repeat(2 * d) + "- a" + d).join("\n"),
      "listItem",
      "a999",
    ],
  ])("%s open only so deep, and the deeper text stays", (_name, text, container, kept) => {
    const tree = parseMarkdown(text);
    let count = 0;
    const stack = [tree];
    while (stack.length > 0) {
      const node = stack.pop()!;
      if (node.type === container) count++;
      stack.push(...(node.children ?? []));
    }
    expect(depthOf(tree)).toBeLessThanOrEqual(2 * MAX_CONTAINER_DEPTH + MAX_INLINE_DEPTH + 3);
    expect(plainText(tree).includes(kept)).toBe(true);
    if (container === "blockquote") expect(count).toBe(MAX_CONTAINER_DEPTH);
  });

  it("reads a line of nested items as items only so deep, then as the deepest item's text", () => {
    const text = repeat("- ", 40) + "a\n- b\n- c";
    expect(md(text)).toBe(
      repeat("<ul><li>", MAX_CONTAINER_DEPTH) +
        "<p>" +
        repeat("- ", 40 - MAX_CONTAINER_DEPTH) +
        "a</p>" +
        repeat("</li></ul>", MAX_CONTAINER_DEPTH - 1) +
        "</li><li><p>b</p></li><li><p>c</p></li></ul>",
    );
  });

  it("keeps every table row", () => {
    const table = parseMarkdown("| a | b |\n| - | - |\n" + repeat("| 1 | 2 |\n", n));
    expect(table.children![0].children).toHaveLength(n + 1);
  });

  it("pads short table rows only so far in a text, and reads the rows past that as text", () => {
    // Tables of random widths and rows of random lengths, against a plain count of the padding.
    let state = 5;
    const next = (below: number) =>
      Math.floor(((state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32) * below);
    let capped = 0;
    for (let round = 0; round < 6; round++) {
      const tables = Array.from({ length: 1 + next(3) }, () => ({
        width: 1 + next(3000),
        rows: Array.from({ length: 1 + next(400) }, () => 1 + next(8)),
      }));
      const text = tables
        .map(({ width, rows }) =>
          [
            "|a".repeat(width) + "|",
            "|-".repeat(width) + "|",
            ...rows.map((cells) => "|b".repeat(cells)),
          ].join("\n"),
        )
        .join("\n\n");
      const want: string[] = [];
      let padding = 0;
      for (const { width, rows } of tables) {
        let kept = 0;
        while (kept < rows.length && padding + Math.max(0, width - rows[kept]) <= MAX_PADDING_CELLS)
          padding += Math.max(0, width - rows[kept++]);
        want.push(`table ${1 + kept}x${width}`);
        if (kept < rows.length) {
          want.push(`paragraph ${rows.length - kept} lines`);
          capped++;
        }
      }
      const got = parseMarkdown(text).children!.map((block) => {
        if (block.type !== "table")
          return `paragraph ${block.children!.filter((c) => c.type === "break").length + 1} lines`;
        const width = block.align!.length;
        expect(block.children!.every((row) => row.children!.length === width)).toBe(true);
        return `table ${block.children!.length}x${width}`;
      });
      expect(got).toEqual(want);
    }
    // The seed gives tables on both sides of the cap.
    expect(capped).toBeGreaterThan(0);
  });

  it("reads the table that pads each row with hundreds of cells as a table only so far", () => {
    const text = "|a".repeat(700) + "|\n" + "|-".repeat(700) + "|\n" + "b\n".repeat(700);
    const [table, rest] = parseMarkdown(text).children!;
    const rows = Math.floor(MAX_PADDING_CELLS / 699);
    expect(table.children).toHaveLength(1 + rows);
    expect(table.children!.every((row) => row.children!.length === 700)).toBe(true);
    expect(plainText(rest)).toBe(repeat("b\n", 700 - rows).trim());
  });
});

describe("streamed Markdown", () => {
  const message = Array.from({ length: 200 }, (_, i) =>
    i % 4 === 3
      ? "| a | b |\n| - | - |\n| " + i + " | x |"
      : `Paragraph ${i} with *emphasis* and [a link](https://x.org/${i}).`,
  ).join("\n\n");

  it("reads like the whole text, parsing each finished block once", () => {
    const stream = new IncrementalMarkdown();
    let blocks: MdNode[] = [];
    let kept = 0;
    for (let end = 1; end <= message.length; end += 7) {
      const before = blocks;
      blocks = stream.parse(message.slice(0, end));
      if (before.length > 1 && blocks[0] === before[0]) kept++;
    }
    blocks = stream.parse(message);
    expect(markup({ type: "root", children: blocks })).toBe(markup(parseMarkdown(message)));
    expect(kept).toBeGreaterThan(0);
    // Parsing the whole text at each piece would read it about length / 7 / 2 times over.
    expect(stream.parsedChars).toBeLessThan(message.length * 20);
  });

  it("knows where each block starts, a table made of a paragraph's last line too", () => {
    const text = "- a\n- b\n\ntext\nmore\n| x |\n| - |\n| 1 |\n\n> q";
    expect(parseBlocks(text).offsets).toEqual([0, 9, 19, 38]);
    expect(markup({ type: "root", children: parseBlocks(text).blocks })).toBe(
      "<ul><li><p>a</p></li><li><p>b</p></li></ul><p>text<br>more</p><table -><tr><td>x</td></tr><tr><td>1</td></tr></table><blockquote><p>q</p></blockquote>",
    );
  });

  /**
   * Streams every prefix of text as a message is shown (held back, then parsed piece by piece)
   * and checks what each shows against the whole text: the same as parsing what is shown, no
   * block start the whole text does not have, and the blocks before the last as the whole
   * text's. Ends with the whole text, which must read as parsed at once.
   */
  function streamEveryPrefix(text: string, againstWhole: boolean): string | null {
    const whole = parseBlocks(text);
    const starts = new Set(whole.offsets);
    const stream = new IncrementalMarkdown();
    for (let end = 1; end <= text.length; end++) {
      const shown = streamingView(text.slice(0, end));
      const blocks = stream.parse(shown);
      const alone = parseBlocks(shown);
      const at = `${JSON.stringify(text.slice(0, end))} shows ${JSON.stringify(shown)}`;
      if (markup({ type: "root", children: blocks }) !== markup({ type: "root", children: alone.blocks }))
        return `${at}: not as parsed at once`;
      if (!againstWhole) continue;
      if (alone.offsets.some((o) => !starts.has(o))) return `${at}: a block start the whole text lacks`;
      for (let i = 0; i + 1 < blocks.length; i++)
        if (markup(blocks[i]) !== markup(whole.blocks[i])) return `${at}: block ${i} differs`;
    }
    const last = markup({ type: "root", children: stream.parse(text) });
    return last === markup({ type: "root", children: whole.blocks })
      ? null
      : `${JSON.stringify(text)} ends as ${last}`;
  }

  it.each(["1. a\n\n2. b", "Summary:\n***Important:*** read", "See\n#12 for this", "Foo\n===x", "a|b\n-|-x"])(
    "shows %j streamed without a block the whole text does not have",
    (text) => {
      expect(streamEveryPrefix(text, true)).toBeNull();
    },
  );

  /** Texts of lines that start, continue, end and turn blocks, chosen by a fixed seed. */
  function* streamedTexts(count: number, seed: number, lines: string[]): Generator<string> {
    let state = seed;
    const next = () => (state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32;
    for (let i = 0; i < count; i++) {
      const parts = Array.from(
        { length: 1 + Math.floor(next() * 9) },
        () => lines[Math.floor(next() * lines.length)],
      );
      yield parts.join("\n") + (next() < 0.3 ? "\n" : "");
    }
  }
  const LINES = [
    ..."1. a|2. b|2|10) c|- x|* y|+ z|- [ ] t|***|***Important:*** read|#|#12 for this|# H|## H ##".split(
      "|",
    ),
    ..."Foo|===|---|- - -|> q|>|> > r|```|```ts|~~~|    code|  indented|  - nested|   1. deep".split("|"),
    "| a | b |",
    "| - | - |",
    "| 1 |",
    "a | b",
    "--- | ---",
    "",
    "",
    "text *em* www.x.org",
  ];

  it("shows, at every piece of random texts, only blocks the whole text has, and ends as it", () => {
    for (const text of streamedTexts(400, 7, LINES)) expect(streamEveryPrefix(text, true)).toBeNull();
  });

  it("streams random texts with link definitions as parsing them at once", () => {
    const lines = [...LINES, "[r]: https://r.org", "[r]:", "see [r] and [s]", "[s]: https://s.org 'title'"];
    for (const text of streamedTexts(300, 11, lines)) expect(streamEveryPrefix(text, false)).toBeNull();
  });

  it("lets a later definition give a finished block its link", () => {
    const stream = new IncrementalMarkdown();
    stream.parse("See [r].\n\nNext");
    const blocks = stream.parse("See [r].\n\nNext\n\n[r]: https://r.org\n");
    expect(markup({ type: "root", children: blocks })).toBe(
      '<p>See <a href="https://r.org">r</a>.</p><p>Next</p>',
    );
  });
});
