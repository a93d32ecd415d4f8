import { describe, expect, it } from "vitest";
import {
  activityText,
  admitAttachments,
  alwaysAllow,
  anchorText,
  answerState,
  cardStatus,
  cardTags,
  keyStatusText,
  outputText,
  pastedName,
  providerStateLine,
  providerWarning,
  questionsOf,
  measureNumber,
  resultSummary,
  scaledNote,
  scaledSize,
  statusEntryText,
  toolTitle,
  turnEndText,
  waitingCount,
  workingLine,
} from "./panelRules";
import type { SessionRecord } from "./sessionRules";
import type { TranscriptEntry } from "./transcript";

describe("tool titles", () => {
  it.each([
    [
      { name: "Bash", input: { command: "npm test", description: "Run the tests" } },
      "Run the tests",
      "$ npm test",
      "shell",
    ],
    [{ name: "Bash", input: { command: "ls" } }, "Run a shell command", "$ ls", "shell"],
    [{ name: "Read", input: { file_path: "/a/b.txt" } }, "Read file", "/a/b.txt", "file"],
    [{ name: "Grep", input: { pattern: "foo" } }, "Search files", "foo", "file"],
    [{ name: "WebSearch", input: { query: "q" } }, "Search the web", "q", "web"],
    [{ name: "Task", input: { description: "look around" } }, "Sub-agent: look around", null, "agent"],
    [{ name: "run", server: "kelda", input: { name: "sketch.add_line" } }, "Sketch add line", null, "Talvo"],
    [{ name: "mcp__kelda__doc_get", input: {} }, "Read the document", null, "Talvo"],
    [
      { name: "mcp__kelda__inspect", input: { check: "Interference" } },
      "Inspect interference",
      null,
      "Talvo",
    ],
    [{ name: "mcp__kelda__fancy_tool", input: {} }, "Fancy tool", null, "Talvo"],
  ])("%j", (entry, title, detail, family) => {
    const t = toolTitle(entry);
    expect(t.title).toBe(title);
    expect(t.detail).toBe(detail);
    expect(t.family).toBe(family);
  });

  it("an unknown tool shows its input as JSON cut to 120 characters", () => {
    const t = toolTitle({ name: "some_tool", input: { long: "x".repeat(300) } });
    expect(t.title).toBe("Some tool");
    expect(t.detail).toHaveLength(120);
  });
});

describe("activity texts", () => {
  it.each([
    [{ name: "Bash", input: { command: "c".repeat(100) } }, "Running bash: " + "c".repeat(80) + "…"],
    [{ name: "Read", input: { file_path: "/x/y/part.step" } }, "Reading part.step"],
    [{ name: "Edit", input: {} }, "Editing a file"],
    [{ name: "Grep", input: { pattern: "p".repeat(70) } }, "Searching files: " + "p".repeat(60) + "…"],
    [{ name: "WebFetch", input: { url: "https://x" } }, "Fetching https://x"],
    [{ name: "mcp__kelda__measure", input: {} }, "Measure"],
  ])("%j", (entry, text) => expect(activityText(entry)).toBe(text));
});

describe("result summaries and output", () => {
  it.each([
    ['x\n{"ok":false}', true, false, "The op was not applied"],
    [
      '{"features":[{"name":"A","ok":true},{"name":"B","error":"bad"},{"name":"C","ok":true}]}',
      true,
      false,
      "1 of 3 features failed",
    ],
    ['{"features":[{"name":"A","ok":true}]}', true, false, "1 feature ok"],
    ['{"error":{"message":"No such face Expected {kind, id}"}}', true, false, "No such face"],
    ['{"error":{"message":"Bad op See help (op)"}}', true, false, "Bad op"],
    ["first\nsecond", false, false, "first"],
    ["whatever", false, true, "The tool failed"],
  ])("%j own=%s", (text, own, isError, summary) => {
    expect(resultSummary({ text, is_error: isError }, own).text).toBe(summary);
  });

  it("names the failed feature in a warning", () => {
    const s = resultSummary(
      { text: '{"features":[{"name":"Boss","error":{"message":"no face"}}]}', is_error: false },
      true,
    );
    expect(s.warnings).toEqual(["Boss: no face"]);
  });

  it.each([
    [12345.678, "12,345.7"],
    [12.34567, "12.346"],
    [0.123456, "0.1235"],
    [-2, "-2"],
  ])("writes the measured %d as %s", (value, text) => expect(measureNumber(value)).toBe(text));

  it("gives a measurement's facts", () => {
    const s = resultSummary(
      {
        text: JSON.stringify({
          distance: 1234.56,
          angle: 90,
          area: 0.5,
          mass: 12.5,
          dof: 3,
          bbox: { min: [0, 0, 0], max: [10, 20, 2.5] },
          method: "exact",
          bodies: ["a", "b"],
          status: "ok",
        }),
        is_error: false,
      },
      true,
    );
    expect(s.facts).toEqual([
      ["Distance", "1,234.6 mm"],
      ["Angle", "90°"],
      ["Area", "0.5 mm²"],
      ["Mass", "12.5 g"],
      ["DOF", "3"],
      ["Size", "10 × 20 × 2.5 mm"],
      ["Method", "exact"],
      ["Bodies", "2"],
      ["Status", "ok"],
    ]);
    expect(
      resultSummary({ text: '{"image":{"width":800,"height":600}}', is_error: false }, true).facts,
    ).toEqual([["Size", "800 × 600 px"]]);
  });

  it("lists created and affected features once, with the result's branch", () => {
    const s = resultSummary(
      { text: 'done\n{"ok":true,"created":["f2"],"affected":["f1","f2"],"branch":"s-1"}', is_error: false },
      true,
    );
    expect([s.features, s.branch]).toEqual([["f2", "f1"], "s-1"]);
  });

  it.each([
    ["a".repeat(5000), 0, "a".repeat(4000) + "…"],
    ["", 0, "(no output)"],
    ["ok", 2, "ok\n[2 images]"],
    ["ok", 1, "ok\n[1 image]"],
  ])("output of %#", (text, images, shown) => expect(outputText(text, images)).toBe(shown));
});

describe("permissions and questions", () => {
  it.each([
    [
      {},
      "Always allow in this session",
      false,
      "Allow this (and the rule the assistant suggests) for the rest of this session",
    ],
    [
      { remember_rules: [], remember_dirs: [] },
      "Always allow: no reusable rule",
      true,
      "No reusable rule for this command (e.g. several commands chained): it can only be allowed once",
    ],
    [
      { remember_rules: ["Bash(npm test)"] },
      "Always allow npm test",
      false,
      "Remembers Bash(npm test) for the rest of this session: every matching command runs without asking",
    ],
    [
      { remember_rules: ["Read"], remember_dirs: ["/tmp"] },
      "Always allow Read, /tmp",
      false,
      "Remembers Read, access to /tmp for the rest of this session",
    ],
  ])("always allow %j", (request, text, disabled, hint) => {
    expect(alwaysAllow(request)).toEqual({ text, disabled, hint });
  });

  const two = questionsOf({
    questions: [
      { header: "Size", question: "Which size?", options: [{ label: "M3", description: "small" }] },
      { header: "Depth", question: "How deep?", options: [] },
    ],
  });

  it.each([
    [[], false, "Answer every question first"],
    [["M3"], false, "Answer every question first"],
    [["M3", "  "], false, "Answer every question first"],
    [["M3", "5 mm"], true, "Send the answers to the assistant"],
  ])("answer with %j", (answers, enabled, tip) => {
    expect(answerState(two, answers)).toEqual({ enabled, tip });
  });

  it("one open question asks for an option or a text", () => {
    expect(answerState(two.slice(0, 1), [null]).tip).toBe("Choose an option or type an answer first");
  });
});

describe("turn ends and status entries", () => {
  const end = {
    interrupted: false,
    isError: false,
    errors: [] as unknown[],
    costUsd: null as number | null,
    durationMs: null as number | null,
  };
  it.each([
    [{ ...end, interrupted: true, costUsd: 0.5, durationMs: 3200 }, "Interrupted · $0.50 · 3.2 s"],
    [{ ...end, isError: true, errors: ["a", "b"] }, "Turn failed: a; b"],
    [{ ...end, durationMs: 1000 }, "Turn finished · 1.0 s"],
  ])("%j", (e, text) => expect(turnEndText(e)).toBe(text));

  it.each([
    [{ status: "failed", reason: "crash", error: { message: "boom" } }, "Failed: boom"],
    [{ status: "failed", reason: "crash", error: null }, "Failed: crash"],
    [{ status: "done", reason: "archived", error: null }, "Done (archived)"],
    [{ status: "sleeping", reason: "idle", error: null }, "Sleeping (idle)"],
  ])("%j", (e, text) => expect(statusEntryText(e)).toBe(text));
});

describe("the working line", () => {
  const user = {
    kind: "user",
    key: "u",
    ts: 100,
    text: "go",
    anchors: [],
    screenshot: null,
    images: [],
    attachments: [],
  } as TranscriptEntry;
  const thinking = {
    kind: "thinking",
    key: "t",
    ts: 101,
    messageId: "m",
    text: "",
    streaming: true,
    redacted: false,
    parent: null,
    durationMs: null,
    tokens: null,
  } as TranscriptEntry;
  const tool = {
    kind: "tool",
    key: "tool:1",
    ts: 102,
    name: "Bash",
    server: null,
    tool: null,
    input: { command: "ls" },
    parent: null,
    result: null,
    subagent: null,
  } as TranscriptEntry;
  const turnEnd = {
    kind: "turn_end",
    key: "e",
    ts: 103,
    isError: false,
    interrupted: false,
    costUsd: null,
    durationMs: null,
    errors: [],
  } as TranscriptEntry;

  it.each([
    [[user], {}, "Working… · turn 5 s"],
    [[user, thinking], {}, "Thinking… 4 s · turn 5 s"],
    [[user, thinking, tool], {}, "Running bash: ls · 3 s · turn 5 s"],
    [
      [user, turnEnd],
      { background: [{ description: "scan" }, { description: "check" }] },
      "Waiting for 2 sub-agents: scan, check",
    ],
  ])("%#", (entries, session, text) => {
    expect(workingLine(entries, session, 105_000)).toBe(text);
  });
});

describe("the board", () => {
  const s = (over: Partial<SessionRecord>): SessionRecord => ({
    id: "s",
    doc_id: "d",
    status: "running",
    ...over,
  });

  it("counts the document's sessions that need the user or wait for review", () => {
    const all = [
      s({ id: "1", status: "needs_you" }),
      s({ id: "2", status: "review" }),
      s({ id: "3", status: "review", archived: true }),
      s({ id: "4", status: "running" }),
      s({ id: "5", status: "review", doc_id: "other" }),
    ];
    expect(waitingCount(all, "d")).toBe(2);
  });

  it.each([
    [
      s({ pending: [{ request_id: "a" }, { request_id: "b", question: { questions: [] } }] }),
      ["1 permission", "1 question"],
    ],
    [s({ mode: "ask", agent: "codex", pending: [{}, {}] }), ["Ask", "External", "2 permissions"]],
  ])("tags %#", (session, tags) => expect(cardTags(session)).toEqual(tags));

  it.each([
    [
      s({ status: "needs_you", attention: { reason: "permission", question: { q: 1 } } }),
      "Needs you · question",
    ],
    [s({ status: "needs_you", attention: { reason: "permission" } }), "Needs you · permission"],
    [s({ status: "needs_you", attention: { reason: "turn" } }), "Needs you · reply"],
    [s({ status: "running" }), "Needs you"],
  ])("status %#", (session, text) => expect(cardStatus(session, "Needs you")).toBe(text));

  it.each([
    [{ kind: "face", label: "top" }, "face top"],
    [{ kind: "face", feature_id: "f1", role: "side" }, "face f1/side"],
    [{ kind: "sketch_entity", feature_id: "s1" }, "sketch entity feature s1"],
    [{ kind: "parameter", name: "width" }, "parameter parameter width"],
    [{ kind: "body", id: "b7" }, "body body b7"],
  ])("anchor %j", (anchor, text) => expect(anchorText(anchor)).toBe(text));
});

describe("the provider warning", () => {
  it.each([
    [false, null, "The assistant is not available on this server.", false, false],
    [
      true,
      { provider: "claude-code", available: false, code: "unauthenticated" },
      "The assistant is not signed in. Sign in to Claude on this computer, then retry.",
      true,
      false,
    ],
    [
      true,
      { provider: "claude-code", available: false, code: "not_found" },
      "The assistant is not installed on this computer.",
      true,
      false,
    ],
    [true, { provider: "local", available: false, message: "no server" }, "no server", true, true],
  ])("%s %j", (supported, status, text, retry, settings) => {
    expect(providerWarning(supported, status)).toEqual({ text, retry, settings });
  });

  it.each([
    [{ set: true, hint: "…abcd", source: "keychain" }, "API key set (…abcd), stored in the OS keychain."],
    [{ set: true, hint: null, source: "file" }, "API key set, stored in a private file on this computer."],
    [{ set: true, hint: null, source: "memory" }, "API key set, kept for this run only."],
    [{ set: true, hint: null, source: "env" }, "API key set, from the environment."],
    [{ set: true, hint: null, source: null }, "API key set, stored."],
    [{ set: false, hint: null, source: null }, "No API key set."],
  ])("key status %j", (key, text) => expect(keyStatusText(key)).toBe(text));

  it.each([
    [undefined, "Not checked yet."],
    [{ available: true, model: "qwen3:14b" }, "Ready (qwen3:14b)."],
    [{ available: true, version: "2.1" }, "Ready (2.1)."],
    [{ available: true, code: "unauthenticated", message: "Sign in" }, "Sign in"],
    [{ available: false }, "Not available."],
  ])("state line %j", (status, text) => expect(providerStateLine(status)).toBe(text));

  it("says nothing while the provider is ready", () => {
    expect(providerWarning(true, { provider: "claude-code", available: true })).toBeNull();
  });
});

describe("attachments", () => {
  const file = (name: string, size = 10, image = false) => ({ name, size, image });

  it("refuses the eleventh and keeps ten", () => {
    const held = Array.from({ length: 9 }, () => ({ size: 10 }));
    const r = admitAttachments(held, [file("ten.txt"), file("eleven.txt")]);
    expect(r.admitted.map((c) => c.name)).toEqual(["ten.txt"]);
    expect(r.refusal).toBe("Not attached: eleven.txt: at most 10 attachments per message");
  });

  it.each([
    [[file("big.png", 6_000_000, true)], "Not attached: big.png is too large (5.7 MB, at most 5.0 MB)"],
    [[file("big.bin", 11_000_000)], "Not attached: big.bin is too large (10 MB, at most 10 MB)"],
    [
      [file("a.bin", 6_000_000), file("b.bin", 6_000_000)],
      "Not attached: b.bin: the attachments would exceed 10 MB together",
    ],
  ])("refuses %#", (candidates, refusal) => expect(admitAttachments([], candidates).refusal).toBe(refusal));

  it.each([
    [3000, 1000, 2048, 683, true],
    [1000, 3000, 683, 2048, true],
    [2048, 100, 2048, 100, false],
  ])("scales %i×%i", (w, h, sw, sh, scaled) => expect(scaledSize(w, h)).toEqual({ w: sw, h: sh, scaled }));

  it("names pasted images by the time", () => {
    const at = new Date(2026, 0, 2, 3, 4, 5);
    expect(pastedName("image.png", "image/png", at)).toBe("pasted-2026-01-02-03-04-05.png");
    expect(pastedName("image.bmp", "image/jpeg", at)).toBe("pasted-2026-01-02-03-04-05.jpg");
    expect(pastedName("photo.png", "image/png", at)).toBe("photo.png");
    expect(scaledNote(3000, 1000)).toBe("scaled from 3000×1000");
  });
});
