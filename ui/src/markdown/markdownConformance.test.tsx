// The page's Markdown against CommonMark's own examples (the commonmark-spec
// package), the examples of GitHub's extensions (gfmExtensionExamples.txt) and
// inputs at the edges of those extensions (EDGES, each with the rule of GitHub's
// it follows and the HTML GitHub gives), drawn by the page's renderer. The
// expected HTML is first read the way the renderer is meant to differ from it:
// headings are body text, soft line breaks are kept as breaks, images are their
// alternative text, links whose target may not stay are their text, code blocks
// lose their last newline, and the markup's own classes, wrappers and controls
// are left out. What still differs is listed below, each with its reason; a
// listed example that comes to pass fails the test too, so the list never hides
// a fault.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { Markdown, TASK_TEXTS } from "./Markdown";
import { allowedUrl } from "./markdownRules";

interface Example {
  suite: "commonmark" | "gfm";
  number: number;
  markdown: string;
  html: string;
}

const REASONS = {
  "raw HTML": "raw HTML is shown as text",
  "GFM autolink": "GitHub's autolinks find an address in text that CommonMark leaves as it is",
} as const;

// suite, example, reason (a key of REASONS); a range a-b stands for every example in it.
const EXCEPTIONS = `
commonmark 21 raw HTML
commonmark 31 raw HTML
commonmark 148-191 raw HTML
commonmark 201 raw HTML
commonmark 308 raw HTML
commonmark 309 raw HTML
commonmark 344 raw HTML
commonmark 475 raw HTML
commonmark 476 raw HTML
commonmark 477 raw HTML
commonmark 491 raw HTML
commonmark 494 raw HTML
commonmark 524 raw HTML
commonmark 536 raw HTML
commonmark 608 GFM autolink
commonmark 611 GFM autolink
commonmark 612 GFM autolink
commonmark 613-617 raw HTML
commonmark 623 raw HTML
commonmark 630 raw HTML
commonmark 631 raw HTML
commonmark 642 raw HTML
commonmark 643 raw HTML
gfm 657 raw HTML
`;

function exceptions(): Map<string, keyof typeof REASONS> {
  const out = new Map<string, keyof typeof REASONS>();
  for (const line of EXCEPTIONS.split("\n")) {
    const m = /^(commonmark|gfm) (\d+)(?:-(\d+))? (.+)$/.exec(line.trim());
    if (!m) {
      if (line.trim() !== "") throw new Error(`unreadable exception line ${JSON.stringify(line)}`);
      continue;
    }
    const reason = m[4];
    if (!Object.hasOwn(REASONS, reason)) throw new Error(`unknown reason ${JSON.stringify(reason)}`);
    for (let n = Number(m[2]); n <= Number(m[3] ?? m[2]); n++)
      out.set(`${m[1]} ${n}`, reason as keyof typeof REASONS);
  }
  return out;
}

const TAB = (text: string) => text.replace(/→/g, "\t");

function commonMarkExamples(): Example[] {
  const { tests } = createRequire(import.meta.url)("commonmark-spec") as {
    tests: { markdown: string; html: string; number: number }[];
  };
  return tests.map((t) => ({
    suite: "commonmark",
    number: t.number,
    markdown: TAB(t.markdown),
    html: TAB(t.html),
  }));
}

function gfmExamples(): Example[] {
  const text = readFileSync(new URL("./gfmExtensionExamples.txt", import.meta.url), "utf8");
  const fence = "`".repeat(32);
  const pattern = new RegExp(`^${fence} example (\\d+)\\n([\\s\\S]*?)^\\.\\n([\\s\\S]*?)^${fence}$`, "gm");
  return [...text.matchAll(pattern)].map((m) => ({
    suite: "gfm",
    number: Number(m[1]),
    markdown: TAB(m[2]),
    html: TAB(m[3]),
  }));
}

// ---- reading both markups into one form --------------------------------------------

interface Tag {
  close: boolean;
  name: string;
  attrs: Map<string, string>;
}

/** Tags and texts, the texts with their character references read. */
type Token = Tag | string;

const TOKEN = /<(\/?)([A-Za-z][A-Za-z0-9]*)((?:[^>"']|"[^"]*"|'[^']*')*)>|[^<]+|</g;
const BLOCK_TAGS = new Set("p ul ol li blockquote pre hr table thead tbody tr th td".split(" "));

const decode = (text: string) =>
  text.replace(/&(amp|lt|gt|quot|#x27|#39);/g, (_, e: string) =>
    e === "amp" ? "&" : e === "lt" ? "<" : e === "gt" ? ">" : e === "quot" ? '"' : "'",
  );
const escape = (text: string) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

function tokens(html: string): Token[] {
  return [...html.matchAll(TOKEN)].map((m) => {
    if (m[2] === undefined) return decode(m[0]);
    const attrs = new Map<string, string>();
    for (const a of m[3].matchAll(/([A-Za-z_:][-A-Za-z0-9_:.]*)(?:\s*=\s*"([^"]*)")?/g))
      attrs.set(a[1].toLowerCase(), decode(a[2] ?? ""));
    return { close: m[1] === "/", name: m[2].toLowerCase(), attrs };
  });
}

const tag = (close: boolean, name: string, attrs: [string, string][] = []): Tag => ({
  close,
  name,
  attrs: new Map(attrs),
});
const isTag = (t: Token | undefined, name?: string): t is Tag =>
  t !== undefined && typeof t !== "string" && (name === undefined || t.name === name);
const isBlock = (t: Token | undefined) => isTag(t) && BLOCK_TAGS.has(t.name);

/** A link target as a browser reads it: percent-encoded where it must be. */
const canonicalUrl = (url: string) =>
  url.replace(/%(?![0-9A-Fa-f]{2})|[^A-Za-z0-9;/?:@&=+$,\-_.!~*'()#%]/gu, (c) => encodeURIComponent(c));

/**
 * The markup of a token list. Outside code blocks a newline beside a block tag or after a break
 * is layout, and one inside text is a line break, which the page keeps.
 */
function markupOf(list: Token[]): string {
  let pre = false;
  return list
    .map((t, i) => {
      if (isTag(t)) {
        if (t.name === "pre") pre = !t.close;
        if (t.name === "br" || t.name === "hr") return `<${t.name}>`;
        const attrs = [...t.attrs].map(([k, v]) => ` ${k}="${escape(v)}"`).join("");
        return `<${t.close ? "/" : ""}${t.name}${attrs}>`;
      }
      if (pre) return escape(t);
      let text = t;
      const before = list[i - 1];
      if (text.startsWith("\n") && (isBlock(before) || isTag(before, "br"))) text = text.slice(1);
      if (text.endsWith("\n") && isBlock(list[i + 1])) text = text.slice(0, -1);
      return escape(text).replace(/\n/g, "<br>");
    })
    .join("");
}

/** The expected HTML as the page's renderer is meant to draw it. */
function expectedForm(html: string): string {
  const out: Token[] = [];
  const links: boolean[] = [];
  let pre = false;
  for (const t of tokens(html)) {
    if (!isTag(t)) {
      // A task box stands apart from its text by a blank that the page draws as a margin.
      out.push(isTag(out[out.length - 1], "input") && t.startsWith(" ") ? t.slice(1) : t);
      continue;
    }
    const { close, name, attrs } = t;
    if (name === "pre") pre = !close;
    if (/^h[1-6]$/.test(name)) out.push(tag(close, "p"));
    else if (name === "img") out.push(attrs.get("alt") ?? "");
    else if (name === "a") {
      const href = close ? "" : allowedUrl(attrs.get("href") ?? "");
      if (!close) links.push(href !== "");
      if (close ? links.pop() : href !== "")
        out.push(tag(close, "a", close ? [] : [["href", canonicalUrl(href)]]));
    } else if (name === "input") out.push(tag(false, "input", [["checked", String(attrs.has("checked"))]]));
    else if (name === "code" && pre) {
      const last = out[out.length - 1];
      // The page's code box drops the newline that ends the code.
      if (close && typeof last === "string" && last.endsWith("\n")) out[out.length - 1] = last.slice(0, -1);
      const lang = attrs.get("class")?.replace(/^language-/, "");
      out.push(tag(close, "code", lang ? [["lang", lang]] : []));
    } else if (name === "ol" && attrs.has("start"))
      out.push(tag(close, "ol", [["start", attrs.get("start")!]]));
    else if ((name === "th" || name === "td") && attrs.has("align"))
      out.push(tag(close, name, [["align", attrs.get("align")!]]));
    else out.push(tag(close, name));
  }
  return markupOf(out);
}

/** The page's markup without its classes, wrappers and controls. */
function pageForm(html: string): string {
  const all = tokens(html);
  const out: Token[] = [];
  let lang = "";
  for (let i = 0; i < all.length; i++) {
    const t = all[i];
    if (!isTag(t)) {
      out.push(t);
      continue;
    }
    const { close, name, attrs } = t;
    /** Leaves out the element that starts at i and everything in it. */
    const skip = () => {
      for (let depth = 1; depth > 0 && ++i < all.length;) {
        const u = all[i];
        if (isTag(u, name)) depth += u.close ? -1 : 1;
      }
    };
    if (name === "div") {
      // Wrappers, but for the code box, whose title bar (its language and the copy button) goes.
      if (!close && attrs.has("data-language")) {
        lang = attrs.get("data-language")!;
        i++;
        skip();
      }
    } else if (name === "span") {
      // Plain lines of a tight list are spans; a task box is a span drawn as an image.
      if (!close && attrs.get("role") === "img") {
        out.push(tag(false, "input", [["checked", String(attrs.get("aria-label") === TASK_TEXTS.done)]]));
        skip();
      }
    } else if (name === "code" && isTag(out[out.length - 1], "pre"))
      out.push(tag(false, "code", lang ? [["lang", lang]] : []));
    else if (name === "a")
      out.push(tag(close, "a", close ? [] : [["href", canonicalUrl(attrs.get("href") ?? "")]]));
    else if (name === "ol" && attrs.has("start") && attrs.get("start") !== "1")
      out.push(tag(close, "ol", [["start", attrs.get("start")!]]));
    else if (name === "th" || name === "td") {
      const align = /text-align:\s*(\w+)/.exec(attrs.get("style") ?? "")?.[1];
      out.push(tag(close, name, align ? [["align", align]] : []));
    } else out.push(tag(close, name));
  }
  // Every table of the page has a body; one without rows is no difference.
  return markupOf(out).replace(/<tbody><\/tbody>/g, "");
}

const drawn = (markdown: string) => pageForm(renderToStaticMarkup(<Markdown text={markdown} />));

// ---- edges of GitHub's extensions ---------------------------------------------------

/** The rules of GitHub's extensions that the edges below follow. */
const RULES = {
  "table start":
    'a delimiter row is read only where its line would go on with the paragraph: a line that starts a list item ("- | -") or another block that may interrupt a paragraph is that block',
  "table head":
    'the header row has as many cells as the delimiter row: a lone "|" has none, "| |" and "||" one',
  "table end":
    "a table ends at the first blank line or where another block starts: a list item of any number, a quote, a heading, a fence, a rule, indented code",
  "table rows": "a line that starts no block is a row of the table, whatever it holds",
  "address run":
    'a web address takes every character up to a blank or "<" before emphasis or strikethrough is read, so the marks inside it are its own',
  "address end":
    'an address gives back the ?!.,:*_~ it ends in (and quotes and ";", as GitHub\'s own parser does), a ")" without its "(", and an ending that looks like an entity: "&", letters or digits, ";"',
  "address as written": "an address is its text as written: an entity or a backslash in it stays as typed",
  "address start":
    'an address starts a line or follows a blank, "*", "_", "~" or "(", and none starts in the text of a link',
  domain:
    'a domain is letters, digits, "-" and "_" in parts between full stops, with no "_" in its last two parts',
  mail: 'a mail address is found in the text that emphasis leaves: letters, digits and ".+-_", "@", and a domain',
} as const;

/** A table's markup as GitHub writes it. */
function tableHtml(head: string[], rows: string[][]): string {
  const cells = (tag: string, row: string[]) =>
    `<tr>\n${row.map((c) => `<${tag}>${c}</${tag}>\n`).join("")}</tr>\n`;
  const body = rows.length > 0 ? `<tbody>\n${rows.map((row) => cells("td", row)).join("")}</tbody>\n` : "";
  return `<table>\n<thead>\n${cells("th", head)}</thead>\n${body}</table>\n`;
}

const PARTS = "| Part | Qty |\n|---|---|\n| bolt | 4 |\n";
const PARTS_HTML = tableHtml(["Part", "Qty"], [["bolt", "4"]]);
const a = (href: string, text = href) => `<a href="${href}">${text}</a>`;

/** Rule, Markdown, and the HTML GitHub gives for it. */
const EDGES: [keyof typeof RULES, string, string][] = [
  ["table start", "a | b\n- | -\nc | d", "<p>a | b</p>\n<ul>\n<li>| -\nc | d</li>\n</ul>\n"],
  ["table start", "a |\n- |", "<p>a |</p>\n<ul>\n<li>|</li>\n</ul>\n"],
  ["table start", "a | b\n   - | -", "<p>a | b</p>\n<ul>\n<li>| -</li>\n</ul>\n"],
  ["table start", "a | b\n-\t| -", "<p>a | b</p>\n<ul>\n<li>| -</li>\n</ul>\n"],
  [
    "table start",
    "> a | b\n> - | -",
    "<blockquote>\n<p>a | b</p>\n<ul>\n<li>| -</li>\n</ul>\n</blockquote>\n",
  ],
  ["table start", "- a | b\n  - | -", "<ul>\n<li>a | b\n<ul>\n<li>| -</li>\n</ul>\n</li>\n</ul>\n"],
  ["table start", "a | b\n-| -\nc | d", tableHtml(["a", "b"], [["c", "d"]])],
  ["table head", "|\n|---|\n| a |", "<p>|\n|---|\n| a |</p>\n"],
  ["table head", "x\n |  \n|-|", "<p>x\n|\n|-|</p>\n"],
  ["table head", "| |\n|---|\n| a |", tableHtml([""], [["a"]])],
  ["table head", "||\n|-|\n|\n|a|", tableHtml([""], [[""], ["a"]])],
  ["table end", PARTS + "1. first", PARTS_HTML + "<ol>\n<li>first</li>\n</ol>\n"],
  [
    "table end",
    PARTS + "2. second\n3. third",
    PARTS_HTML + '<ol start="2">\n<li>second</li>\n<li>third</li>\n</ol>\n',
  ],
  ["table end", PARTS + "10) tenth", PARTS_HTML + '<ol start="10">\n<li>tenth</li>\n</ol>\n'],
  ["table end", PARTS + "3.", PARTS_HTML + '<ol start="3">\n<li></li>\n</ol>\n'],
  ["table end", PARTS + "    indented | code", PARTS_HTML + "<pre><code>indented | code\n</code></pre>\n"],
  [
    "table end",
    PARTS + "- nut\n* washer",
    PARTS_HTML + "<ul>\n<li>nut</li>\n</ul>\n<ul>\n<li>washer</li>\n</ul>\n",
  ],
  ["table end", PARTS + "> a | quote", PARTS_HTML + "<blockquote>\n<p>a | quote</p>\n</blockquote>\n"],
  ["table end", PARTS + "## Heading", PARTS_HTML + "<h2>Heading</h2>\n"],
  ["table end", PARTS + "```\ncode\n```", PARTS_HTML + "<pre><code>code\n</code></pre>\n"],
  [
    "table end",
    PARTS + "~~~ ts\ncode\n~~~",
    PARTS_HTML + '<pre><code class="language-ts">code\n</code></pre>\n',
  ],
  ["table end", PARTS + "***", PARTS_HTML + "<hr />\n"],
  ["table end", PARTS + "---", PARTS_HTML + "<hr />\n"],
  ["table end", PARTS + "\nafter", PARTS_HTML + "<p>after</p>\n"],
  [
    "table end",
    "> | a |\n> | - |\n> | b |\n> 1. c",
    "<blockquote>\n" + tableHtml(["a"], [["b"]]) + "<ol>\n<li>c</li>\n</ol>\n</blockquote>\n",
  ],
  [
    "table rows",
    PARTS + "   nut | 2\n1.5 | 3\n#hash | 5\n=== | 6",
    tableHtml(
      ["Part", "Qty"],
      [
        ["bolt", "4"],
        ["nut", "2"],
        ["1.5", "3"],
        ["#hash", "5"],
        ["===", "6"],
      ],
    ),
  ],
  [
    "address run",
    "https://github.com/org/repo/blob/main/pkg/__init__.py",
    `<p>${a("https://github.com/org/repo/blob/main/pkg/__init__.py")}</p>`,
  ],
  [
    "address run",
    "https://example.com/~alice/file~1.pdf",
    `<p>${a("https://example.com/~alice/file~1.pdf")}</p>`,
  ],
  [
    "address run",
    "www.example.com/a_b_c_/d*e*f",
    `<p>${a("http://www.example.com/a_b_c_/d*e*f", "www.example.com/a_b_c_/d*e*f")}</p>`,
  ],
  [
    "address run",
    "See *https://a.b/c_d* and ~~www.x.org/~y~~ or https://a.b/`x`.",
    `<p>See <em>${a("https://a.b/c_d")}</em> and <del>${a("http://www.x.org/~y", "www.x.org/~y")}</del> or ${a("https://a.b/`x`")}.</p>`,
  ],
  [
    "address run",
    "_www.example.com_ and **https://a.b/**",
    `<p><em>${a("http://www.example.com", "www.example.com")}</em> and <strong>${a("https://a.b/")}</strong></p>`,
  ],
  [
    "address end",
    "https://example.com/a&copy; and https://example.com/b&;",
    `<p>${a("https://example.com/a")}© and ${a("https://example.com/b&amp;", "https://example.com/b&amp;")};</p>`,
  ],
  [
    "address end",
    "https://a.b/x_y_, then (https://a.b/(c)). Done? https://a.b/q?!",
    `<p>${a("https://a.b/x_y")}_, then (${a("https://a.b/(c)")}). Done? ${a("https://a.b/q")}?!</p>`,
  ],
  [
    "address end",
    "See https://a.b/x; and (https://c.d/y').",
    `<p>See ${a("https://a.b/x")}; and (${a("https://c.d/y")}').</p>`,
  ],
  [
    "address as written",
    "www.x.org/?a=1&amp;b=2 and https://a.b/x\\_y",
    `<p>${a("http://www.x.org/?a=1&amp;amp;b=2", "www.x.org/?a=1&amp;amp;b=2")} and ${a("https://a.b/x%5C_y", "https://a.b/x\\_y")}</p>`,
  ],
  [
    "address start",
    "xwww.a.org, ahttps://b.org, x_www.c.org and (https://d.org)",
    `<p>xwww.a.org, ahttps://b.org, x_${a("http://www.c.org", "www.c.org")} and (${a("https://d.org")})</p>`,
  ],
  [
    "address start",
    "[see https://a.b/c_d_](https://e.f) and [https://a.b/c_d_]",
    `<p>${a("https://e.f", "see https://a.b/c_d_")} and [https://a.b/c_d_]</p>`,
  ],
  [
    "domain",
    "www.a_b.example.com, www.example.a_b.com and https://x.y_z/",
    `<p>${a("http://www.a_b.example.com", "www.a_b.example.com")}, www.example.a_b.com and https://x.y_z/</p>`,
  ],
  [
    "domain",
    "www.example.com_, (www.example.com_) and www.example.com_/x",
    `<p>${a("http://www.example.com", "www.example.com")}_, (${a("http://www.example.com", "www.example.com")}_) and www.example.com_/x</p>`,
  ],
  [
    "mail",
    "_me@x.org_ and a.b-c_d@e.f.",
    `<p><em>${a("mailto:me@x.org", "me@x.org")}</em> and ${a("mailto:a.b-c_d@e.f", "a.b-c_d@e.f")}.</p>`,
  ],
];

// ---- the table ----------------------------------------------------------------------

const EXAMPLES = [...commonMarkExamples(), ...gfmExamples()];
const LISTED = exceptions();

describe("the page's Markdown against CommonMark's and GitHub's examples", () => {
  it.each(EXAMPLES.map((e) => [`${e.suite} ${e.number}`, e] as const))("%s", (key, example) => {
    const got = drawn(example.markdown);
    const want = expectedForm(example.html);
    const reason = LISTED.get(key);
    if (reason === undefined) {
      expect(got, JSON.stringify(example.markdown)).toBe(want);
      return;
    }
    expect(got, `listed for "${reason}" but reads as expected`).not.toBe(want);
    if (reason === "raw HTML") expect(example.markdown).toMatch(/<[A-Za-z/!?]/);
    // The one difference is the link the page finds.
    if (reason === "GFM autolink") expect(got.replace(/<\/?a[^>]*>/g, "")).toBe(want);
  });

  it.each(EDGES.map(([rule, markdown, html]) => [RULES[rule], markdown, html] as const))(
    "%s: %j",
    (_rule, markdown, html) => {
      expect(drawn(markdown)).toBe(expectedForm(html));
    },
  );

  it("lists only examples that exist", () => {
    const known = new Set(EXAMPLES.map((e) => `${e.suite} ${e.number}`));
    expect([...LISTED.keys()].filter((k) => !known.has(k))).toEqual([]);
  });
});
