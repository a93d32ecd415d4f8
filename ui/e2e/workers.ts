// How the browser tests share the machine: the number of test files run side by
// side, and the backend address built into the test page in place of each
// worker's own.
import { availableParallelism } from "node:os";

/**
 * Each file runs a Chromium drawing with a software GPU. Two at once halve the run; more on a
 * busy machine only stretched every page load, one past its bound.
 */
export const E2E_WORKERS = Math.max(1, Math.min(2, Math.floor(availableParallelism() / 2)));

/** The test page's backend address until the static server puts a worker's port in its place. */
export const BACKEND_PLACEHOLDER = "http://talvo-e2e-backend.invalid:1";
