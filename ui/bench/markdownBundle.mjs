/**
 * The Markdown benchmark's part in the page (markdown.entry.tsx) as one classic script, for
 * markdown.browser.mjs to load into the page in Chromium and for talvo's run of the benchmark
 * to stage beside the page build:  node bench/markdownBundle.mjs <output file>
 */
import { writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bundle } from "./harness.mjs";

export const bundleMarkdownBench = () => bundle("./markdown.entry.tsx", {}, { name: "markdownBenchEntry" });

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [out] = process.argv.slice(2);
  if (!out) throw new Error("usage: node bench/markdownBundle.mjs <output file>");
  writeFileSync(out, await bundleMarkdownBench());
}
