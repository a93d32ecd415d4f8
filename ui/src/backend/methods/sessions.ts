// The assistant's sessions: their list, transcripts, messages, permissions and
// the providers and models they run on.

import { type JsonRecord, method, readJson, readRecord, takes } from "../contract";

type SessionId = { session_id: string };

export const assistantSessions = {
  list: method("session.list", takes<{ doc_id?: string | null }>(), readRecord),
  get: method("session.get", takes<SessionId & { after_seq?: number; limit?: number }>(), readRecord),
  create: method("session.create", takes<JsonRecord>(), readJson, 120_000),
  send: method("session.send", takes<SessionId & JsonRecord>(), readJson, 120_000),
  permission: method("session.permission", takes<SessionId & JsonRecord>(), readJson),
  interrupt: method("session.interrupt", takes<SessionId>(), readJson, 30_000),
  stop: method("session.stop", takes<SessionId>(), readJson, 30_000),
  archive: method("session.archive", takes<SessionId & { archived: boolean }>(), readJson, 30_000),
  update: method("session.update", takes<SessionId & JsonRecord>(), readJson, 30_000),
  image: method("session.image", takes<SessionId & { sha256: string }>(), readRecord),
  provider: method("session.provider", takes<JsonRecord>(), readJson, 30_000),
  settings: method("session.settings", takes<JsonRecord>(), readJson),
  configure: method("session.configure", takes<JsonRecord>(), readJson),
  set_key: method("session.set_key", takes<JsonRecord>(), readJson),
  models: method("session.models", takes<{ provider: string }>(), readRecord, 30_000),
  agents: method("session.agents", takes<JsonRecord>(), readRecord),
};
