/** The material UI's road to the page's session: library requests, document operations, toasts. */
import { currentSession } from "../session";
import { mainState } from "../store";
import { NO_SESSION, type MaterialBackend } from "./actions";

export function sessionBackend(): MaterialBackend {
  return {
    request: (method, params, timeoutMs) => {
      const session = currentSession();
      if (session === null) return Promise.reject(new Error(NO_SESSION));
      return session.client.request(method, params, timeoutMs);
    },
    run: async (op) => {
      const session = currentSession();
      if (session === null) {
        mainState().toast("error", NO_SESSION);
        return false;
      }
      return session.run(op);
    },
    toast: (kind, text) => mainState().toast(kind, text),
    docId: () => mainState().docId,
    canWrite: () => mainState().permission === "write",
  };
}
