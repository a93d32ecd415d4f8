import { defineConfig } from "vitest/config";
import tailwindcss from "@tailwindcss/vite";
import optimizeLocales from "@react-aria/optimize-locales-plugin";
import { startupPage } from "./pagebuild/startupPage.ts";
import type { Plugin } from "vite";

/**
 * The widget library's default locale is en-US, as the page's is. The library would ask the
 * browser for it as its module loads, through the browser's date formatting, whose first use
 * costs the page's start tens of milliseconds, and would watch for the browser's language in
 * every widget that reads the locale; the page fixes its locale, so the default is told, not asked.
 */
function fixedDefaultLocale(): Plugin {
  const DEFAULT_LOCALE = /\/react-aria\/dist\/private\/i18n\/useDefaultLocale\.mjs$/;
  return {
    name: "fixed-default-locale",
    enforce: "pre",
    load(id) {
      if (!DEFAULT_LOCALE.test(id)) return null;
      return [
        'const locale = { locale: "en-US", direction: "ltr" };',
        "export function getDefaultLocale() { return locale; }",
        "export function useDefaultLocale() { return locale; }",
      ].join("\n");
    },
  };
}

export default defineConfig({
  base: "/",
  // The page's texts are English and the widget library's locale is fixed to
  // en-US, so the library's strings for other languages stay out of the bundle.
  // The viewport's chunk is asked for as the frame is first drawn: the HTML has it fetched at once.
  plugins: [
    tailwindcss(),
    optimizeLocales.vite({ locales: ["en-US"] }),
    fixedDefaultLocale(),
    startupPage({ preload: ["/src/viewport/ViewportPanel.tsx"] }),
  ],
  // The shell's development build loads the page from this address.
  server: { host: "127.0.0.1", port: 5173, strictPort: true },
  // The extraction worker is a module worker of its own: one asset beside the page's.
  worker: { format: "es" },
  build: {
    outDir: "dist",
    emptyOutDir: true,
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx", "pagebuild/**/*.test.ts"],
    environment: "node",
    setupFiles: ["src/ui/widgetsSetup.ts"],
    // Bounds that only end a hung test: on a machine loaded tenfold a dialog test in jsdom
    // took over the default five seconds.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
