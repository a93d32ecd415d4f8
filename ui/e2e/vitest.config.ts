// The page's browser tests: the built page in headless Chromium. Kept apart from
// the unit suite so that unit tests never need a browser.
import { defineConfig } from "vitest/config";
import { E2E_WORKERS } from "./workers";

export default defineConfig({
  test: {
    root: new URL("..", import.meta.url).pathname,
    include: ["e2e/**/*.e2e.ts"],
    environment: "node",
    globalSetup: ["e2e/buildPage.ts"],
    // Files run side by side; each worker's fake backend has a port of its own.
    maxWorkers: E2E_WORKERS,
    // Browser start and page loads on a loaded 2-core machine (a load alone took up to
    // 21 s, and a test may load twice); each step waits on an event.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    // expect.poll waits for the page to follow a click or a key as the harness's own waits do;
    // its default of one second is missed on a loaded machine.
    expect: { poll: { timeout: 50_000 } },
  },
});
