// A stand-in for the shell's internal IPC object in tests: records every call,
// answers each command from a function or value, and raises events to the
// page's listeners as the shell would.

import type { InvokeArgs, InvokeOptions } from "./ipc";

export interface ShellCall {
  cmd: string;
  args: InvokeArgs | undefined;
  options: InvokeOptions | null | undefined;
}

/** An answer: a value, an Error (rejected with its message, as the shell does), or a function of the args. */
export type ShellAnswer = unknown | ((args: InvokeArgs | undefined) => unknown);

export interface FakeShell {
  calls: ShellCall[];
  answers: Map<string, ShellAnswer>;
  /** The calls of one command, by their arguments. */
  argsOf(cmd: string): unknown[];
  /** Raises a shell event to every listener of it. */
  emit(event: string, payload: unknown): void;
  remove(): void;
}

export function installFakeShell(answers: Record<string, ShellAnswer> = {}): FakeShell {
  const calls: ShellCall[] = [];
  const table = new Map<string, ShellAnswer>(Object.entries(answers));
  const callbacks = new Map<number, (data: unknown) => void>();
  const listeners = new Map<number, { event: string; handler: number }>();
  let nextCallback = 1;
  let nextEvent = 1;
  const ipc = {
    invoke(cmd: string, args?: InvokeArgs, options?: InvokeOptions | null) {
      calls.push({ cmd, args, options });
      if (cmd === "plugin:event|listen") {
        const { event, handler } = args as { event: string; handler: number };
        const id = nextEvent++;
        listeners.set(id, { event, handler });
        return Promise.resolve(id);
      }
      if (cmd === "plugin:event|unlisten") {
        listeners.delete((args as { eventId: number }).eventId);
        return Promise.resolve(null);
      }
      let answer = table.get(cmd);
      try {
        if (typeof answer === "function") answer = (answer as (a: unknown) => unknown)(args);
      } catch (error) {
        return Promise.reject(error instanceof Error ? error.message : error);
      }
      if (answer instanceof Error) return Promise.reject(answer.message);
      return Promise.resolve(answer ?? null).then((value) =>
        value instanceof Error ? Promise.reject(value.message) : value,
      );
    },
    transformCallback(fn: (data: unknown) => void) {
      callbacks.set(nextCallback, fn);
      return nextCallback++;
    },
    unregisterCallback(id: number) {
      callbacks.delete(id);
    },
  };
  Object.assign(globalThis, { __TALVO_IPC__: ipc, __TALVO_DESKTOP__: true });
  return {
    calls,
    answers: table,
    argsOf: (cmd) => calls.filter((c) => c.cmd === cmd).map((c) => c.args),
    emit(event, payload) {
      for (const [id, l] of listeners)
        if (l.event === event) callbacks.get(l.handler)?.({ event, id, payload });
    },
    remove() {
      const g = globalThis as Record<string, unknown>;
      delete g.__TALVO_IPC__;
      delete g.__TALVO_DESKTOP__;
    },
  };
}
