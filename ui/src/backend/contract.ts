// The shape of one backend method: its wire name, what its params hold and how
// its answer is read. Every call the page makes goes through `call` with one of
// the records of `rpc` (methods/), so a method's name, params and answer are
// written once and a caller never spells a wire name or casts an answer.

import { asList, asRecord } from "../base/json";

/** A JSON object as the wire carries it: members the reader of the answer looks at one by one. */
export type JsonRecord = Record<string, unknown>;

/** Reads a raw answer into its declared shape; never throws on a loose answer, it reads what is there. */
export type Reader<A> = (raw: unknown) => A;

/** Anything that carries a call: the RPC client, a feature's host over the session, or a test's fake. */
export interface Caller {
  request(method: string, params?: unknown, timeoutMs?: number): Promise<unknown>;
}

declare const PARAMS: unique symbol;

/** The type of a method's params, carried at the type level only. */
export interface Takes<P> {
  readonly [PARAMS]?: (params: P) => void;
}

export interface Method<N extends string = string, P = never, A = unknown> extends Takes<P> {
  readonly name: N;
  readonly read: Reader<A>;
  /** The time-out this method needs beyond the client's default; a caller may still give its own. */
  readonly timeoutMs?: number;
}

/** Names the params type of a method: `method("doc.get", takes<{ doc_id: string }>(), readDoc)`. */
export const takes = <P>(): Takes<P> => ({});

export function method<N extends string, P, A>(
  name: N,
  _params: Takes<P>,
  read: Reader<A>,
  timeoutMs?: number,
): Method<N, P, A> {
  return timeoutMs === undefined ? { name, read } : { name, read, timeoutMs };
}

/** The params as sent: members whose value was not given are left out. */
export function sentParams(params: unknown): unknown {
  if (typeof params !== "object" || params === null || Array.isArray(params)) return params;
  const out: JsonRecord = {};
  for (const [key, value] of Object.entries(params)) if (value !== undefined) out[key] = value;
  return out;
}

/** Sends one call and reads its answer into the method's declared shape. */
export async function call<P, A>(
  via: Caller,
  m: Method<string, P, A>,
  params: P,
  timeoutMs?: number,
): Promise<A> {
  const timeout = timeoutMs ?? m.timeoutMs;
  const sent = sentParams(params);
  // A carrier's own default applies when neither the caller nor the method names a time-out.
  return m.read(
    await (timeout === undefined ? via.request(m.name, sent) : via.request(m.name, sent, timeout)),
  );
}

// ---- readers ------------------------------------------------------------------------------------

/** An answer the caller hands to its own domain reader as it came. */
export const readJson: Reader<unknown> = (raw) => raw;

/** An answer whose members the caller reads one by one; anything but an object reads as an empty one. */
export const readRecord: Reader<JsonRecord> = asRecord;

/** A list answer; anything but a list reads as an empty one. */
export const readList: Reader<unknown[]> = asList;

/** An answer the caller only waits for. */
export const readNothing: Reader<void> = () => undefined;

/** A record whose listed members are texts (empty when absent or not a text), beside the rest. */
export function readTexts<K extends string>(...keys: K[]): Reader<JsonRecord & Record<K, string>> {
  return (raw) => {
    const record = asRecord(raw);
    const out: JsonRecord = { ...record };
    for (const key of keys) out[key] = typeof record[key] === "string" ? record[key] : "";
    return out as JsonRecord & Record<K, string>;
  };
}
