// A host for the simulation calls in tests: a document with studies, methods
// answered by script (an answer, a function of the params, an error, or held
// until the test lets it go), and the operations and toasts it was given.

import { RPC_CODES, RpcError, type ApplyResult } from "../backend";
import type { Op } from "../session";
import type { FeaHost } from "./feaApi";

type Rec = Record<string, unknown>;

export type Answer = unknown | ((params: Rec) => unknown);

export class ScriptedHost implements FeaHost {
  doc: string | null = "doc-1";
  documentStudies: Rec[] = [];
  requests: { method: string; params: Rec; timeoutMs: number }[] = [];
  ops: Op[] = [];
  toasts: [string, string][] = [];
  answers = new Map<string, Answer>();
  /** Ops answered with these errors instead of success. */
  refuse: ((op: Op) => string | null) | null = null;
  /** Ops answered with this result, or failing with this error, instead of success. */
  applyAnswer: ((op: Op) => ApplyResult | Error) | null = null;
  branch = false;
  private held: { method: string; release: () => void }[] = [];
  private waiters: { method: string; n: number; resolve: () => void }[] = [];
  private holding = new Set<string>();

  /** Answers a method with a value, a function of the params, or (an Error) a failure. */
  answer(method: string, answer: Answer): this {
    this.answers.set(method, answer);
    return this;
  }

  /** Requests of the method wait until `release` lets them go. */
  hold(method: string): void {
    this.holding.add(method);
  }

  /** Lets the oldest held request of the method go; false when none waits. */
  release(method: string): boolean {
    const at = this.held.findIndex((h) => h.method === method);
    if (at < 0) return false;
    this.held.splice(at, 1)[0].release();
    return true;
  }

  count(method: string): number {
    return this.requests.filter((r) => r.method === method).length;
  }

  /** Settles once the method has been asked n times. */
  requested(method: string, n: number): Promise<void> {
    if (this.count(method) >= n) return Promise.resolve();
    return new Promise((resolve) => this.waiters.push({ method, n, resolve }));
  }

  async request(method: string, params: unknown, timeoutMs: number): Promise<unknown> {
    const p = (params ?? {}) as Rec;
    this.requests.push({ method, params: p, timeoutMs });
    for (const waiter of this.waiters.filter((w) => this.count(w.method) >= w.n)) {
      this.waiters.splice(this.waiters.indexOf(waiter), 1);
      waiter.resolve();
    }
    if (this.holding.has(method)) await new Promise<void>((release) => this.held.push({ method, release }));
    if (!this.answers.has(method))
      throw new RpcError({ code: RPC_CODES.methodNotFound, message: "method " + method + " not found" });
    const answer = this.answers.get(method);
    const value = typeof answer === "function" ? (answer as (params: Rec) => unknown)(p) : answer;
    if (value instanceof Error) throw value;
    return value;
  }

  async apply(op: Op): Promise<ApplyResult> {
    this.ops.push(op);
    const answer = this.applyAnswer?.(op);
    if (answer instanceof Error) throw answer;
    if (answer) return answer;
    const refusal = this.refuse?.(op) ?? null;
    if (refusal !== null)
      return { ok: false, revision: -1, errors: [{ code: "rejected", message: refusal }] };
    return { ok: true, revision: this.ops.length };
  }

  docId(): string | null {
    return this.doc;
  }

  studies(): Rec[] {
    return this.documentStudies;
  }

  toast(kind: string, text: string): void {
    this.toasts.push([kind, text]);
  }

  branchShown(): boolean {
    return this.branch;
  }
}
