// Folding a solve's events into the store in the batches the feed makes: 20,000
// events (iterations, Newton steps, increments, phases) in batches of 200, as
// 2,000 events per second arrive in flushes 100 ms apart.
import { bench, describe } from "vitest";
import { foldUpdates, type JobUpdate } from "../src/fea/jobs";

const COUNT = 20_000;
const BATCH = 200;

function updates(): JobUpdate[] {
  const out: JobUpdate[] = [];
  for (let i = 0; i < COUNT; i++) {
    const seq = i + 1;
    const event =
      i % 50 === 0
        ? { seq, type: "increment", family: "load", fraction: i / COUNT, status: "converged" }
        : i % 3 === 0
          ? { seq, type: "step", residual: 1 / (1 + (i % 40)), change: 0.01, iteration: i % 40 }
          : { seq, type: "iter", k: seq, residual: Math.exp(-seq / 2000) };
    out.push({ job: { job_id: "j1", study_id: "s1", status: "running", seq }, event });
  }
  return out;
}

const all = updates();

describe("job fold", () => {
  bench("20,000 events in batches of 200", () => {
    let state = { jobs: {}, current: {}, events: {} };
    for (let i = 0; i < all.length; i += BATCH) state = foldUpdates(state, all.slice(i, i + BATCH));
  });
});
