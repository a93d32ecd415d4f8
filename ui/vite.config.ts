import { defineConfig } from "vitest/config";
import tailwindcss from "@tailwindcss/vite";
import optimizeLocales from "@react-aria/optimize-locales-plugin";

export default defineConfig({
  base: "/",
  // The page's texts are English and the widget library's locale is fixed to
  // en-US, so the library's strings for other languages stay out of the bundle.
  plugins: [tailwindcss(), optimizeLocales.vite({ locales: ["en-US"] })],
  // The shell's development build loads the page from this address.
  server: { host: "127.0.0.1", port: 5173, strictPort: true },
  // The extraction worker is a module worker of its own: one asset beside the page's.
  worker: { format: "es" },
  build: {
    outDir: "dist",
    emptyOutDir: true,
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
    setupFiles: ["src/ui/widgetsSetup.ts"],
    // Bounds that only end a hung test: on a machine loaded tenfold a dialog test in jsdom
    // took over the default five seconds.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
