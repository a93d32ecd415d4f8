// The built page's HTML, arranged for the start: the HTML's own frame is painted before the
// page's script runs, and the modules the first screen asks for are fetched meanwhile.
//
// WebKit runs a module script as soon as it has arrived, before the document's first paint, so
// the frame written in the HTML stayed unpainted until the whole entry had run. The entry is
// therefore run once the first frame has been drawn; a window that draws no frames (hidden) runs
// it after a short wait all the same. Module preloads written in the HTML held Chromium's first
// paint back by more than half its time, as it fetched and compiled them first; asked for by the
// loader, which runs once the document is parsed, they are fetched beside the first paint (the
// entry and its imports, and the chunks loaded on first use that the first screen asks for at
// once: the viewport's).
import type { Plugin } from "vite";

/** How long the entry waits for the first frame before it runs anyway. */
export const FIRST_FRAME_WAIT_MS = 500;

/** A value written into an inline script as JSON, with no "</script>" able to end the script. */
const scriptJson = (value: unknown) => JSON.stringify(value).replace(/</g, "\\u003c");

/** The script that preloads the entry and `preloads` at once, and runs the entry at the first frame. */
export function entryLoader(href: string, preloads: readonly string[] = []): string {
  const links = [href, ...preloads.filter((h) => h !== href)];
  return (
    `<script type="module">for (const href of ${scriptJson(links)}) document.head.append(` +
    `Object.assign(document.createElement("link"), { rel: "modulepreload", href })); ` +
    `new Promise((go) => { requestAnimationFrame(() => go()); setTimeout(go, ${FIRST_FRAME_WAIT_MS}); })` +
    `.then(() => import(${scriptJson(href)}));</script>`
  );
}

const MODULE_PRELOAD = /\s*<link rel="modulepreload"[^>]*\shref="([^"]+)"[^>]*>/g;

/**
 * The HTML with its entry script (`<script type="module" … src="href">`) replaced by the loader,
 * and the module preloads the bundler wrote (the entry's own imports) moved into the loader, in
 * front of `preloads`. Fails when the entry's tag is not found, rather than building a page that
 * never runs its script.
 */
export function arrangeStartup(html: string, entryHref: string, preloads: readonly string[]): string {
  const tag = new RegExp(`<script type="module"[^>]*\\ssrc="${escapeRegExp(entryHref)}"[^>]*></script>`);
  if (!tag.test(html)) throw new Error(`the page's HTML has no module script ${entryHref}`);
  const written = [...html.matchAll(MODULE_PRELOAD)].map((m) => m[1]);
  const links = [...new Set([...written, ...preloads])];
  return html.replace(MODULE_PRELOAD, "").replace(tag, entryLoader(entryHref, links));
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
