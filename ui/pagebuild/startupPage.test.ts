import { describe, expect, it } from "vitest";
import { arrangeStartup, chunkFiles, entryLoader, FIRST_FRAME_WAIT_MS, type BuiltChunk } from "./startupPage";

const HTML = `<head>
    <link rel="preload" href="/fonts/inter-latin.woff2" as="font" type="font/woff2" crossorigin />
    <script type="module" crossorigin src="/assets/index-AbCd1234.js"></script>
    <link rel="modulepreload" crossorigin href="/assets/runtime-Zz99.js">
    <link rel="stylesheet" crossorigin href="/assets/index-EfGh5678.css">
  </head>
  <body><div id="root"><header>Talvo</header></div></body>`;

/** Runs a loader's code against a stand-in document, one step at a time. */
function runLoader(loader: string) {
  const code = loader.replace(/^<script type="module">/, "").replace(/<\/script>$/, "");
  const head: string[] = [];
  const imported: string[] = [];
  let frame = () => {};
  const document = {
    head: { append: (link: { rel: string; href: string }) => head.push(`${link.rel} ${link.href}`) },
    createElement: () => ({}),
  };
  const requestAnimationFrame = (run: () => void) => (frame = run);
  const setTimeout = () => 0;
  const importModule = (href: string) => imported.push(href);
  new Function(
    "document",
    "requestAnimationFrame",
    "setTimeout",
    "importModule",
    code.replace("import(", "importModule("),
  )(document, requestAnimationFrame, setTimeout, importModule);
  return { head, imported, frame: () => frame() };
}

describe("the built page's HTML", () => {
  it("runs the entry from the loader, where its script tag was, and writes no module preload", () => {
    const html = arrangeStartup(HTML, "/assets/index-AbCd1234.js", ["/assets/ViewportPanel-1.js"]);
    expect(html).not.toContain('src="/assets/index-AbCd1234.js"');
    expect(html).not.toContain('rel="modulepreload"');
    const order = [
      '<link rel="preload" href="/fonts/inter-latin.woff2"',
      entryLoader("/assets/index-AbCd1234.js", ["/assets/runtime-Zz99.js", "/assets/ViewportPanel-1.js"]),
      '<link rel="stylesheet"',
      '<div id="root"><header>Talvo</header></div>',
    ].map((part) => html.indexOf(part));
    expect(order.every((at) => at >= 0)).toBe(true);
    expect(order).toEqual([...order].sort((a, b) => a - b));
  });

  it("preloads each module once, the entry first", () => {
    const loader = entryLoader("/assets/index.js", ["/assets/a.js", "/assets/index.js", "/assets/b.js"]);
    expect(runLoader(loader).head).toEqual([
      "modulepreload /assets/index.js",
      "modulepreload /assets/a.js",
      "modulepreload /assets/b.js",
    ]);
    const html = arrangeStartup(HTML, "/assets/index-AbCd1234.js", ["/assets/runtime-Zz99.js"]);
    expect(html.match(/runtime-Zz99/g)).toHaveLength(1);
  });

  it("refuses HTML without the entry's script rather than building a page that never runs", () => {
    expect(() => arrangeStartup(HTML, "/assets/index-Other000.js", [])).toThrow(/no module script/);
  });

  it("keeps a name that could end the script inside its string", () => {
    expect(entryLoader("/a.js", ["/</script><b>.js"])).not.toMatch(/<\/script>.*<\/script>/);
  });

  it("preloads the modules at once and imports the entry at the first frame", async () => {
    const run = runLoader(entryLoader("/assets/index.js", ["/assets/a.js"]));
    expect(run.head).toEqual(["modulepreload /assets/index.js", "modulepreload /assets/a.js"]);
    await Promise.resolve();
    expect(run.imported).toEqual([]);
    run.frame();
    await Promise.resolve();
    expect(run.imported).toEqual(["/assets/index.js"]);
  });

  it("waits a bounded time for a frame that a hidden window never draws", () => {
    expect(entryLoader("/assets/index.js")).toMatch(new RegExp(`setTimeout\\(go, ${FIRST_FRAME_WAIT_MS}\\)`));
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
