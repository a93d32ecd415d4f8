// Listening to the shell's events ("backend-status", "open-files",
// "close-requested").
import { internals, invoke } from "./ipc";

/** The record a listener receives; the page reads only `payload`. */
export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => Promise<void>;

/** Subscribes to a shell event; the result removes the subscription. */
export async function listen<T>(event: string, handler: (e: ShellEvent<T>) => void): Promise<UnlistenFn> {
  const ipc = internals();
  const callback = ipc.transformCallback((data) => handler(data as ShellEvent<T>), false);
  let eventId: number;
  try {
    eventId = await invoke<number>("plugin:event|listen", {
      event,
      target: { kind: "Any" },
      handler: callback,
    });
  } catch (e) {
    ipc.unregisterCallback(callback);
    throw e;
  }
  return async () => {
    ipc.unregisterCallback(callback);
    await invoke<null>("plugin:event|unlisten", { event, eventId });
  };
}
