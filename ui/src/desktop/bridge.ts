// The page's one road to the shell: named commands, the shell's events, the
// backend's address, and what a "backend-status" change means to the user.
// Every call is guarded by the shell-presence test; in a plain browser no
// command is ever called.

import { browserBackendUrl, desktopBackendUrl } from "../backend";
import { listen, type UnlistenFn } from "./event";
import { invoke, isDesktop, type InvokeArgs, type InvokeOptions } from "./ipc";

export { isDesktop };

/** Calls a shell command; rejects with the shell's error text (or NO_SHELL in a browser). */
export function invokeCommand<T>(cmd: string, args: InvokeArgs = {}, options?: InvokeOptions): Promise<T> {
  return invoke<T>(cmd, args, options);
}

/**
 * Calls a command that only reports state to the shell: a failure is a console
 * warning naming the command. Answers whether the call succeeded; in a browser
 * nothing is called and the answer is false.
 */
export async function reportToShell(cmd: string, args: InvokeArgs = {}): Promise<boolean> {
  if (!isDesktop()) return false;
  try {
    await invoke(cmd, args);
    return true;
  } catch (error) {
    console.warn(cmd, error);
    return false;
  }
}

/** Subscribes to a shell event's payload; the result removes the subscription. */
export function listenShellEvent<T>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  return listen<T>(event, (e) => handler(e.payload));
}

/** The file name of a path: the text after its last "/" or "\". */
export function fileNameOf(path: string): string {
  const at = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return path.slice(at + 1);
}

/** In the shell the port `backend_port` answers; in a browser the build-time setting or the default. */
export async function resolveBackendUrl(setting?: string | null): Promise<string> {
  if (isDesktop()) return desktopBackendUrl(await invokeCommand<number>("backend_port"));
  return browserBackendUrl(setting);
}

/** The payload of "backend-status". */
export interface StatusEvent {
  state: "starting" | "ready" | "restarting" | "failed" | "stopped";
  port: number | null;
  restarts: number;
  message: string | null;
}

export const BRIDGE_TEXTS = {
  restarting: (message: string | null) =>
    "The backend stopped unexpectedly" + (message ? " (" + message + ")" : "") + ". Restarting it…",
  restarted: "The backend was restarted and the document reloaded.",
  failed: (message: string | null) =>
    "The backend could not be restarted: " + (message || "unknown error") + ". Please restart Talvo.",
  cannotOpen: (name: string, text: string) => "Cannot open " + name + ": " + text,
  cannotReopen: (name: string, text: string) => "Could not reopen " + name + ": " + text,
  cannotClose: (text: string) => "Cannot close: " + text,
  demoEntry: (name: string) => "Open Demo: " + name.replace(/\.(talvo|kelda)$/, ""),
  startupFailed: (text: string) => "Cannot change the startup setting: " + text,
} as const;

export type StatusAction =
  { kind: "none" } | { kind: "reload" } | { kind: "toast"; toast: "info" | "error"; text: string };

/** The port of a backend URL: the digits after its last ":" at its end, or null. */
export function portOfUrl(url: string | null | undefined): number | null {
  const match = /:(\d+)$/.exec(url ?? "");
  return match ? Number(match[1]) : null;
}

/** What the page does on a "backend-status" event, given its current backend URL. */
export function backendStatusAction(event: StatusEvent, backendUrl: string | null): StatusAction {
  switch (event.state) {
    case "restarting":
      return { kind: "toast", toast: "error", text: BRIDGE_TEXTS.restarting(event.message) };
    case "ready": {
      if (!event.restarts) return { kind: "none" };
      const ours = portOfUrl(backendUrl);
      if (ours !== null && event.port != null && ours !== event.port) return { kind: "reload" };
      return { kind: "toast", toast: "info", text: BRIDGE_TEXTS.restarted };
    }
    case "failed":
      return { kind: "toast", toast: "error", text: BRIDGE_TEXTS.failed(event.message) };
    default:
      return { kind: "none" };
  }
}

/**
 * Offers the assistant's API key to the shell's keychain (null removes it).
 * True means the key now lives in the keychain; false that it was removed. The
 * key goes straight to the shell and is never logged.
 */
export function storeAssistantKey(key: string | null): Promise<boolean> {
  return invokeCommand<boolean>("assistant_key_store", { key }).then((answer) => answer === true);
}
