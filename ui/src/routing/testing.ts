// A scripted host for the routing tests: ops answered by script (applied,
// refused, or held until the test lets them go), requests answered by method,
// and the toasts and previews the workspace asked for.

import type { Op } from "../session";
import { readRoute, type Route } from "./routeModel";
import type { OpAnswer, RoutingHost } from "./routingActions";

export class ScriptedRoutingHost implements RoutingHost {
  ops: Op[] = [];
  requests: { method: string; params: unknown }[] = [];
  previews: Op[] = [];
  toasts: { kind: string; text: string }[] = [];
  cleared = 0;
  committed: number[] = [];
  answerOp: (op: Op) => OpAnswer = () => ({ ok: true, revision: this.ops.length });
  answers = new Map<string, (params: unknown) => unknown>();
  private held: (() => void)[] = [];
  holdOps = false;
  holdPreviews = false;
  private heldPreviews: (() => void)[] = [];

  docId(): string | null {
    return "d-1";
  }

  async apply(op: Op): Promise<OpAnswer> {
    this.ops.push(op);
    if (this.holdOps) await new Promise<void>((go) => this.held.push(go));
    return this.answerOp(op);
  }

  /** Lets the oldest held op go. */
  release(): void {
    this.held.shift()?.();
  }

  releasePreview(): void {
    this.heldPreviews.shift()?.();
  }

  async request(method: string, params: unknown): Promise<unknown> {
    this.requests.push({ method, params });
    const answer = this.answers.get(method);
    if (!answer) throw new Error("method " + method + " not found");
    return answer(params);
  }

  toast(kind: "error" | "info", text: string): void {
    this.toasts.push({ kind, text });
  }

  async preview(op: Op): Promise<unknown> {
    this.previews.push(op);
    if (this.holdPreviews) await new Promise<void>((go) => this.heldPreviews.push(go));
    return null;
  }

  clearPreview(): void {
    this.cleared++;
  }

  commitPreview(revision: number): void {
    this.committed.push(revision);
  }
}

/** Lets queued promise callbacks run. */
export const settle = async (rounds = 5) => {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
};

/** A route record as the document holds it, with what a test does not name filled in. */
export function routeOf(fields: Record<string, unknown>): Route {
  return readRoute({ id: "r-1", name: "Line 1", kind: "pipe", nodes: [], segments: [], ...fields });
}
