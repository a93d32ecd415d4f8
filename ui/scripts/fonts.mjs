// Copies the three embedded font families from their npm packages into
// public/fonts under the short names the page and index.html use.
import { copyFileSync, mkdirSync } from "node:fs";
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
for (const [name, source] of Object.entries(fonts)) {
  copyFileSync(join(ui, "node_modules", source), join(out, name));
}
