// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell } from "../desktop/testing";
import { studyLinkView } from "../registry/ports";
import { resetMainStore } from "../store";
import { hasLongRun, LONG_TEXTS, Markdown, SHOWN_AT_ONCE, SHOWN_LINES } from "./Markdown";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** What the renderer makes of the text: its markup, and the text a reader sees. */
const shown = new Map<string, string>();

function html(text: string, streaming = false): string {
  const container = document.createElement("div");
  const root = createRoot(container);
  act(() => root.render(<Markdown text={text} streaming={streaming} />));
  const out = container.innerHTML;
  shown.set(out, container.textContent ?? "");
  act(() => root.unmount());
  return out;
}

const text = (markup: string) => shown.get(markup);

afterEach(() => resetMainStore());

describe("Markdown", () => {
  it("drops link targets other than study links, web pages and mail", () => {
    const out = html("[x](javascript:alert(1))");
    expect(text(out)).toBe("x");
    expect(out).not.toContain("href");
    expect(out).not.toContain("javascript");
  });

  it("shows raw HTML as text", () => {
    const out = html("<img src=x onerror=alert(1)> <b>hi</b>");
    expect(out).not.toMatch(/<img|<b>/);
    expect(text(out)).toBe("<img src=x onerror=alert(1)> <b>hi</b>");
  });

  it("shows an image as its alternative text", () => {
    const out = html("![plan](https://example.com/p.png)");
    expect(out).not.toContain("<img");
    expect(out).not.toContain("example.com");
    expect(text(out)).toBe("plan");
  });

  it("draws study links, in text and as targets, with the registered link control", () => {
    const stop = studyLinkView.fill(({ href, children }) => <span data-view={href}>{children}</span>);
    try {
      const out = html("See kelda://fea/st1/solver.nlgeom. and [the mesh](kelda://fea/st1/mesh).");
      expect(out).toContain('<span data-view="kelda://fea/st1/solver.nlgeom">solver.nlgeom</span>.');
      expect(out).toContain('<span data-view="kelda://fea/st1/mesh">the mesh</span>');
    } finally {
      stop();
    }
    expect(text(html("See kelda://fea/st1/mesh."))).toBe("See mesh.");
  });

  it("opens web links outside the window and keeps line breaks", () => {
    const out = html("[site](https://example.com/a)\nnext line");
    expect(out).toContain('href="https://example.com/a" target="_blank" rel="noopener noreferrer"');
    expect(out).toContain("<br>");
  });

  it("shows mail addresses as text in the shell, which opens only web pages", () => {
    expect(html("[mail](mailto:a@example.com)")).toContain('href="mailto:a@example.com"');
    const shell = installFakeShell();
    try {
      const out = html("[mail](mailto:a@example.com)");
      expect(out).not.toContain("href");
      expect(text(out)).toBe("mail");
    } finally {
      shell.remove();
    }
  });

  it("draws tables, task lists and code boxes", () => {
    const table = html("| a | b |\n| --- | ---: |\n| 1 | 2 |");
    expect(table).toMatch(/<table aria-label="Table"[^>]*><thead><tr><th[^>]*>a<\/th>/);
    expect(table).toContain("<tbody><tr><td");
    const tasks = html("- [x] done\n- [ ] todo");
    expect(tasks).toContain('aria-label="Done"');
    expect(tasks).toContain('aria-label="Not done"');
    expect(tasks).toContain("list-none");
    const code = html("```ts\nconst a = 1;\n```");
    expect(code).toContain('data-language="ts"');
    expect(code).toContain("<code>const a = 1;</code>");
    expect(code).toContain('aria-label="Copy code"');
    expect(html("3. three\n4. four")).toContain('<ol start="3"');
  });

  it("starts a loose task item's paragraph with its box", () => {
    const out = html("- [x] done\n\n- [ ] todo");
    expect(out).toMatch(/<li[^>]*><p[^>]*><span role="img" aria-label="Done"[^]*?<\/span>done<\/p><\/li>/);
    expect(out).toMatch(/<p[^>]*><span role="img" aria-label="Not done"/);
  });

  it("shows no half table while a message streams", () => {
    const stream = "| a | b |\n| --- | --- |\n| 1 | 2 |\n| 3";
    expect(html("Intro\n| a | b |\n|", true)).not.toContain("<table");
    expect((html(stream, true).match(/<tr>/g) ?? []).length).toBe(2);
    expect((html(stream).match(/<tr>/g) ?? []).length).toBe(3);
  });
});

describe("Markdown that cannot hurt the page", () => {
  it("shows a text whose drawing fails as it is, and the texts beside it as usual", () => {
    const stop = studyLinkView.fill(() => {
      throw new Error("broken link control");
    });
    const container = document.createElement("div");
    const root = createRoot(container);
    const errors = console.error;
    console.error = () => {};
    try {
      act(() =>
        root.render(
          <>
            <Markdown text={"A **bad** kelda://fea/st1/mesh"} />
            <Markdown text={"A **good** one"} />
          </>,
        ),
      );
    } finally {
      console.error = errors;
      stop();
    }
    const [bad, good] = [...container.children];
    expect(bad.querySelector("[data-markdown-raw]")?.textContent).toBe("A **bad** kelda://fea/st1/mesh");
    expect(good.querySelector("strong")?.textContent).toBe("good");
    act(() => root.unmount());
  });

  it.each([
    [
      "characters",
      "word ".repeat(19) + "end\n",
      (shown: number, line: string) => shown * line.length <= SHOWN_AT_ONCE,
    ],
    ["lines", "end\n", (shown: number) => shown === SHOWN_LINES],
  ])(
    "draws a long text a part of so many %s at a time, with a notice and more on request",
    (_, line, first) => {
      const long = line.repeat(
        Math.ceil(Math.max(SHOWN_AT_ONCE * 2.5, SHOWN_LINES * 2.5 * line.length) / line.length),
      );
      const container = document.createElement("div");
      const root = createRoot(container);
      act(() => root.render(<Markdown text={long} />));
      const shownLines = () => (container.textContent ?? "").split("end").length - 1;
      const shown = shownLines();
      expect(first(shown, line)).toBe(true);
      expect(container.textContent).toContain(LONG_TEXTS.more);
      const more = [...container.querySelectorAll("button")].find((b) => b.textContent === LONG_TEXTS.more)!;
      act(() => more.click());
      expect(shownLines()).toBeGreaterThan(shown);
      act(() => root.unmount());
    },
  );

  it("draws a streamed message's finished blocks once, whatever arrives after them", () => {
    let drawn = 0;
    const stop = studyLinkView.fill(({ children }) => {
      drawn++;
      return <span>{children}</span>;
    });
    const message = "First kelda://fea/st1/mesh.\n\n" + "More words arrive. ".repeat(40);
    const container = document.createElement("div");
    const root = createRoot(container);
    try {
      for (let end = 40; end <= message.length; end += 9)
        act(() => root.render(<Markdown text={message.slice(0, end)} streaming />));
      act(() => root.render(<Markdown text={message} streaming />));
    } finally {
      stop();
    }
    expect(drawn).toBe(1);
    expect(container.textContent).toBe("First mesh." + "More words arrive. ".repeat(40).trim());
    act(() => root.unmount());
  });

  it("finds a run of more characters without a blank than the limit, as a pattern finds it", () => {
    // Texts of every kind of blank and of other characters (a non-breaking space, a pair of
    // surrogates), mostly not blanks, so runs about as long as the limit are common.
    const parts = ["a", "[", "a", "(", "\u00a0", "\u{1F600}", " ", "\t", "\n", "\r"];
    let seed = 11;
    const random = (n: number) => Math.floor(((seed = (seed * 16807) % 2147483647) / 2147483647) * n);
    for (let i = 0; i < 2000; i++) {
      const text = Array.from({ length: random(30) }, () => parts[random(random(3) ? 6 : parts.length)]).join(
        "",
      );
      const limit = random(10);
      const reference = new RegExp(`[^ \\t\\n\\r]{${limit + 1}}`).test(text);
      expect(hasLongRun(text, limit), JSON.stringify({ text, limit })).toBe(reference);
    }
  });
});
