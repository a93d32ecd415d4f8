// Where the Routing workspace sends what it does: the document session in the page, a scripted
// fake in tests. The page sets it at start-up, before the workspace's actions have loaded.
import type { Op } from "../session";

export interface OpAnswer {
  ok: boolean;
  revision?: number;
  errors?: { message?: string }[];
  report?: unknown;
  op?: unknown;
}

export interface RoutingHost {
  docId(): string | null;
  apply(op: Op): Promise<OpAnswer>;
  request(method: string, params: unknown, timeoutMs: number): Promise<unknown>;
  toast(kind: "error" | "info", text: string): void;
  preview(op: Op): Promise<unknown>;
  clearPreview(): void;
  commitPreview(revision: number): void;
}

let host: RoutingHost | null = null;

/** The page's session is the host; tests put a scripted one in its place. */
export function setRoutingHost(next: RoutingHost | null): void {
  host = next;
}

export function routingHost(): RoutingHost {
  if (!host) throw new Error("the routing workspace is not installed");
  return host;
}
