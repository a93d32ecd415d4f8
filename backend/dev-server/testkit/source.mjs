// Loads a module of src/ for a unit test, bundled by esbuild as the server
// itself is: the test runner reads JavaScript only.
import { build } from "esbuild";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const src = join(dirname(fileURLToPath(import.meta.url)), "..", "src");

export async function loadSource(name) {
  const dir = mkdtempSync(join(tmpdir(), "talvo-dev-src-"));
  const out = join(dir, name + ".mjs");
  try {
    await build({
      entryPoints: [join(src, name + ".ts")],
      bundle: true,
      format: "esm",
      platform: "node",
      outfile: out,
      logLevel: "warning",
    });
    return await import(pathToFileURL(out).href);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
