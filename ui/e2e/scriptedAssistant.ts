// The assistant as the scripted backend plays it in browser tests.
import type { MethodName } from "../src/backend";
import type { Handler, ScriptedBackend } from "../src/session/scriptedBackend";

/** Gives the scripted backend the assistant: these sessions, the Claude app ready, default settings. */
export function scriptAssistant(backend: ScriptedBackend, sessions: unknown[] = []): void {
  const on = <M extends MethodName>(method: M, answer: Handler<M>) => backend.handlers.set(method, answer);
  on("session.list", () => ({ sessions }));
  on("session.provider", (p) => ({ provider: p.provider ?? "claude-code", available: true }));
  on("session.settings", () => ({
    default_provider: "claude-code",
    local: { base_url: "", model: null, vision: false },
    claude_api: { model: "", key: { set: false } },
  }));
  on("session.models", () => ({ models: [] }));
  // A transcript of no events; without the session's fields, the record shown stays as listed.
  on("session.get", () => ({ events: [] }));
}
