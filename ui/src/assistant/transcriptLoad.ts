// Loading a transcript while its events keep streaming in. A load pages
// through `session.get`; what arrives meanwhile waits in a buffer and is
// folded after the loaded events, so every event shows once and in order.
// Each load carries a token: only the newest load may change the transcript.

import { BUFFER_LIMIT, emptyTranscript, foldEvents, type SessionEvent, type Transcript } from "./transcript";

export const PAGE_LIMIT = 5_000;

/** A load begins: the entries stay, the buffer starts empty. */
export function beginLoad(t: Transcript | undefined, token: number): Transcript {
  return { ...(t ?? emptyTranscript()), fetching: token, buffer: [], overflow: false };
}

/**
 * A live event: folded when the transcript is loaded and no load runs, buffered
 * while one runs (past the buffer's size the load is marked to page on), else dropped.
 */
export function receiveEvent(t: Transcript | undefined, event: SessionEvent): Transcript | undefined {
  if (!t) return t;
  if (t.fetching !== null) {
    if (t.buffer.length < BUFFER_LIMIT) return { ...t, buffer: [...t.buffer, event] };
    return t.overflow ? t : { ...t, overflow: true };
  }
  if (t.loaded) return foldEvents(t, [event]);
  return t;
}

const seqOf = (e: SessionEvent) => (typeof e.seq === "number" ? e.seq : null);
const tsOf = (e: SessionEvent) => (typeof e.ts === "number" ? e.ts : Number.NEGATIVE_INFINITY);

/**
 * The load's events arrived. Only the load whose token is current changes the
 * transcript: entries are the fold of the loaded events (onto the held entries
 * when `onto` is set, for a load that pages on), then the buffered events that
 * have a `seq` or are newer than the last loaded one. `again` says the buffer
 * overflowed and the load must page on from `lastSeq`.
 */
export function finishLoad(
  t: Transcript | undefined,
  token: number,
  events: readonly SessionEvent[],
  onto = false,
): { transcript: Transcript | undefined; again: boolean } {
  if (!t || t.fetching !== token) return { transcript: t, again: false };
  const start = onto ? { entries: t.entries, lastSeq: t.lastSeq } : { entries: [], lastSeq: 0 };
  const loaded = foldEvents(start, events);
  const lastTs = events.length ? tsOf(events[events.length - 1]) : Number.NEGATIVE_INFINITY;
  const buffered = t.buffer.filter((e) => seqOf(e) !== null || tsOf(e) > lastTs);
  const folded = foldEvents(loaded, buffered);
  return {
    transcript: {
      ...t,
      entries: folded.entries,
      lastSeq: folded.lastSeq,
      loaded: true,
      fetching: null,
      buffer: [],
      overflow: false,
    },
    again: t.overflow,
  };
}

/** The load failed: a transcript loaded before keeps its buffered events. */
export function failLoad(t: Transcript | undefined, token: number): Transcript | undefined {
  if (!t || t.fetching !== token) return t;
  const kept = t.loaded ? foldEvents(t, t.buffer) : t;
  return { ...kept, fetching: null, buffer: [], overflow: false };
}

/**
 * Pages through a session's events from `afterSeq` until a page is short.
 * `get` answers one page; `each` sees every answer (its session fields).
 */
export async function pageEvents(
  get: (afterSeq: number, limit: number) => Promise<{ events?: unknown } & Record<string, unknown>>,
  afterSeq: number,
  each: (answer: Record<string, unknown>) => void = () => {},
): Promise<SessionEvent[]> {
  const all: SessionEvent[] = [];
  let after = afterSeq;
  for (;;) {
    const answer = await get(after, PAGE_LIMIT);
    each(answer);
    const events = (Array.isArray(answer.events) ? answer.events : []) as SessionEvent[];
    for (const e of events) all.push(e);
    for (let i = events.length - 1; i >= 0; i--) {
      const seq = seqOf(events[i]);
      if (seq !== null) {
        after = seq;
        break;
      }
    }
    if (events.length < PAGE_LIMIT) return all;
  }
}
