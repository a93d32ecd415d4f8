import { defineConfig } from "vitest/config";

export default defineConfig({
  base: "/",
  // The shell's development build loads the page from this address.
  server: { host: "127.0.0.1", port: 5173, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
  },
});
