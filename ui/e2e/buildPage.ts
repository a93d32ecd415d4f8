// Builds the page once per run for the browser tests: the backend address setting
// points at a loopback port chosen here, where each test file's fake backend
// listens, and the stores are published on the window for the tests to read.
import { execFile } from "node:child_process";
import { createServer } from "node:net";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import type { TestProject } from "vitest/node";

const run = promisify(execFile);
const ui = fileURLToPath(new URL("..", import.meta.url));
export const PAGE_DIR = fileURLToPath(new URL("./.dist", import.meta.url));

declare module "vitest" {
  export interface ProvidedContext {
    backendPort: number;
    pageDir: string;
  }
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() =>
        typeof address === "object" && address ? resolve(address.port) : reject(new Error("no port")),
      );
    });
  });
}

export default async function setup(project: TestProject) {
  const backendPort = await freePort();
  await run("node", ["scripts/fonts.mjs"], { cwd: ui });
  await run("npx", ["vite", "build", "--outDir", PAGE_DIR, "--emptyOutDir", "--logLevel", "error"], {
    cwd: ui,
    // Vitest sets NODE_ENV to "test", which would bundle the development build of React.
    env: {
      ...process.env,
      NODE_ENV: "production",
      VITE_BACKEND_URL: "http://127.0.0.1:" + backendPort,
      VITE_TEST_HOOK: "1",
    },
    timeout: 170_000,
  });
  project.provide("backendPort", backendPort);
  project.provide("pageDir", PAGE_DIR);
}
