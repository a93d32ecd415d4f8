// Time from talvo's start until the backend is ready and until the page
// knows it, with the development stand-in: when the stand-in began to listen
// (the supervisor's next probe, at most 100 ms later, makes it ready), the
// "backend-status" ready event when the page was already listening, and the
// answer of `backend_port`, which the page asks first thing. Medians.
//   node backend_ready.mjs <talvo with the backend test page> <python> <work folder> <runs>
import fs from "node:fs";
import { Run } from "../tests/backend_e2e_run.mjs";

// A process's start in clock ticks (10 ms) since boot, from /proc.
const startTicks = (pid) => {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
};

const [bin, python, work, runs] = process.argv.slice(2);
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const spawned = [];
const backendListening = [];
const listening = [];
const readyEvent = [];
const port = [];
for (let i = 1; i <= Number(runs); i++) {
  const run = new Run(work, bin, `run-${i}`, { KELDA_PYTHON: python }).start();
  const answered = await run.until("backend_port", () => run.entry("port"), 60000);
  const ready = run.events().find((e) => e.state === "ready");
  const heard = run.entry("listening");
  const launch = await run.until("the stand-in's record", () => run.launches()[0]);
  backendListening.push(launch.listeningAt - run.startedAt);
  spawned.push((startTicks(launch.pid) - startTicks(run.child.pid)) * 10);
  listening.push(heard.at - run.startedAt);
  port.push(answered.at - run.startedAt);
  if (ready) readyEvent.push(ready.at - run.startedAt);
  console.log(
    `run ${i}: stand-in spawned ${spawned.at(-1)} ms, listening ${launch.listeningAt - run.startedAt} ms, page listening ${heard.at - run.startedAt} ms, ` +
      `ready event ${ready ? `${ready.at - run.startedAt} ms` : "before the page listened"}, ` +
      `backend_port answered ${answered.at - run.startedAt} ms`,
  );
  run.child.kill("SIGTERM");
  await run.exited;
}
console.log(
  `median of ${runs}: stand-in spawned ${median(spawned)} ms, listening ${median(backendListening)} ms; page listening ${median(listening)} ms; backend_port answered ${median(port)} ms; ` +
    `ready event ${readyEvent.length ? `${median(readyEvent)} ms (heard in ${readyEvent.length} runs)` : "never heard"}`,
);
