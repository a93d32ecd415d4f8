// The page's side of the shell's IPC channel. The shell's start-up script puts
// an internal IPC object and a presence flag on the global object; every call
// goes through that object. In a plain browser neither exists.

/** Request options of a call; only raw-body calls pass headers. */
export interface InvokeOptions {
  headers?: Record<string, string>;
}

/** Arguments: a JSON object, or raw bytes sent as the request body. */
export type InvokeArgs = Record<string, unknown> | ArrayBuffer | Uint8Array;

/** The shell's internal IPC object, as its start-up script defines it. */
export interface IpcInternals {
  invoke(cmd: string, args?: InvokeArgs, options?: InvokeOptions | null): Promise<unknown>;
  transformCallback(fn: (data: unknown) => void, once: boolean): number;
  unregisterCallback(id: number): void;
}

interface ShellGlobal {
  __TALVO_IPC__?: IpcInternals;
  __TALVO_DESKTOP__?: boolean;
}

export const NO_SHELL = "not running inside the Talvo desktop shell";

function shellGlobal(): ShellGlobal {
  return globalThis as unknown as ShellGlobal;
}

/** Whether the page runs inside the desktop shell. */
export function isDesktop(): boolean {
  return shellGlobal().__TALVO_DESKTOP__ === true && shellGlobal().__TALVO_IPC__ !== undefined;
}

/** The internal IPC object; throws in a plain browser. */
export function internals(): IpcInternals {
  const ipc = shellGlobal().__TALVO_IPC__;
  if (!isDesktop() || ipc === undefined) throw new Error(NO_SHELL);
  return ipc;
}

/**
 * Calls a shell command or plug-in command by name. Resolves with the JSON
 * answer (an ArrayBuffer for raw answers); rejects with the shell's error text.
 */
export async function invoke<T>(cmd: string, args: InvokeArgs = {}, options?: InvokeOptions): Promise<T> {
  return (await internals().invoke(cmd, args, options ?? null)) as T;
}
