// The start-up hooks: later parts of the page (the desktop bridge, auto-save)
// join the page's start-up here, and the application root runs them.
//
// Work the first screen does not need (a finer reflection environment, say)
// waits here until the start-up has ended: the session has started and the
// start-up documents are open, or the start failed. On one event loop such work
// would otherwise hold the session's answers and the first documents back.

export interface StartupHook {
  /** Runs synchronously before anything is awaited; answers its clean-up. */
  early?: () => (() => void) | void;
  /** Runs once the session has started (not in mock mode). */
  afterSession?: () => Promise<void> | void;
}

const hooks: StartupHook[] = [];

export function onStartup(hook: StartupHook): void {
  hooks.push(hook);
}

/** The hooks in the order they joined. */
export function startupHooks(): readonly StartupHook[] {
  return hooks;
}

/** "idle": no start-up has begun (a test, a page part shown on its own); "running"; "ended". */
let phase: "idle" | "running" | "ended" = "idle";
const waiting = new Set<() => void>();

/**
 * Runs `work` in a task of its own once the page's start-up has ended, or soon when none is
 * running. Answers a cancel that drops it while it waits.
 */
export function afterStartup(work: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const run = () => {
    waiting.delete(run);
    timer = setTimeout(() => {
      timer = null;
      work();
    }, 0);
  };
  if (phase === "running") waiting.add(run);
  else run();
  return () => {
    waiting.delete(run);
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
}

/** The application root's start-up begins: work asked for from now waits for its end. */
export function startupBegins(): void {
  if (phase === "idle") phase = "running";
}

/** The start-up has ended, well or not: the waiting work runs, in the order it was asked for. */
export function startupEnds(): void {
  phase = "ended";
  for (const run of [...waiting]) run();
}
