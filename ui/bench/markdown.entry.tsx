// The Markdown renderer alone, for markdown.browser.mjs: parse a text, or draw it
// as a note shows it, and say how long each took.
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { Markdown } from "../src/markdown/Markdown";
import { parseMarkdown } from "../src/markdown/markdownBlocks";
import { HOSTILE_INPUTS } from "./markdownInputs";

const texts = new Map<string, string>();
const textOf = (name: string) => {
  if (!texts.has(name)) texts.set(name, HOSTILE_INPUTS[name]());
  return texts.get(name)!;
};

(window as unknown as { markdownBench: unknown }).markdownBench = {
  names: Object.keys(HOSTILE_INPUTS),
  size: (name: string) => textOf(name).length,
  /** Parses the text, or its first size characters; answers the time. */
  parse(name: string, size?: number): number {
    const text = size === undefined ? textOf(name) : textOf(name).slice(0, size);
    const start = performance.now();
    parseMarkdown(text);
    return performance.now() - start;
  },
  /** Draws the text as a note does, layout included; answers the time and the characters shown. */
  draw(name: string): { ms: number; shown: number } {
    const text = textOf(name);
    const host = document.createElement("div");
    host.style.width = "320px";
    document.body.append(host);
    const root = createRoot(host);
    const start = performance.now();
    flushSync(() => root.render(<Markdown text={text} />));
    // Reading the size lays the note out now, so the time counts layout; the page itself reads
    // no layout while it draws Markdown, and this is where a profile shows the layout's time.
    void host.getBoundingClientRect().height;
    const ms = performance.now() - start;
    const shown = host.textContent?.length ?? 0;
    root.unmount();
    host.remove();
    return { ms, shown };
  },
  /** Streams the first size characters of a text in pieces, drawing each; answers the total time. */
  stream(name: string, size: number, pieces: number): number {
    const text = textOf(name).slice(0, size);
    const host = document.createElement("div");
    document.body.append(host);
    const root = createRoot(host);
    const start = performance.now();
    for (let i = 1; i <= pieces; i++)
      flushSync(() =>
        root.render(<Markdown text={text.slice(0, Math.round((text.length * i) / pieces))} streaming />),
      );
    const ms = performance.now() - start;
    root.unmount();
    host.remove();
    return ms;
  },
};
