// The development backend for the Node test runner's suites: started the way
// the shell starts it, and ended when the test file ends.
import { after } from "node:test";
import { launchBackend } from "./backend.mjs";

export * from "./backend.mjs";

const started = new Set();
after(() => {
  for (const child of started) child.kill("SIGKILL");
});

export async function startBackend(env = {}) {
  return launchBackend(env, (child) => {
    started.add(child);
    child.on("exit", () => started.delete(child));
  });
}
