// Copies the three embedded font families from their npm packages into
// public/fonts under the short names the page and index.html use. Several page
// builds may run at once (the test script's lanes, the build's own): a font
// already in place is left alone, and a new one appears whole or not at all.
import { copyFileSync, mkdirSync, readFileSync, renameSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const ui = join(dirname(fileURLToPath(import.meta.url)), "..");
const fonts = {
  "inter-latin.woff2": "@fontsource-variable/inter/files/inter-latin-wght-normal.woff2",
  "outfit-latin.woff2": "@fontsource-variable/outfit/files/outfit-latin-wght-normal.woff2",
  "outfit-latin-ext.woff2": "@fontsource-variable/outfit/files/outfit-latin-ext-wght-normal.woff2",
  "jetbrains-mono-latin.woff2":
    "@fontsource-variable/jetbrains-mono/files/jetbrains-mono-latin-wght-normal.woff2",
};

const out = join(ui, "public", "fonts");
mkdirSync(out, { recursive: true });
const same = (a, b) => {
  try {
    return readFileSync(a).equals(readFileSync(b));
  } catch {
    return false;
  }
};
for (const [name, source] of Object.entries(fonts)) {
  const from = join(ui, "node_modules", source);
  const to = join(out, name);
  if (same(from, to)) continue;
  const part = `${to}.${process.pid}.part`;
  copyFileSync(from, part);
  renameSync(part, to);
}
