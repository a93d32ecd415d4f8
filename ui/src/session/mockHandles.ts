// The test hook's handles that act through the in-page mock backend: an agent's
// change set, an agent's edits on the shown document, and a dropped connection.
// Against a real backend they refuse, so a test never believes it acted.

import { mainState } from "../store";
import type { BackendSession } from "./backendSession";

export const HOOK_TEXTS = {
  notMock: "not running against the mock server",
  noDocument: "no document",
} as const;

/** What the handles use of the mock server; the session holds it untyped. */
interface MockServerHooks {
  apply(docId: string, op: unknown, actor: { kind: "agent"; id: string }, branch?: string): unknown;
  injectAgentChangeSet(docId: string, agentId: string, ops: unknown[], branchName?: string): string;
  disconnectAll(reason?: string): void;
}

function mockServer(session: BackendSession | null): MockServerHooks {
  if (!session?.mock || session.server === null || typeof session.server !== "object")
    throw new Error(HOOK_TEXTS.notMock);
  return session.server as MockServerHooks;
}

function shownDocument(docId?: string): string {
  const id = docId ?? mainState().docId;
  if (!id) throw new Error(HOOK_TEXTS.noDocument);
  return id;
}

export interface MockHandles {
  /** Opens an agent's change set on the shown document (or `docId`'s); gives its branch name. */
  injectAgentChangeSet(agentId: string, ops: unknown[], docId?: string): string;
  /** Applies the ops on main as the agent, one after another; gives each apply's answer. */
  applyAsAgent(agentId: string, ops: unknown[], docId?: string): unknown[];
  /** Drops every connection to the mock server; the client reconnects by itself. */
  disconnect(): void;
}

export function mockHandles(session: () => BackendSession | null): MockHandles {
  return {
    injectAgentChangeSet: (agentId, ops, docId) =>
      mockServer(session()).injectAgentChangeSet(shownDocument(docId), agentId, ops),
    applyAsAgent: (agentId, ops, docId) => {
      const server = mockServer(session());
      const id = shownDocument(docId);
      return ops.map((op) => server.apply(id, op, { kind: "agent", id: agentId }));
    },
    disconnect: () => mockServer(session()).disconnectAll(),
  };
}
