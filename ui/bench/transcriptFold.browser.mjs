/**
 * Folding a loaded assistant transcript in headless Chromium: 50,000 events,
 * mostly streamed deltas (messages of 40 text deltas, thinking deltas, tools
 * and their results, turn ends), folded from empty as a finished load does.
 * The figure is the median and the slowest of several folds. Aim: under 100 ms.
 * Run with: node bench/transcriptFold.browser.mjs (EVENTS changes the load).
 */
import { bundle, withScriptPage } from "./harness.mjs";

const EVENTS = Number(process.env.EVENTS ?? 50_000);
const RUNS = 9;

const code = await bundle("../src/assistant/transcriptLoad.ts", {}, { name: "transcripts" });

await withScriptPage({ code }, async (page) => {
  const result = await page.evaluate(
    ({ count, runs }) => {
      const { beginLoad, finishLoad } = window.transcripts;
      const events = [];
      let seq = 0;
      const push = (event) => events.push({ seq: ++seq, ts: 1_700_000_000 + seq / 10, ...event });
      for (let m = 0; events.length < count; m++) {
        const id = "m" + m;
        push({ type: "user_message", text: "Make the wall 3 mm thicker" });
        for (let i = 0; i < 6 && events.length < count; i++)
          push({ type: "thinking_delta", message_id: id, index: 0, text: "considering the wall " });
        push({ type: "thinking", message_id: id });
        for (let i = 0; i < 40 && events.length < count; i++)
          push({ type: "assistant_delta", message_id: id, index: 1, text: "word " + i + " " });
        push({ type: "assistant_text", message_id: id, text: "The wall is now 3 mm thicker." });
        push({ type: "tool_use", tool_use_id: "t" + m, name: "apply_op", input: { op: "param.set" } });
        push({ type: "tool_result", tool_use_id: "t" + m, text: "ok" });
        push({ type: "turn_end", cost_usd: 0.01, duration_ms: 900 });
      }
      events.length = count;
      const times = [];
      let entries = 0;
      for (let r = 0; r < runs; r++) {
        const start = performance.now();
        const done = finishLoad(beginLoad(undefined, 1), 1, events);
        times.push(performance.now() - start);
        entries = done.transcript.entries.length;
      }
      times.sort((a, b) => a - b);
      return { median: times[Math.floor(runs / 2)], max: times[runs - 1], entries };
    },
    { count: EVENTS, runs: RUNS },
  );
  console.log(
    `fold of ${EVENTS} events → ${result.entries} entries: median ${result.median.toFixed(1)} ms, ` +
      `slowest ${result.max.toFixed(1)} ms (aim: under 100 ms)`,
  );
});
