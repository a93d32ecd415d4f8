import { describe, expect, it } from "vitest";
import { emptyTranscript, foldEvents, groupEntries, type SessionEvent } from "./transcript";
import { beginLoad, failLoad, finishLoad, pageEvents, receiveEvent } from "./transcriptLoad";

const fold = (events: SessionEvent[]) => foldEvents(emptyTranscript(), events).entries;

describe("folding one event of each type", () => {
  const cases: [string, SessionEvent[], unknown[]][] = [
    [
      "user_message",
      [{ type: "user_message", seq: 1, ts: 5, text: "hi", context: { anchors: ["a"], screenshot: "s" } }],
      [
        {
          kind: "user",
          key: "s1",
          ts: 5,
          text: "hi",
          anchors: ["a"],
          screenshot: "s",
          images: [],
          attachments: [],
        },
      ],
    ],
    [
      "two deltas then the text, replaced in place",
      [
        { type: "assistant_delta", seq: 1, ts: 1, message_id: "m", index: 0, text: "He" },
        { type: "assistant_delta", seq: 2, ts: 2, message_id: "m", index: 0, text: "llo" },
        { type: "tool_use", seq: 3, ts: 3, tool_use_id: "u", name: "Bash" },
        { type: "assistant_text", seq: 4, ts: 4, message_id: "m", text: "Hello!" },
      ],
      [
        { kind: "assistant", key: "d:m:0", text: "Hello!", streaming: false, ts: 1 },
        { kind: "tool", key: "tool:u", name: "Bash", input: {}, result: null },
      ],
    ],
    [
      "thinking deltas, tokens and the end",
      [
        { type: "thinking_delta", seq: 1, ts: 10, message_id: "m", index: 0, text: "hm" },
        { type: "thinking_delta", seq: 2, ts: 10.5, message_id: "m", index: 0, text: "" },
        { type: "thinking_tokens", seq: 3, ts: 11, tokens: 40 },
        { type: "thinking", seq: 4, ts: 12.25, message_id: "m" },
      ],
      [
        {
          kind: "thinking",
          key: "dt:m:0",
          text: "hm",
          streaming: false,
          durationMs: 2250,
          tokens: 40,
          ts: 10,
        },
      ],
    ],
    [
      "a tool and its result and subagent",
      [
        { type: "tool_use", seq: 1, ts: 1, tool_use_id: "t", name: "Task", input: { a: 1 } },
        { type: "tool_result", seq: 2, ts: 2, tool_use_id: "t", text: "ok", images: 2 },
        { type: "subagent", seq: 3, ts: 3, tool_use_id: "t", state: "running", background: true },
        { type: "subagent", seq: 4, ts: 4, tool_use_id: "t", state: "done", duration_ms: 9 },
      ],
      [
        {
          kind: "tool",
          key: "tool:t",
          input: { a: 1 },
          result: { is_error: false, text: "ok", images: 2, imageRefs: [] },
          subagent: { state: "done", background: true, summary: null, durationMs: 9 },
        },
      ],
    ],
    [
      "an orphan tool_result",
      [{ type: "tool_result", seq: 1, ts: 1, tool_use_id: "x", is_error: true }],
      [
        {
          kind: "tool",
          key: "tool:x",
          name: "tool",
          result: { is_error: true, text: "", images: 0, imageRefs: [] },
        },
      ],
    ],
    [
      "a subagent without its tool",
      [{ type: "subagent", seq: 1, ts: 1, tool_use_id: "x", state: "running" }],
      [],
    ],
    [
      "a permission asked and decided by an agent",
      [
        { type: "permission_request", seq: 1, ts: 1, request_id: "r", tool_name: "Bash" },
        {
          type: "permission_decision",
          seq: 2,
          ts: 2,
          request_id: "r",
          allow: true,
          by: { kind: "agent", id: "a" },
        },
      ],
      [
        {
          kind: "permission",
          key: "perm:r",
          request: { request_id: "r", tool_name: "Bash" },
          decision: { allow: true, remember: false, rememberIgnored: false, rules: [], by: "agent:a" },
          cancelled: false,
        },
      ],
    ],
    [
      "a permission cancelled",
      [
        { type: "permission_request", seq: 1, ts: 1, request_id: "r" },
        { type: "permission_cancelled", seq: 2, ts: 2, request_id: "r" },
      ],
      [{ kind: "permission", cancelled: true, decision: null }],
    ],
    [
      "denied by settings",
      [{ type: "permission_denied", seq: 1, ts: 1, tool_name: "Bash", message: "x" }],
      [{ kind: "notice", key: "s1", tone: "warn", text: "Bash was denied by your Claude settings: x" }],
    ],
    [
      "interrupt",
      [{ type: "interrupt", seq: 1, ts: 1, by: { kind: "user", id: "u" } }],
      [{ kind: "notice", tone: "info", text: "Interrupted by you" }],
    ],
    [
      "turn_end finishes what streams",
      [
        { type: "assistant_delta", seq: 1, ts: 1, message_id: "m", index: 0, text: "a" },
        { type: "thinking_delta", seq: 2, ts: 1, message_id: "m", index: 1, text: "b" },
        { type: "turn_end", seq: 3, ts: 3, cost_usd: 0.5 },
      ],
      [
        { kind: "assistant", streaming: false },
        { kind: "thinking", streaming: false, durationMs: 2000 },
        {
          kind: "turn_end",
          key: "s3",
          isError: false,
          interrupted: false,
          costUsd: 0.5,
          durationMs: null,
          errors: [],
        },
      ],
    ],
    [
      "review",
      [{ type: "review", seq: 1, ts: 1, summary: { text: "t" } }],
      [{ kind: "review", summary: { text: "t" } }],
    ],
    ["status running adds nothing", [{ type: "status", seq: 1, ts: 1, status: "running" }], []],
    [
      "status failed",
      [{ type: "status", seq: 1, ts: 1, status: "failed", error: { message: "x" } }],
      [{ kind: "status", status: "failed", reason: "", error: { message: "x" } }],
    ],
    [
      "error by code",
      [{ type: "error", seq: 1, ts: 1, code: "E1" }],
      [{ kind: "notice", tone: "error", text: "E1" }],
    ],
    [
      "queued",
      [{ type: "queued", seq: 1, ts: 1, limit: 2 }],
      [{ kind: "notice", text: "Waiting for a free assistant slot (2 at once)" }],
    ],
    [
      "branch_closed",
      [{ type: "branch_closed", seq: 1, ts: 1, branch: "agent/a", result: "accepted" }],
      [{ text: "agent/a accepted" }],
    ],
    [
      "doc_activated",
      [{ type: "doc_activated", seq: 1, ts: 1, doc_id: "d", name: "Bracket" }],
      [{ text: "Opened Bracket in the app" }],
    ],
    [
      "configured",
      [{ type: "configured", seq: 1, ts: 1, model: "opus", approve_all: true }],
      [
        {
          text: "Settings changed: model opus, effort default, ask before every tool (from the next message)",
        },
      ],
    ],
    ["an event without seq keys by ts", [{ type: "review", ts: 7 }], [{ key: "t7" }]],
    ["an unknown type", [{ type: "whatever", seq: 1, ts: 1 }], []],
  ];
  it.each(cases)("%s", (_name, events, expected) => {
    const entries = fold(events);
    expect(entries).toHaveLength(expected.length);
    expected.forEach((e, i) => expect(entries[i]).toMatchObject(e as object));
  });

  it("skips an event at or below the last seq, and an event without seq leaves lastSeq", () => {
    const t = foldEvents(emptyTranscript(), [
      { type: "review", seq: 4, ts: 1 },
      { type: "review", seq: 4, ts: 2 },
      { type: "review", seq: 3, ts: 3 },
      { type: "review", ts: 4 },
    ]);
    expect(t.entries.map((e) => e.key)).toEqual(["s4", "t4"]);
    expect(t.lastSeq).toBe(4);
  });

  it("keeps earlier entry objects untouched", () => {
    const first = foldEvents(emptyTranscript(), [
      { type: "assistant_delta", seq: 1, ts: 1, message_id: "m", index: 0, text: "a" },
    ]);
    const before = first.entries[0];
    const next = foldEvents(first, [
      { type: "assistant_delta", seq: 2, ts: 1, message_id: "m", index: 0, text: "b" },
    ]);
    expect(before).toMatchObject({ text: "a" });
    expect(next.entries[0]).toMatchObject({ text: "ab" });
  });

  it("nests entries whose parent names a tool of the transcript", () => {
    const entries = fold([
      { type: "tool_use", seq: 1, ts: 1, tool_use_id: "t", name: "Task" },
      { type: "assistant_delta", seq: 2, ts: 2, message_id: "m", index: 0, text: "x", parent: "t" },
      { type: "assistant_delta", seq: 3, ts: 2, message_id: "n", index: 0, text: "y", parent: "gone" },
    ]);
    const { top, children } = groupEntries(entries);
    expect(top.map((e) => e.key)).toEqual(["tool:t", "d:n:0"]);
    expect(children.get("tool:t")!.map((e) => e.key)).toEqual(["d:m:0"]);
  });
});

describe("loading a transcript", () => {
  const review = (seq: number | undefined, ts: number): SessionEvent =>
    seq === undefined ? { type: "review", ts } : { type: "review", seq, ts };

  it("pages 12,000 events in three asks from after_seq 0, each of limit 5000", async () => {
    const asked: [number, number][] = [];
    const events = await pageEvents(async (after, limit) => {
      asked.push([after, limit]);
      const n = Math.min(limit, 12_000 - after);
      return { events: Array.from({ length: n }, (_, i) => review(after + i + 1, after + i + 1)) };
    }, 0);
    expect(asked).toEqual([
      [0, 5000],
      [5000, 5000],
      [10000, 5000],
    ]);
    expect(events).toHaveLength(12_000);
  });

  it("shows events of the load once and those that came meanwhile after them", () => {
    let t = beginLoad(undefined, 1);
    t = receiveEvent(t, review(2, 2))!; // also in the load
    t = receiveEvent(t, review(4, 4))!;
    t = receiveEvent(t, review(undefined, 1))!; // older than the load's last: dropped
    t = receiveEvent(t, review(undefined, 9))!;
    const done = finishLoad(t, 1, [review(1, 1), review(2, 2), review(3, 3)]);
    expect(done.again).toBe(false);
    expect(done.transcript!.entries.map((e) => e.key)).toEqual(["s1", "s2", "s3", "s4", "t9"]);
    expect(done.transcript).toMatchObject({ loaded: true, fetching: null, buffer: [], lastSeq: 4 });
    // After the load, live events fold at once.
    expect(receiveEvent(done.transcript, review(5, 5))!.entries).toHaveLength(6);
  });

  it("drops events before any load and ignores a transcript that was never opened", () => {
    expect(receiveEvent(undefined, review(1, 1))).toBeUndefined();
    const idle = { ...beginLoad(undefined, 1), fetching: null };
    expect(receiveEvent(idle, review(1, 1))).toBe(idle);
  });

  it("marks an overflowing load and pages on from lastSeq instead of leaving a gap", async () => {
    let t = beginLoad(undefined, 1);
    for (let s = 2; s <= 5_002; s++) t = receiveEvent(t, review(s, s))!;
    expect(t.buffer).toHaveLength(5_000);
    expect(t.overflow).toBe(true);
    const done = finishLoad(t, 1, [review(1, 1)]);
    expect(done.again).toBe(true);
    expect(done.transcript!.lastSeq).toBe(5_001);
    // The next load pages from there and folds onto what is held.
    const again = beginLoad(done.transcript, 2);
    const asked: number[] = [];
    const rest = await pageEvents(async (after) => {
      asked.push(after);
      return { events: [review(5_002, 5_002)] };
    }, again.lastSeq);
    expect(asked).toEqual([5_001]);
    const final = finishLoad(again, 2, rest, true).transcript!;
    expect(final.entries).toHaveLength(5_002);
    expect(final.lastSeq).toBe(5_002);
  });

  it("lets only the newest of two overlapping loads change the transcript", () => {
    const first = beginLoad(undefined, 1);
    const second = beginLoad(first, 2);
    const stale = finishLoad(second, 1, [review(1, 1)]);
    expect(stale.transcript).toBe(second);
    expect(failLoad(second, 1)).toBe(second);
    const current = finishLoad(second, 2, [review(1, 1), review(2, 2)]).transcript!;
    expect(current.entries).toHaveLength(2);
  });

  it("keeps a loaded transcript's buffered events when a reload fails", () => {
    const loaded = finishLoad(beginLoad(undefined, 1), 1, [review(1, 1)]).transcript!;
    let t = beginLoad(loaded, 2);
    t = receiveEvent(t, review(2, 2))!;
    const failed = failLoad(t, 2)!;
    expect(failed.entries.map((e) => e.key)).toEqual(["s1", "s2"]);
    expect(failed).toMatchObject({ fetching: null, buffer: [] });
  });
});

describe("folding in one run, event by event and in chunks", () => {
  /** A seeded stream of the event types that change entries in place. */
  function stream(seed: number, count: number): SessionEvent[] {
    let s = seed;
    const random = () => ((s = (s * 16807) % 2147483647) - 1) / 2147483646;
    const pick = <T>(list: readonly T[]) => list[Math.floor(random() * list.length)];
    const messages = ["m1", "m2", "m3"];
    const events: SessionEvent[] = [];
    for (let seq = 1; seq <= count; seq++) {
      const m = pick(messages);
      const roll = random();
      // Some events repeat the last seq, some carry none.
      const base =
        roll < 0.05
          ? { seq: seq - 1, ts: seq / 4, message_id: m }
          : roll < 0.08
            ? { ts: seq / 4, message_id: m }
            : { seq, ts: seq / 4, message_id: m };
      const type = pick([
        "assistant_delta",
        "assistant_delta",
        "thinking_delta",
        "thinking_tokens",
        "assistant_text",
        "thinking",
        "tool_use",
        "tool_result",
        "subagent",
        "turn_end",
        "permission_request",
        "permission_decision",
        "permission_cancelled",
        "user_message",
        "status",
        "queued",
      ]);
      const tool = "t" + Math.floor(random() * 4);
      events.push({
        ...base,
        type,
        index: Math.floor(random() * 2),
        text: random() < 0.2 ? "" : "x" + seq,
        tokens: seq,
        tool_use_id: tool,
        request_id: tool,
        allow: true,
        state: "running",
        status: pick(["running", "failed", "done"]),
        limit: 2,
        ...(random() < 0.3 ? { parent: tool } : {}),
      });
    }
    return events;
  }

  it.each(Array.from({ length: 24 }, (_, i) => i + 1))("agrees with the plain fold for stream %i", (seed) => {
    const events = stream(seed, 600);
    const fast = foldEvents(emptyTranscript(), events);
    const plain = plainFold(events);
    expect(fast.entries).toEqual(plain.entries);
    expect(fast.lastSeq).toBe(plain.lastSeq);
  });

  it.each([1, 2, 3, 4, 5, 6, 7, 8])("gives the same entries for stream %i", (seed) => {
    const events = stream(seed, 400);
    const whole = foldEvents(emptyTranscript(), events);
    let single = emptyTranscript();
    for (const e of events) single = foldEvents(single, [e]);
    let chunked = emptyTranscript();
    for (let at = 0; at < events.length; at += 1 + (at % 37))
      chunked = foldEvents(chunked, events.slice(at, at + 1 + (at % 37)));
    expect(single.entries).toEqual(whole.entries);
    expect(chunked.entries).toEqual(whole.entries);
    expect(single.lastSeq).toBe(whole.lastSeq);
  });
});

/**
 * The fold written plainly from its table, with linear searches and a fresh
 * list per event: the reference the indexed fold is checked against.
 */
function plainFold(events: readonly SessionEvent[]): { entries: unknown[]; lastSeq: number } {
  type E = Record<string, unknown> & { kind: string; key: string };
  let entries: E[] = [];
  let lastSeq = 0;
  const lastIndex = (test: (e: E) => boolean) => {
    for (let i = entries.length - 1; i >= 0; i--) if (test(entries[i])) return i;
    return -1;
  };
  const firstIndex = (test: (e: E) => boolean) => entries.findIndex(test);
  const put = (i: number, e: E) => (entries = entries.map((x, j) => (j === i ? e : x)));
  const push = (e: E) => (entries = [...entries, e]);
  const str = (v: unknown) => (typeof v === "string" ? v : "");
  const num = (v: unknown) => (typeof v === "number" ? v : null);
  for (const ev of events) {
    const seq = num(ev.seq);
    if (seq !== null) {
      if (seq <= lastSeq) continue;
      lastSeq = seq;
    }
    const ts = num(ev.ts) ?? 0;
    const key = seq !== null ? "s" + seq : "t" + ts;
    const messageId = str(ev.message_id);
    const parent = typeof ev.parent === "string" ? ev.parent : null;
    const notice = (text: string, tone: string) => push({ kind: "notice", key, ts, text, tone });
    const toolKey = "tool:" + str(ev.tool_use_id);
    const permKey = "perm:" + str(ev.request_id);
    switch (ev.type) {
      case "user_message": {
        const context = (ev.context ?? {}) as Record<string, unknown>;
        push({
          kind: "user",
          key,
          ts,
          text: str(ev.text),
          anchors: Array.isArray(context.anchors) ? context.anchors : [],
          screenshot: context.screenshot ?? null,
          images: Array.isArray(ev.images) ? ev.images : [],
          attachments: Array.isArray(ev.attachments) ? ev.attachments : [],
        });
        break;
      }
      case "assistant_delta": {
        const k = "d:" + messageId + ":" + String(ev.index ?? 0);
        const i = lastIndex((e) => e.kind === "assistant" && e.key === k && e.streaming === true);
        if (i >= 0) put(i, { ...entries[i], text: str(entries[i].text) + str(ev.text) });
        else push({ kind: "assistant", key: k, ts, messageId, text: str(ev.text), streaming: true, parent });
        break;
      }
      case "assistant_text": {
        const i = firstIndex(
          (e) => e.kind === "assistant" && e.messageId === messageId && e.streaming === true,
        );
        if (i >= 0) put(i, { ...entries[i], text: str(ev.text), streaming: false });
        else push({ kind: "assistant", key, ts, messageId, text: str(ev.text), streaming: false, parent });
        break;
      }
      case "thinking_delta": {
        const k = "dt:" + messageId + ":" + String(ev.index ?? 0);
        const i = lastIndex((e) => e.kind === "thinking" && e.key === k && e.streaming === true);
        if (i >= 0) {
          if (str(ev.text)) put(i, { ...entries[i], text: str(entries[i].text) + str(ev.text) });
        } else
          push({
            kind: "thinking",
            key: k,
            ts,
            messageId,
            text: str(ev.text),
            streaming: true,
            redacted: false,
            parent,
            durationMs: null,
            tokens: null,
          });
        break;
      }
      case "thinking_tokens": {
        const given = typeof ev.message_id === "string";
        const i = lastIndex(
          (e) => e.kind === "thinking" && e.streaming === true && (!given || e.messageId === messageId),
        );
        if (i >= 0) put(i, { ...entries[i], tokens: num(ev.tokens) });
        break;
      }
      case "thinking": {
        const i = firstIndex(
          (e) => e.kind === "thinking" && e.messageId === messageId && e.streaming === true,
        );
        const s = i >= 0 ? entries[i] : null;
        const done: E = {
          kind: "thinking",
          key: s ? s.key : key,
          ts: s ? (s.ts as number) : ts,
          messageId,
          text: typeof ev.text === "string" ? ev.text : s ? str(s.text) : "",
          streaming: false,
          redacted: ev.redacted === true,
          // The finished entry keeps the streamed one's parent, else takes the event's.
          parent: (s?.parent as string | null) ?? parent,
          durationMs: num(ev.duration_ms) ?? (s ? Math.round((ts - (s.ts as number)) * 1000) : null),
          tokens: num(ev.tokens) ?? (s ? (s.tokens as number | null) : null),
        };
        if (i >= 0) put(i, done);
        else push(done);
        break;
      }
      case "tool_use":
        push({
          kind: "tool",
          key: toolKey,
          ts,
          name: str(ev.name),
          server: typeof ev.server === "string" ? ev.server : null,
          tool: typeof ev.tool === "string" ? ev.tool : null,
          input: ev.input ?? {},
          parent,
          result: null,
          subagent: null,
        });
        break;
      case "tool_result": {
        const result = {
          is_error: ev.is_error === true,
          text: str(ev.text),
          images: num(ev.images) ?? 0,
          imageRefs: Array.isArray(ev.image_refs) ? ev.image_refs : [],
        };
        const i = lastIndex((e) => e.kind === "tool" && e.key === toolKey);
        if (i >= 0) put(i, { ...entries[i], result });
        else
          push({
            kind: "tool",
            key: toolKey,
            ts,
            name: "tool",
            server: null,
            tool: null,
            input: {},
            parent,
            result,
            subagent: null,
          });
        break;
      }
      case "subagent": {
        const i = lastIndex((e) => e.kind === "tool" && e.key === toolKey);
        if (i < 0) break;
        const before = entries[i].subagent as Record<string, unknown> | null;
        put(i, {
          ...entries[i],
          subagent: {
            state: ev.state ?? null,
            background: typeof ev.background === "boolean" ? ev.background : (before?.background ?? false),
            summary: ev.summary ?? before?.summary ?? null,
            durationMs: num(ev.duration_ms) ?? before?.durationMs ?? null,
          },
        });
        break;
      }
      case "permission_request": {
        const { type: _t, ts: _ts, seq: _s, ...request } = ev;
        push({ kind: "permission", key: permKey, ts, request, decision: null, cancelled: false });
        break;
      }
      case "permission_decision": {
        const i = lastIndex((e) => e.kind === "permission" && e.key === permKey);
        if (i < 0) break;
        const by = (ev.by ?? { kind: "user" }) as Record<string, unknown>;
        const decision: Record<string, unknown> = {
          allow: ev.allow === true,
          remember: ev.remember === true,
          rememberIgnored: ev.remember_ignored === true,
          rules: Array.isArray(ev.rules) ? ev.rules : [],
          message: ev.message ?? null,
          by: by.kind === "user" ? "you" : str(by.kind) + ":" + str(by.id),
        };
        if (ev.answers !== undefined) decision.answers = ev.answers;
        put(i, { ...entries[i], decision });
        break;
      }
      case "permission_cancelled": {
        const i = lastIndex((e) => e.kind === "permission" && e.key === permKey);
        if (i >= 0) put(i, { ...entries[i], cancelled: true });
        break;
      }
      case "turn_end":
        entries = entries.map((e) =>
          e.streaming !== true
            ? e
            : e.kind === "assistant"
              ? { ...e, streaming: false }
              : {
                  ...e,
                  streaming: false,
                  durationMs: (e.durationMs as number | null) ?? Math.round((ts - (e.ts as number)) * 1000),
                },
        );
        push({
          kind: "turn_end",
          key,
          ts,
          isError: ev.is_error === true,
          interrupted: ev.interrupted === true,
          costUsd: num(ev.cost_usd),
          durationMs: num(ev.duration_ms),
          errors: Array.isArray(ev.errors) ? ev.errors : [],
        });
        break;
      case "status":
        if (ev.status === "failed" || ev.status === "done" || ev.status === "sleeping")
          push({
            kind: "status",
            key,
            ts,
            status: ev.status,
            reason: str(ev.reason),
            error: ev.error ?? null,
          });
        break;
      case "queued":
        notice("Waiting for a free assistant slot (" + String(ev.limit) + " at once)", "info");
        break;
    }
  }
  return { entries, lastSeq };
}
