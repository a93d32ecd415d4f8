// The built page's HTML, arranged for the start: the HTML's own frame is painted before the
// page's script runs, and what the first screen asks for at once is fetched while the HTML loads.
//
// WebKit runs a module script as soon as it has arrived, before the document's first paint, so
// the frame written in the HTML stayed unpainted until the whole entry had run. The entry is
// therefore preloaded (fetched beside the HTML as before) and run once the first frame has been
// drawn; a window that draws no frames (hidden) runs it after a short wait all the same.
// Chunks loaded on first use that the first screen asks for as it is drawn (the viewport) are
// preloaded as well, without being run: they are fetched while the entry runs.
import type { Plugin } from "vite";

/** How long the entry waits for the first frame before it runs anyway. */
export const FIRST_FRAME_WAIT_MS = 500;

const escapeAttribute = (text: string) => text.replace(/&/g, "&amp;").replace(/"/g, "&quot;");

/** A preload of a module script: fetched and kept, not run. */
export function modulePreload(href: string): string {
  return `<link rel="modulepreload" crossorigin href="${escapeAttribute(href)}">`;
}

/** The script that runs the entry once the first frame was drawn. */
export function entryLoader(href: string): string {
  return (
    `<script type="module">new Promise((go) => { requestAnimationFrame(() => go()); ` +
    `setTimeout(go, ${FIRST_FRAME_WAIT_MS}); }).then(() => import(${JSON.stringify(href)}));</script>`
  );
}

/**
 * The HTML with its entry script (`<script type="module" … src="href">`) replaced by a preload and
 * the loader, and with a preload of each further module. Fails when the entry's tag is not found,
 * rather than building a page that never runs its script.
 */
export function arrangeStartup(html: string, entryHref: string, preloads: readonly string[]): string {
  const tag = new RegExp(`<script type="module"[^>]*\\ssrc="${escapeRegExp(entryHref)}"[^>]*></script>`);
  const found = html.match(tag);
  if (!found) throw new Error(`the page's HTML has no module script ${entryHref}`);
  const hints = [modulePreload(entryHref), ...preloads.filter((h) => h !== entryHref).map(modulePreload)];
  return html.replace(tag, [...hints, entryLoader(entryHref)].join("\n    "));
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** A chunk as the bundle describes it: its file, the module it was made for and its static imports. */
export interface BuiltChunk {
  fileName: string;
  facadeModuleId: string | null;
  imports: string[];
}

/**
 * The files of the chunks made for the given modules (ids ending with one of `modules`), each
 * followed by the chunks it imports statically, without those the entry already loads.
 */
export function chunkFiles(
  chunks: readonly BuiltChunk[],
  modules: readonly string[],
  entry: BuiltChunk,
): string[] {
  const byFile = new Map(chunks.map((c) => [c.fileName, c]));
  const loaded = new Set<string>();
  const withImports = (file: string, into: Set<string>) => {
    if (into.has(file)) return;
    into.add(file);
    for (const next of byFile.get(file)?.imports ?? []) withImports(next, into);
  };
  withImports(entry.fileName, loaded);
  const files = new Set<string>();
  for (const module of modules) {
    const chunk = chunks.find((c) => c.facadeModuleId?.endsWith(module));
    if (!chunk) throw new Error(`no chunk was made for ${module}`);
    withImports(chunk.fileName, files);
  }
  return [...files].filter((f) => !loaded.has(f));
}

/** The plugin: in a production build, arranges the HTML as above; `preload` names modules under the page's folder. */
export function startupPage(options: { preload: readonly string[] }): Plugin {
  let base = "/";
  return {
    name: "startup-page",
    apply: "build",
    configResolved(config) {
      base = config.base;
    },
    transformIndexHtml: {
      order: "post",
      handler(html, ctx) {
        if (!ctx.bundle || !ctx.chunk) return html;
        const chunks = Object.values(ctx.bundle).filter((c) => c.type === "chunk");
        const files = chunkFiles(chunks, options.preload, ctx.chunk);
        return arrangeStartup(
          html,
          base + ctx.chunk.fileName,
          files.map((f) => base + f),
        );
      },
    },
  };
}
