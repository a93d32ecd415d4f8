// Hostile Markdown of about 1 MB each, as an attack round measured them: runs that
// once made emphasis, links, code spans, lists and tables take seconds to minutes.
const MB = 1_000_000;

const fill = (unit: string, size = MB) => unit.repeat(Math.ceil(size / unit.length)).slice(0, size);

export const HOSTILE_INPUTS: Record<string, () => string> = {
  "*a": () => fill("*a"),
  "[a](": () => fill("[a]("),
  "_a_ ": () => fill("_a_ "),
  "1,000 lists nested by indentation": () =>
    Array.from({ length: 1000 }, (_, d) => " ".repeat(2 * d) + "- a").join("\n"),
  "nested links": () => {
    const n = MB / 5;
    return "[".repeat(n) + "a" + "](b)".repeat(n);
  },
  "nested emphasis": () => "*".repeat(MB / 2) + "a" + "*".repeat(MB / 2),
  "emphasis in emphasis": () => fill("*a **a ***a ****a "),
  "<": () => fill("<"),
  backticks: () => "a" + fill("`"),
  "backtick runs": () => fill("`a``b```c````d"),
  "500,000 line breaks": () => fill("a\n"),
  table: () => "| a | b | c |\n| - | :-: | -: |\n" + fill("| 1 | *2* | `3` |\n"),
  "5,000 nested quotes": () => ">".repeat(5000) + " a\n" + fill("> b\n"),
  "10,000 nested list items on one line": () => "- ".repeat(10000) + "a\n" + fill("- b\n"),
  prose: () =>
    fill(
      "A paragraph with **bold**, *emphasis*, `code`, a [link](https://example.com) and kelda://fea/st1/mesh.\n\n" +
        "- an item\n- [x] a task\n\n> a quote\n\n```ts\nconst a = 1;\n```\n\n",
    ),
};
