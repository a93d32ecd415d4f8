import { describe, expect, it } from "vitest";
import {
  allowedUrl,
  splitMailAddresses,
  splitStudyLinks,
  streamingView,
  studyLinkText,
  textLinksAndBreaks,
  type TreeNode,
} from "./markdownRules";

describe("study links in text", () => {
  it.each([
    [
      "See kelda://fea/st1/solver.nlgeom.",
      [{ text: "See " }, { link: "kelda://fea/st1/solver.nlgeom" }, { text: "." }],
    ],
    ["(kelda://fea/st1)", [{ text: "(" }, { link: "kelda://fea/st1" }, { text: ")" }]],
    ['"kelda://fea/st1/mesh.size"!', [{ text: '"' }, { link: "kelda://fea/st1/mesh.size" }, { text: '"!' }]],
    ["**kelda://fea/a/b**", [{ text: "**" }, { link: "kelda://fea/a/b" }, { text: "**" }]],
    ["kelda://fea/ and kelda://fea/.", [{ text: "kelda://fea/ and kelda://fea/." }]],
    ["no links", [{ text: "no links" }]],
  ])("%j splits as %j", (text, parts) => {
    expect(splitStudyLinks(text)).toEqual(parts);
  });

  it.each([
    ["kelda://fea/st1/solver.nlgeom", "solver.nlgeom"],
    ["kelda://fea/st1/loads[l1].magnitude", "loads[l1].magnitude"],
    ["kelda://fea/st1", "kelda://fea/st1"],
    ["kelda://fea/st1/", "kelda://fea/st1/"],
  ])("%s reads %s", (link, text) => {
    expect(studyLinkText(link)).toBe(text);
  });
});

describe("mail addresses in text", () => {
  it.each([
    ["mail a.b@c.de!", [{ text: "mail " }, { url: "mailto:a.b@c.de", label: "a.b@c.de" }, { text: "!" }]],
    ["no@domain, xwww.no", [{ text: "no@domain, xwww.no" }]],
    [
      "write to mailto:me@x.org.",
      [{ text: "write to " }, { url: "mailto:me@x.org", label: "mailto:me@x.org" }, { text: "." }],
    ],
  ])("%j splits as %j", (text, parts) => {
    expect(splitMailAddresses(text)).toEqual(parts);
  });
});

describe("link targets", () => {
  it.each([
    ["https://example.com/x", "https://example.com/x"],
    ["HTTP://example.com", "HTTP://example.com"],
    ["mailto:a@example.com", "mailto:a@example.com"],
    ["kelda://fea/st1/mesh", "kelda://fea/st1/mesh"],
    ["javascript:alert(1)", ""],
    [" javascript:alert(1)", ""],
    ["data:text/html,<b>x</b>", ""],
    ["kelda://select/face-1", ""],
    ["/relative", ""],
    ["#anchor", ""],
  ])("%s stays as %j", (url, kept) => {
    expect(allowedUrl(url)).toBe(kept);
  });
});

describe("streaming", () => {
  it.each([
    ["Hello", "Hello"],
    ["Intro\n| a | b |", "Intro"],
    ["Intro\n| a | b |\n|", "Intro"],
    ["Intro\n| a | b |\n| --- | --- |\n| 1", "Intro\n| a | b |\n| --- | --- |"],
    ["Intro\n| a | b |\n| --- | --- |\n", "Intro\n| a | b |\n| --- | --- |"],
    ["Intro\n| a | b |\n| 1 | 2 |\n| 3", "Intro"],
    ["Code:\n`", "Code:"],
    ["Code:\n``", "Code:"],
    ["Code:\n```", "Code:\n```"],
    ["Done.\n", "Done.\n"],
    ["\n`", ""],
    ["| a |\n| - |\n\n", "| a |\n| - |\n\n"],
    ["1. a\n\n2", "1. a\n"],
    ["1. a\n\n2.", "1. a\n"],
    ["1. a\n\n2. b", "1. a\n\n2. b"],
    ["Summary:\n***", "Summary:"],
    ["Summary:\n***Important", "Summary:\n***Important"],
    ["See\n#12", "See"],
    ["See\n#12 f", "See\n#12 f"],
    ["Title\n=", "Title"],
    ["> a\n> -", "> a"],
    ["Code:\n~~~", "Code:\n~~~"],
  ])("%j shows %j", (text, shown) => {
    expect(streamingView(text)).toBe(shown);
  });
});

describe("tree transforms", () => {
  it("turns study links in text into links and keeps line breaks, outside code and links", () => {
    const tree: TreeNode = {
      type: "root",
      children: [
        {
          type: "paragraph",
          children: [
            { type: "text", value: "One\nsee kelda://fea/s/mesh." },
            { type: "inlineCode", value: "kelda://fea/s/x" },
            { type: "link", url: "https://x.org", children: [{ type: "text", value: "kelda://fea/s/y" }] },
          ],
        },
      ],
    };
    textLinksAndBreaks(tree);
    expect(
      tree.children![0].children!.map((n) => n.type + (n.value ? ":" + n.value : n.url ? ">" + n.url : "")),
    ).toEqual([
      "text:One",
      "break",
      "text:see ",
      "link>kelda://fea/s/mesh",
      "text:.",
      "inlineCode:kelda://fea/s/x",
      "link>https://x.org",
    ]);
  });
});
