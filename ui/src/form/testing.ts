// Shared fixtures of the form editing tests: a cube's cage and a backend whose
// answers the test gives.
import type { ApplyResult, PreviewAnswer } from "../backend";
import type { Vec3 } from "../base/vec3";
import type { Op, PreviewKind } from "../session";
import { mainState } from "../store";
import type { Cage } from "./cage";
import type { FormBackend } from "./formBackend";

/** A unit cube's cage: 8 vertices, 6 quads. */
export function cubeCage(): Cage {
  const vertices: Vec3[] = [
    [0, 0, 0],
    [1, 0, 0],
    [1, 1, 0],
    [0, 1, 0],
    [0, 0, 1],
    [1, 0, 1],
    [1, 1, 1],
    [0, 1, 1],
  ];
  const faces = [
    [0, 3, 2, 1],
    [4, 5, 6, 7],
    [0, 1, 5, 4],
    [1, 2, 6, 5],
    [2, 3, 7, 6],
    [3, 0, 4, 7],
  ];
  return { vertices, faces, creases: [] };
}

interface Held<T> {
  resolve(value: T): void;
  reject(error: unknown): void;
}

/** A backend whose answers the test gives: each call waits until the test settles it. */
export class ScriptedFormBackend implements FormBackend {
  readonly previews: {
    op: Op;
    kind: PreviewKind;
    featureId?: string;
    answer: Held<PreviewAnswer | null>;
  }[] = [];
  readonly applied: { op: Op; answer: Held<ApplyResult> }[] = [];
  readonly requests: { method: string; params: Record<string, unknown>; answer: Held<unknown> }[] = [];
  readonly toasts: [string, string][] = [];
  readonly listeners = new Map<string, Set<(params: unknown) => void>>();
  cleared = 0;
  committed: number[] = [];

  docId = () => mainState().docId;
  document = () => mainState().document;
  preview(op: Op, kind: PreviewKind, featureId?: string) {
    return new Promise<PreviewAnswer | null>((resolve, reject) =>
      this.previews.push({ op, kind, featureId, answer: { resolve, reject } }),
    );
  }
  clearPreview() {
    this.cleared++;
  }
  apply(op: Op) {
    return new Promise<ApplyResult>((resolve, reject) =>
      this.applied.push({ op, answer: { resolve, reject } }),
    );
  }
  commitPreview(revision: number) {
    this.committed.push(revision);
  }
  request<T>(method: string, params: Record<string, unknown>) {
    return new Promise<T>((resolve, reject) =>
      this.requests.push({ method, params, answer: { resolve: resolve as (v: unknown) => void, reject } }),
    );
  }
  on(method: string, listener: (params: unknown) => void) {
    const set = this.listeners.get(method) ?? new Set();
    this.listeners.set(method, set);
    set.add(listener);
    return () => set.delete(listener);
  }
  notify(method: string, params: unknown) {
    for (const listener of this.listeners.get(method) ?? []) listener(params);
  }
  toast(kind: string, text: string) {
    this.toasts.push([kind, text]);
  }
}
