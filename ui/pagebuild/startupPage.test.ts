import { describe, expect, it } from "vitest";
import { arrangeStartup, chunkFiles, entryLoader, modulePreload, type BuiltChunk } from "./startupPage";

const HTML = `<head>
    <link rel="preload" href="/fonts/inter-latin.woff2" as="font" type="font/woff2" crossorigin />
    <script type="module" crossorigin src="/assets/index-AbCd1234.js"></script>
    <link rel="stylesheet" crossorigin href="/assets/index-EfGh5678.css">
  </head>
  <body><div id="root"><header>Talvo</header></div></body>`;

describe("the built page's HTML", () => {
  it("preloads the entry and runs it from the loader, where its script tag was", () => {
    const html = arrangeStartup(HTML, "/assets/index-AbCd1234.js", ["/assets/ViewportPanel-1.js"]);
    expect(html).not.toContain('src="/assets/index-AbCd1234.js"');
    const order = [
      '<link rel="preload" href="/fonts/inter-latin.woff2"',
      modulePreload("/assets/index-AbCd1234.js"),
      modulePreload("/assets/ViewportPanel-1.js"),
      entryLoader("/assets/index-AbCd1234.js"),
      '<link rel="stylesheet"',
      '<div id="root"><header>Talvo</header></div>',
    ].map((part) => html.indexOf(part));
    expect(order.every((at) => at >= 0)).toBe(true);
    expect(order).toEqual([...order].sort((a, b) => a - b));
  });

  it("preloads the entry once when it is also among the preloads", () => {
    const html = arrangeStartup(HTML, "/assets/index-AbCd1234.js", ["/assets/index-AbCd1234.js"]);
    expect(html.split('rel="modulepreload"').length - 1).toBe(1);
  });

  it("refuses HTML without the entry's script rather than building a page that never runs", () => {
    expect(() => arrangeStartup(HTML, "/assets/index-Other000.js", [])).toThrow(/no module script/);
  });

  it("runs the entry at the first frame or after a short wait, whichever comes first", () => {
    const loader = entryLoader("/assets/index-AbCd1234.js");
    expect(loader).toMatch(/^<script type="module">/);
    expect(loader).toContain("requestAnimationFrame(");
    expect(loader).toMatch(/setTimeout\(go, \d+\)/);
    expect(loader).toContain('import("/assets/index-AbCd1234.js")');
  });
});

describe("the chunks preloaded for a module", () => {
  const chunk = (fileName: string, facadeModuleId: string | null, imports: string[] = []): BuiltChunk => ({
    fileName,
    facadeModuleId,
    imports,
  });
  const entry = chunk("assets/index.js", "/ui/src/main.tsx", ["assets/shared.js"]);
  const chunks = [
    entry,
    chunk("assets/shared.js", null),
    chunk("assets/ViewportPanel.js", "/ui/src/viewport/ViewportPanel.tsx", [
      "assets/three.js",
      "assets/shared.js",
    ]),
    chunk("assets/three.js", null, ["assets/math.js"]),
    chunk("assets/math.js", null),
    chunk("assets/Other.js", "/ui/src/other/Other.tsx", ["assets/three.js"]),
  ];

  it("are its own chunk and what that imports, without what the entry loads already", () => {
    expect(chunkFiles(chunks, ["/src/viewport/ViewportPanel.tsx"], entry)).toEqual([
      "assets/ViewportPanel.js",
      "assets/three.js",
      "assets/math.js",
    ]);
  });

  it("name a chunk shared by two modules once", () => {
    expect(chunkFiles(chunks, ["/src/viewport/ViewportPanel.tsx", "/src/other/Other.tsx"], entry)).toEqual([
      "assets/ViewportPanel.js",
      "assets/three.js",
      "assets/math.js",
      "assets/Other.js",
    ]);
  });

  it("fail the build for a module no chunk was made for", () => {
    expect(() => chunkFiles(chunks, ["/src/viewport/Gone.tsx"], entry)).toThrow(/no chunk/);
  });
});
