// The driver of talvo's end-to-end run, added to a build of the real page that
// publishes its test hook (window.__kelda). It runs the JavaScript the harness
// drops into the self-test folder (command-1.json, command-2.json, …) as the
// body of an async function of `k` (the hook) and `h` (the helpers below), and
// logs each answer and every toast the page shows. Each log entry is one line
// of ipc-reached.txt, written through `selftest_probe`.
const ipc = window.__TALVO_IPC__;
const AsyncFunction = (async () => {}).constructor;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// One call at a time, so the lines keep the order of the entries.
let logged = Promise.resolve();
function log(kind, value) {
  const from = JSON.stringify({ kind, at: Date.now(), value });
  logged = logged.then(() => ipc.invoke("selftest_probe", { from })).catch(() => {});
  return logged;
}

// Wide bounds: on a loaded machine the page and its backend may take long. Each
// command names the harness's own bound, which holds from then on.
let waitMs = 300000;
async function until(fn, what, ms = waitMs) {
  const end = Date.now() + ms;
  for (;;) {
    const value = fn();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await sleep(50);
  }
}

const visibleText = (el) => (el.textContent || "").replace(/\s+/g, " ").trim();

// Presses the button labelled `label` inside `root`, as a click would.
function press(label, root = document) {
  const buttons = [...root.querySelectorAll("button")];
  const button = buttons.find((b) => visibleText(b) === label);
  if (!button)
    throw new Error(`no button ${JSON.stringify(label)} among ${JSON.stringify(buttons.map(visibleText))}`);
  if (button.disabled) throw new Error("button " + JSON.stringify(label) + " is disabled");
  button.click();
}

// The open dialog (or alert) whose heading is `title`, or null.
function dialog(title) {
  const all = [...document.querySelectorAll('[role="dialog"], [role="alertdialog"]')];
  return all.find((d) => [...d.querySelectorAll("h2")].some((h) => visibleText(h) === title)) ?? null;
}

const helpers = { until, press, dialog, sleep, text: visibleText };

function watchToasts(hook) {
  const seen = new Set();
  const note = (state) => {
    for (const t of state.toasts) {
      if (seen.has(t.id)) continue;
      seen.add(t.id);
      void log("toast", { kind: t.kind, text: t.text });
    }
  };
  note(hook.mainStore.getState());
  hook.mainStore.subscribe(note);
}

async function main() {
  await log("started", null);
  const config = await ipc.invoke("selftest_config");
  const folder = config.pdf.slice(0, -"/report.pdf".length);
  const hook = await until(() => window.__kelda?.mainStore && window.__kelda, "the test hook");
  watchToasts(hook);
  await log("loaded", null);
  // A page loaded anew starts at the command the harness names, after those the old page ran.
  let first = 1;
  try {
    const bytes = await ipc.invoke("plugin:fs|read_file", { path: `${folder}/first-command.json` });
    first = JSON.parse(new TextDecoder().decode(new Uint8Array(bytes))).n;
  } catch {
    // No such file: the first start.
  }
  for (let n = first; ; n++) {
    let code;
    for (;;) {
      try {
        const bytes = await ipc.invoke("plugin:fs|read_file", { path: `${folder}/command-${n}.json` });
        const command = JSON.parse(new TextDecoder().decode(new Uint8Array(bytes)));
        code = command.code;
        waitMs = command.waitMs ?? waitMs;
        break;
      } catch {
        await sleep(50);
      }
    }
    let answer;
    try {
      answer = { ok: (await new AsyncFunction("k", "h", code)(window.__kelda, helpers)) ?? null };
    } catch (e) {
      answer = { err: String(e) + "\n" + (e && e.stack) };
    }
    await log("answer", { n, ...answer });
  }
}

main().catch((e) => log("fatal", String((e && e.stack) || e)));
