// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeShell } from "../desktop/testing";
import { LINK_TEXTS, resolveStudyLink } from "../fea/links";
import { mainState, resetMainStore } from "../store/mainStore";
import type { Document } from "../schema/types";
import { Markdown } from "./Markdown";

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

  it("turns a study link in text into a link that explains itself", () => {
    const absent = html("See kelda://fea/st1/solver.nlgeom.");
    expect(absent).toMatch(/role="link"[^>]*>solver\.nlgeom<\/span>\./);
    expect(absent).toContain('aria-disabled="true"');
    expect(absent).toContain('title="' + LINK_TEXTS.unknownStudy + '"');
    expect(LINK_TEXTS.unknownStudy).toBe(
      "The study is not in the document (on the assistant's branch: accept it first)",
    );

    mainState().set({
      document: { schema_version: 1, id: "d1", fea_studies: [{ id: "st1", analysis: "static" }] } as Document,
    });
    const present = html("See kelda://fea/st1/solver.nlgeom.");
    expect(present).not.toContain("aria-disabled");
    expect(present).toContain('title="Open in the FEA study"');
    expect(html("kelda://fea/st1/foo")).toContain('title="Not a setting of the study"');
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

  it("shows no half table while a message streams", () => {
    const stream = "| a | b |\n| --- | --- |\n| 1 | 2 |\n| 3";
    expect(html("Intro\n| a | b |\n|", true)).not.toContain("<table");
    expect((html(stream, true).match(/<tr>/g) ?? []).length).toBe(2);
    expect((html(stream).match(/<tr>/g) ?? []).length).toBe(3);
  });
});

describe("study setting paths", () => {
  const studies = [
    { id: "st1", analysis: "static" },
    { id: "cf", analysis: "cfd" },
  ];
  it.each([
    ["kelda://fea/cf/cfd.x", { kind: "study", tab: "flow" }],
    ["kelda://fea/st1/topology.threshold", { kind: "study", tab: "solution" }],
    ["kelda://fea/st1/solver.nlgeom.a", { kind: "study", tab: "model" }],
    ["kelda://fea/st1/solver.nlgeometry", { kind: "study", tab: "solution" }],
    ["kelda://fea/st1/mesh.size", { kind: "mesh" }],
    ["kelda://fea/st1", { kind: "study" }],
  ])("%s opens %j", (link, target) => {
    expect(resolveStudyLink(link, studies).target).toMatchObject(target);
  });
});
