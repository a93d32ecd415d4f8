// The one table of the backend's methods, keyed by the wire name's family and
// member: `rpc.doc.get` is "doc.get". Callers send through `call`; the mock
// server and the scripted test backend answer against the same types.

import type { Method } from "../contract";
import { assembly, component, exploded_view, motion, storyboard } from "./assembly";
import { branch, doc, feature, form, freeform, mesh, op, recompute, session, sketch } from "./document";
import { fea } from "./fea";
import { canvas, exchange, plugin } from "./files";
import { inspect, mesh_tools } from "./inspect";
import { fastener, library, sheet_metal } from "./library";
import { materials } from "./materials";
import { optimize } from "./optimise";
import { am } from "./print";
import { comment, drawing, pmi, report } from "./reports";
import { routing } from "./routing";
import { assistantSessions } from "./sessions";
import { diff, render, review, version } from "./versions";
import { context, selection, viewport } from "./viewport";

export * from "./document";
export type { InspectParams } from "./inspect";
export type { PanelParams } from "./assembly";
export { readReport, type ListedReport, type ReportAnswer } from "./reports";

export const rpc = {
  session: { ...session, ...assistantSessions },
  doc,
  op,
  branch,
  recompute,
  mesh,
  feature,
  form,
  freeform,
  sketch,
  component,
  assembly,
  exploded_view,
  motion,
  storyboard,
  fea,
  exchange,
  plugin,
  canvas,
  inspect,
  mesh_tools,
  library,
  fastener,
  sheet_metal,
  materials,
  optimize,
  am,
  report,
  drawing,
  pmi,
  comment,
  routing,
  version,
  review,
  diff,
  render,
  viewport,
  selection,
  context,
} as const;

type Rpc = typeof rpc;

/** Every method of the table. */
export type AnyMethod = { [F in keyof Rpc]: Rpc[F][keyof Rpc[F]] }[keyof Rpc];

export type MethodName = AnyMethod["name"];

export type MethodNamed<N extends MethodName> = Extract<AnyMethod, { name: N }>;

export type ParamsOf<N extends MethodName> = MethodNamed<N> extends Method<N, infer P, unknown> ? P : never;

export type AnswerOf<N extends MethodName> = MethodNamed<N> extends Method<N, never, infer A> ? A : never;

/**
 * What a server may send for a method: the answer's shape with any member left
 * out that its reader fills in; anything at all for an answer that is only waited for.
 */
export type Wire<A> = [A] extends [void]
  ? unknown
  : A extends readonly (infer E)[]
    ? Wire<E>[]
    : A extends object
      ? { [K in keyof A]?: Wire<A[K]> }
      : A;

export type WireAnswerOf<N extends MethodName> = Wire<AnswerOf<N>>;

/** The table as a list, for the code that serves or checks every method. */
export function allMethods(): AnyMethod[] {
  return Object.values(rpc).flatMap((family) => Object.values(family) as AnyMethod[]);
}
