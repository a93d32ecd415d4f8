// A scripted host and a fake viewport controller for the assembly's tests:
// requests answered by script (a value, a function of the params, an error,
// or held until the test lets them go), the ops applied, and the matrices the
// bodies were given.

import type { ApplyResult } from "../backend";
import { RpcError } from "../backend";
import type { BodyMeta } from "../mesh/qovr";
import type { Document } from "../schema";
import type { AssemblyHost, AssemblyViewport } from "./assemblyHost";
import type { AssemblyOp } from "./componentOps";

type Params = Record<string, unknown>;
export type Answer = unknown | ((params: Params) => unknown);

export class ScriptedAssemblyHost implements AssemblyHost {
  requests: { method: string; params: Params }[] = [];
  ops: AssemblyOp[] = [];
  answers = new Map<string, Answer>();
  applied: (op: AssemblyOp) => ApplyResult = (op) => ({ ok: true, revision: this.ops.length, op });
  refreshes = 0;
  activated: [string | null, string | null][] = [];
  file: { path: string; revision?: string | number | null } | null = null;
  shown: string[] = [];
  private holding = new Set<string>();
  private held: { method: string; settle: () => void }[] = [];

  answer(method: string, answer: (params: Params) => unknown): this;
  answer(method: string, answer: unknown): this;
  answer(method: string, answer: Answer): this {
    this.answers.set(method, answer);
    return this;
  }

  /** Requests of the method wait until `release` lets them go (until `hold(method, false)`). */
  hold(method: string, on = true): void {
    if (on) this.holding.add(method);
    else this.holding.delete(method);
  }

  /** Lets the oldest held request of the method go; false when none waits. */
  release(method: string): boolean {
    const at = this.held.findIndex((h) => h.method === method);
    if (at < 0) return false;
    this.held.splice(at, 1)[0].settle();
    return true;
  }

  sent(method: string): Params[] {
    return this.requests.filter((r) => r.method === method).map((r) => r.params);
  }

  async request(method: string, params: Params): Promise<unknown> {
    this.requests.push({ method, params });
    if (this.holding.has(method)) await new Promise<void>((settle) => this.held.push({ method, settle }));
    if (!this.answers.has(method))
      throw new RpcError({ code: -32601, message: "method not found: " + method });
    const answer = this.answers.get(method);
    const value = typeof answer === "function" ? (answer as (p: Params) => unknown)(params) : answer;
    if (value instanceof Error) throw value;
    return value;
  }

  async apply(op: AssemblyOp): Promise<ApplyResult> {
    this.ops.push(op);
    return this.applied(op);
  }

  async run(op: AssemblyOp): Promise<boolean> {
    return (await this.apply(op)).ok;
  }

  async refreshDoc(): Promise<void> {
    this.refreshes++;
  }

  activate(component: string | null, path: string | null = null): void {
    this.activated.push([component, path]);
  }

  async pickFile() {
    return this.file;
  }

  async showDocument(docId: string, _document: Document): Promise<void> {
    this.shown.push(docId);
  }
}

/** Settles every pending promise callback. */
export const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

type Point = { x: number; y: number; z: number };

export class FakeViewport implements AssemblyViewport {
  readonly canvas = { style: { cursor: "" } } as unknown as HTMLCanvasElement;
  toolActive = false;
  matrices = new Map<string, number[]>();
  /** What `hitPoint` answers; the test filter must accept the body. */
  hit: { bodyId: string; point: Point } | null = null;
  /** The view's direction; a pointer at (x, y) sends its ray from (x, -100, y) along it. */
  direction: [number, number, number] = [0, 1, 0];
  private listeners = new Set<() => void>();

  setBodyMatrix(id: string, matrix: number[] | null): void {
    if (matrix) this.matrices.set(id, matrix);
    else this.matrices.delete(id);
  }

  hitPoint(_x: number, _y: number, _bodyId?: string, test?: (bodyId: string) => boolean) {
    return this.hit && (!test || test(this.hit.bodyId)) ? this.hit : null;
  }

  rayAt(x: number, y: number) {
    const [dx, dy, dz] = this.direction;
    return { origin: { x, y: -100, z: y }, direction: { x: dx, y: dy, z: dz } };
  }

  getCameraState() {
    return { direction: this.direction };
  }

  project(p: number[]) {
    return { x: p[0] * 10, y: -p[1] * 10 };
  }

  onRender(listener: () => void) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Draws a frame: the render listeners run. */
  frame(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

/** A body of no geometry under the occurrence at `occurrence` (none: a body of the root). */
export const bodyMeta = (
  id: string,
  occurrence: string | undefined,
  more: Partial<BodyMeta> = {},
): BodyMeta =>
  ({
    id,
    name: id,
    feature_id: null,
    color: [1, 1, 1, 1],
    faces: [],
    edges: [],
    vertices: [],
    occurrence_id: occurrence,
    ...more,
  }) as BodyMeta;
