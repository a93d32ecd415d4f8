/**
 * The assistant's chat under a stream: a transcript of ENTRIES entries (user
 * messages, answers in Markdown, tool calls with results) open in the panel of
 * the mock page in headless Chromium; then DELTAS `assistant_delta` events
 * arrive one at a time. The figure is the time from an event's arrival to the
 * chat's updated text in the page (mean, median, 95th percentile, maximum).
 * Run after a build: npm run build:page && node bench/assistantChat.browser.mjs
 * (PAGE_DIST measures another build; ENTRIES and DELTAS change the load).
 */
import { spread, withMockPage } from "./harness.mjs";

const ENTRIES = Number(process.env.ENTRIES ?? 2_000);
const DELTAS = Number(process.env.DELTAS ?? 300);

await withMockPage(
  {
    viewport: { width: 1400, height: 900 },
    ready: () => window.__kelda?.tabs.getState().tabs.length === 1,
    quiet: /404/,
  },
  async (page) => {
    await page.getByRole("button", { name: /^Assistant \(/ }).click();
    const result = await page.evaluate(
      async ({ entries, deltas }) => {
        const hook = window.__kelda;
        const docId = hook.mainStore.getState().docId;
        const store = hook.assistantStore.getState();
        store.set({
          supported: true,
          sessions: { s1: { id: "s1", doc_id: docId, title: "Bench", status: "running", last_activity: 1 } },
          transcripts: {
            s1: { entries: [], lastSeq: 0, loaded: true, fetching: null, buffer: [], overflow: false },
          },
          view: "chat",
          activeId: "s1",
        });
        // The transcript as the live stream leaves it: each event folded as it comes.
        const events = [];
        let seq = 0;
        while (events.length < entries) {
          const n = events.length;
          const ts = n;
          if (n % 4 === 0)
            events.push({ type: "user_message", seq: ++seq, ts, text: "Make the rib " + n + " mm thicker" });
          else if (n % 4 === 1)
            events.push({
              type: "assistant_text",
              seq: ++seq,
              ts,
              message_id: "m" + n,
              text: "Done: **rib " + n + "** is now thicker.\n\n- one\n- two\n\n`code " + n + "`",
            });
          else if (n % 4 === 2)
            events.push({
              type: "tool_use",
              seq: ++seq,
              ts,
              tool_use_id: "t" + n,
              name: "Bash",
              input: { command: "ls " + n },
            });
          else
            events.push({
              type: "tool_result",
              seq: ++seq,
              ts,
              tool_use_id: "t" + (n - 1),
              text: "file " + n,
            });
        }
        for (const event of events) hook.sessions.onEvent({ session_id: "s1", event });
        const find = () => document.querySelector('[role="log"][aria-label="Transcript"]');
        const deadline = performance.now() + 60_000;
        while (!find() || find().children.length < entries / 2) {
          if (performance.now() > deadline) throw new Error("the transcript never showed");
          await new Promise((r) => setTimeout(r, 10));
        }
        const log = find();
        const samples = [];
        let text = "";
        for (let i = 0; i < deltas; i++) {
          const word = "w" + i + " ";
          text += word;
          const shown = new Promise((resolve) => {
            const observer = new MutationObserver(() => {
              if (log.textContent.includes(text.trim())) {
                observer.disconnect();
                resolve(performance.now());
              }
            });
            observer.observe(log, { subtree: true, childList: true, characterData: true });
          });
          const start = performance.now();
          hook.sessions.onEvent({
            session_id: "s1",
            event: { type: "assistant_delta", seq: ++seq, ts: seq, message_id: "live", text: word },
          });
          samples.push((await shown) - start);
          await new Promise((r) => requestAnimationFrame(() => r()));
        }
        return { shown: log.children.length, samples };
      },
      { entries: ENTRIES, deltas: DELTAS },
    );
    const { mean, median, p95, max } = spread(result.samples);
    console.log(`${ENTRIES} entries (${result.shown} shown at the top level), ${DELTAS} deltas`);
    console.log(
      `delta to updated chat: mean ${mean.toFixed(2)} ms, median ${median.toFixed(2)} ms, p95 ${p95.toFixed(2)} ms, max ${max.toFixed(2)} ms (aim: under 16 ms)`,
    );
  },
);
