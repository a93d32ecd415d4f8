// The start-up hooks: later parts of the page (the desktop bridge, auto-save)
// join the page's start-up here, and the application root runs them.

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
