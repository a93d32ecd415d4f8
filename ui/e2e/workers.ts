// How the browser tests share the machine: the number of test files run side by
// side, and the backend address built into the test page in place of each
// worker's own.
import { availableParallelism } from "node:os";

/** Each file runs a Chromium drawing with a software GPU: half the cores, at most four. */
export const E2E_WORKERS = Math.max(1, Math.min(4, Math.floor(availableParallelism() / 2)));

/** The test page's backend address until the static server puts a worker's port in its place. */
export const BACKEND_PLACEHOLDER = "http://talvo-e2e-backend.invalid:1";
