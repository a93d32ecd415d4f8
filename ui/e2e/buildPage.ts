// Builds the page once per run for the browser tests, with the stores published on
// the window for the tests to read. Its backend address is a placeholder that the
// harness's static server replaces with the port of the worker's fake backend, so
// test files run side by side, each with its own backend; the ports are chosen here.
import { execFile } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { createServer, type Server } from "node:net";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import type { TestProject } from "vitest/node";
import { BACKEND_PLACEHOLDER, E2E_WORKERS } from "./workers";

const run = promisify(execFile);
const ui = fileURLToPath(new URL("..", import.meta.url));
export const PAGE_DIR = fileURLToPath(new URL("./.dist", import.meta.url));

declare module "vitest" {
  export interface ProvidedContext {
    /** One loopback port per worker, in the order of the workers' numbers. */
    backendPorts: number[];
    pageDir: string;
  }
}

/**
 * The range the ports are drawn from: below the system's ephemeral range, which every
 * `listen(0)` server and outgoing connection on the machine takes its ports from, so no other
 * program's test server lands on a port a mock page reads its backend's health from.
 */
function portRange(): [number, number] {
  let low = 32768;
  try {
    const first = Number(
      readFileSync("/proc/sys/net/ipv4/ip_local_port_range", "utf8").trim().split(/\s+/)[0],
    );
    if (Number.isInteger(first) && first > 12000) low = first;
  } catch {
    // Not Linux: the usual default stands.
  }
  return [low - 10000, low];
}

/** Free loopback ports, all distinct and drawn at random from `portRange`: each is held until all are found. */
async function freePorts(count: number): Promise<number[]> {
  const [low, high] = portRange();
  const servers: Server[] = [];
  try {
    for (let tries = 0; servers.length < count; tries++) {
      if (tries === 1000) throw new Error("no free loopback port in " + low + "-" + high);
      const server = createServer();
      const port = low + Math.floor(Math.random() * (high - low));
      const bound = await new Promise<boolean>((resolve) => {
        server.once("error", () => resolve(false));
        server.listen(port, "127.0.0.1", () => resolve(true));
      });
      if (bound) servers.push(server);
    }
    return servers.map((server) => {
      const address = server.address();
      if (typeof address !== "object" || !address) throw new Error("no port");
      return address.port;
    });
  } finally {
    await Promise.all(servers.map((server) => new Promise((resolve) => server.close(resolve))));
  }
}

export default async function setup(project: TestProject) {
  const backendPorts = await freePorts(E2E_WORKERS);
  await run("node", ["scripts/fonts.mjs"], { cwd: ui });
  // The native lane of the test script builds the product's and talvo's test pages at the same
  // time; each build writes a folder of its own, so Vite's one-build lock is passed.
  await run(
    "npx",
    ["vite", "build", "--outDir", PAGE_DIR, "--emptyOutDir", "--bypass-lock", "--logLevel", "error"],
    {
      cwd: ui,
      // Vitest sets NODE_ENV to "test", which would bundle the development build of React.
      env: {
        ...process.env,
        NODE_ENV: "production",
        VITE_BACKEND_URL: BACKEND_PLACEHOLDER,
        VITE_TEST_HOOK: "1",
      },
      timeout: 170_000,
    },
  );
  const scripts = readdirSync(join(PAGE_DIR, "assets")).filter((name) => name.endsWith(".js"));
  if (
    !scripts.some((name) =>
      readFileSync(join(PAGE_DIR, "assets", name), "utf8").includes(BACKEND_PLACEHOLDER),
    )
  )
    throw new Error("the page build does not carry the backend address placeholder");
  project.provide("backendPorts", backendPorts);
  project.provide("pageDir", PAGE_DIR);
}
