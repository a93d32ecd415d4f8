import { describe, expect, it } from "vitest";
import type { Document } from "../schema";
import {
  acceptsFrame,
  activationDecision,
  branchBanner,
  followBanner,
  followToggle,
  opTarget,
  pausesFollow,
  sameView,
  stepDelay,
  stepsFromOps,
  VIEW_TEXTS,
  type Step,
} from "./followRules";
import {
  boardColumns,
  effortsOf,
  formatAge,
  formatCost,
  formatDuration,
  formatTokens,
  keyRequest,
  noticeRoutes,
  processState,
  readProviderStatus,
  readSession,
  readSettings,
  statusNotice,
  upsertRecord,
  type SessionRecord,
} from "./sessionRules";

const session = (fields: Partial<SessionRecord> = {}): SessionRecord => ({
  id: "s1",
  doc_id: "d1",
  title: "T",
  status: "running",
  ...fields,
});

describe("records from the backend", () => {
  it("reads a session into its declared fields, leaving out each field of another type", () => {
    const hostile = {
      id: "s1",
      doc_id: { x: 1 },
      docs: ["d2", 3],
      title: { text: "not a title" },
      status: ["running"],
      attention: { reason: 5, question: "Which?", branch: "b" },
      branch: 7,
      archived: "yes",
      last_activity: "now",
      updated_at: Number.NaN,
      pending: { request_id: "r1" },
      summary: {
        op_count: "3",
        op_names: { extrude: 2, fillet: { n: 1 } },
        renders: { before: 1, after: "ab" },
      },
      error: { code: "E", message: { m: "x" }, log_tail: "one line" },
      cost_usd: "0.5",
      anchors: [{ kind: "face" }, "face", null],
      background: "x",
      unknown_field: { deep: true },
    };
    expect(readSession(hostile)).toEqual({
      id: "s1",
      doc_id: "",
      docs: ["d2"],
      attention: { question: "Which?", branch: "b" },
      summary: { op_names: { extrude: 2 }, renders: { after: "ab" } },
      error: { code: "E" },
      anchors: [{ kind: "face" }],
    });
    expect(readSession({ id: 5 })).toBeNull();
    expect(readSession([{ id: "s1" }])).toBeNull();
  });

  it("reads a provider status and the settings the same way", () => {
    expect(
      readProviderStatus({
        provider: "claude-api",
        available: "no",
        message: { text: "x" },
        models: [{ id: "m1", label: 2, efforts: ["low", 1] }, { label: "no id" }, "m2"],
      }),
    ).toEqual({ provider: "claude-api", models: [{ id: "m1", efforts: ["low"] }] });
    expect(readProviderStatus("down")).toEqual({});
    expect(
      readSettings({
        default_provider: { id: "local" },
        local: { base_url: "http://127.0.0.1:11434/v1", model: null, vision: "yes" },
        claude_api: { model: ["x"], key: { set: true, hint: { h: 1 } } },
      }),
    ).toEqual({
      local: { base_url: "http://127.0.0.1:11434/v1", model: null },
      claude_api: { key: { set: true, hint: null, source: null } },
    });
  });
});

describe("session records and notices", () => {
  it("upserts unless the stored record was updated later", () => {
    const stored = session({ updated_at: 10, title: "old" });
    expect(upsertRecord(stored, session({ updated_at: 9 }))).toBe(stored);
    expect(upsertRecord(stored, session({ updated_at: 10, title: "same" })).title).toBe("same");
    expect(upsertRecord(stored, session({ updated_at: 11, title: "new" })).title).toBe("new");
    expect(upsertRecord(undefined, session()).title).toBe("T");
  });

  const cases: [string, Partial<SessionRecord> | undefined, Partial<SessionRecord>, string | null][] = [
    ["ready for review", { status: "running" }, { status: "review" }, "“T” is ready for review"],
    ["failed without a message", { status: "running" }, { status: "failed" }, "“T” failed: unknown error"],
    ["failed with one", undefined, { status: "failed", error: { message: "boom" } }, "“T” failed: boom"],
    ["failed again", { status: "failed" }, { status: "failed", attention: { reason: "x" } }, null],
    ["unchanged", { status: "review" }, { status: "review" }, null],
    [
      "a question",
      { status: "running" },
      { status: "needs_you", attention: { reason: "permission", question: "Which?" } },
      "“T” asks you a question",
    ],
    [
      "a permission",
      { status: "running" },
      { status: "needs_you", attention: { reason: "permission" } },
      "“T” asks for permission",
    ],
    [
      "a reply",
      { status: "running" },
      { status: "needs_you", attention: { reason: "turn" } },
      "“T” is waiting for your reply",
    ],
    ["running", { status: "starting" }, { status: "running" }, null],
  ];
  it.each(cases)("announces %s", (_name, before, after, text) => {
    const notice = statusNotice(before && session(before), session(after));
    expect(notice?.text ?? null).toBe(text);
    if (after.status === "failed" && notice) expect(notice.tone).toBe("error");
  });

  it("shows a toast unless the chat is in view, and a system notice only for a hidden page that allows it", () => {
    expect(
      noticeRoutes({ panelOnChat: true, pageVisible: true, osNotify: true, permission: "granted" }),
    ).toEqual({
      toast: false,
      os: false,
    });
    expect(
      noticeRoutes({ panelOnChat: true, pageVisible: false, osNotify: true, permission: "granted" }),
    ).toEqual({
      toast: true,
      os: true,
    });
    expect(
      noticeRoutes({ panelOnChat: false, pageVisible: false, osNotify: true, permission: "denied" }).os,
    ).toBe(false);
  });

  it.each([
    [formatCost(0.0042), "$0.0042"],
    [formatCost(12.3), "$12.30"],
    [formatDuration(75_000), "1 min 15 s"],
    [formatDuration(9_000), "9 s"],
    [formatTokens(1234), "~1.2k tokens"],
    [formatTokens(999), "~999 tokens"],
    [formatAge(1000, 1_030_000), "just now"],
    [formatAge(1000, 1_000_000 + 600_000), "10 min ago"],
    [formatAge(1000, 1_000_000 + 7_200_000), "2 h ago"],
  ])("formats %s", (got, want) => expect(got).toBe(want));

  it.each([
    [
      "the keychain took it",
      "sk-1",
      { ok: true as const, value: true },
      { key: "sk-1", persist: "memory", source: "keychain" },
      null,
    ],
    [
      "the keychain failed",
      "sk-1",
      { ok: false as const, error: "no bus" },
      { key: "sk-1", persist: "memory" },
      "No OS keychain available (no bus): the key is kept for this run only.",
    ],
    [
      "a removal the keychain took",
      null,
      { ok: true as const, value: false },
      { key: null, persist: "memory" },
      null,
    ],
    [
      "a removal without a keychain",
      null,
      { ok: false as const, error: "x" },
      { key: null, persist: "memory" },
      null,
    ],
  ])("never writes the key to a file: %s", (_name, key, shell, params, info) => {
    const request = keyRequest(key, shell);
    expect(request.params).toEqual(params);
    expect(request.info).toBe(info);
  });
});

describe("the board and the chat", () => {
  it("puts the document's sessions that are not archived in six columns, newest activity first", () => {
    const list = [
      session({ id: "a", status: "running", last_activity: 1 }),
      session({ id: "b", status: "starting", last_activity: 3 }),
      session({ id: "c", status: "needs_you", last_activity: 2 }),
      session({ id: "d", status: "review", archived: true }),
      session({ id: "e", status: "done", doc_id: "other" }),
      session({ id: "f", status: "done", doc_id: "other", docs: ["d1"] }),
      session({ id: "g", status: "sleeping" }),
    ];
    expect(boardColumns(list, "d1").map((c) => [c.label, c.sessions.map((s) => s.id)])).toEqual([
      ["Needs you", ["c"]],
      ["Running", ["b", "a"]],
      ["Review", []],
      ["Done", ["f"]],
      ["Failed", []],
      ["Sleeping", ["g"]],
    ]);
  });

  it.each([
    ["local", "m", null, []],
    ["claude-api", "opus", null, ["low", "medium", "high", "xhigh", "max"]],
    ["claude-code", "opus", { models: [{ id: "opus", efforts: ["low", "high"] }] }, ["low", "high"]],
    [
      "claude-code",
      "haiku",
      { models: [{ id: "opus", efforts: ["low"] }] },
      ["low", "medium", "high", "xhigh", "max"],
    ],
  ] as const)("offers %s's %s the efforts %j", (provider, model, status, want) =>
    expect(effortsOf(provider, model, status)).toEqual(want),
  );

  it.each([
    [{ process: "stopping", status: "failed" }, "stopping"],
    [{ process: "stopped", status: "failed" }, "error"],
    [{ process: "running", status: "starting" }, "running"],
    [{ process: "stopped", status: "review" }, "stopped"],
    [{ process: "idle", status: "review" }, "idle"],
  ])("gives the chat's process state of %j", (fields, want) => expect(processState(fields)).toBe(want));
});

describe("branch view", () => {
  const live = { branch: "agent/a", at: null, base: null, revision: 5 };
  it.each([
    ["a live frame of the branch", live, { type: "mesh", doc_id: "d", branch: "agent/a", revision: 6 }, true],
    ["the same revision", live, { type: "mesh", doc_id: "d", branch: "agent/a", revision: 5 }, true],
    ["an older revision", live, { type: "mesh", doc_id: "d", branch: "agent/a", revision: 4 }, false],
    ["another branch", live, { type: "mesh", doc_id: "d", branch: "main", revision: 9 }, false],
    ["another document", live, { type: "mesh", doc_id: "e", branch: "agent/a", revision: 9 }, false],
    [
      "a version frame for a live view",
      live,
      { type: "version", doc_id: "d", branch: "agent/a", revision: 9 },
      false,
    ],
    [
      "the version's frame",
      { ...live, at: { revision: 3 }, revision: -1 },
      { type: "version", doc_id: "d", branch: "agent/a", revision: 3 },
      true,
    ],
    [
      "another version's frame",
      { ...live, at: { revision: 3 }, revision: -1 },
      { type: "version", doc_id: "d", branch: "agent/a", revision: 4 },
      false,
    ],
  ])("takes %s: %s", (_name, view, header, want) => expect(acceptsFrame(view, header, "d")).toBe(want));

  it("compares views by branch, point and base", () => {
    const a = { branch: "main", at: null, base: { branch: "main", revision: 3 } };
    expect(sameView(a, { ...a, base: { branch: "main", revision: 3 } })).toBe(true);
    expect(sameView(a, { ...a, base: { branch: "main", revision: 4 } })).toBe(false);
    expect(sameView(a, { ...a, at: { revision: 3 } })).toBe(false);
  });

  it("writes its banners", () => {
    const view = { branch: "agent/a1", label: null, qovr: null, diff: null, sessionTitle: null };
    expect(branchBanner({ ...view, error: VIEW_TEXTS.noGeometry })).toBe(
      "Viewing agent/a1, read-only · The branch has no geometry yet.",
    );
    expect(
      branchBanner({ ...view, error: null, label: "version v1", diff: { loading: true }, sessionTitle: "T" }),
    ).toBe("Visual diff of version v1 (T), read-only · comparing… · loading…");
    expect(followBanner({ title: "T", branch: "b", paused: true, activity: "x", loading: false })).toBe(
      "Following T · paused",
    );
    expect(
      followBanner({ title: null, branch: "b", paused: false, activity: "Sketching S", loading: true }),
    ).toBe("Following b · Sketching S · loading…");
  });
});

const doc = (over: Partial<Document> = {}): Document => ({
  schema_version: 1,
  id: "d",
  features: [
    { id: "sk", name: "Sketch1", inputs: { type: "sketch" } } as never,
    { id: "ex", name: "Extrude1", inputs: { type: "extrude" } } as never,
    { id: "sf", name: "Face1", inputs: { type: "sheet_face" } } as never,
    { id: "fo", name: "Form1", inputs: { type: "form" } } as never,
  ],
  sketches: [
    { id: "sk", entities: Array.from({ length: 12 }, (_, i) => ({ id: "e" + i, type: "line" })) } as never,
  ],
  ...over,
});

describe("follow mode", () => {
  it("turns a sketch with twelve entities into one sketch step and twelve reveals", () => {
    const { steps, inEffect } = stepsFromOps(
      [
        { name: "feature.create", affected: ["sk"], revision: 1 },
        { name: "sketch.add_entities", affected: ["sk"], revision: 2 },
      ],
      doc(),
      new Map(),
      "Solid",
    );
    expect(steps[0]).toEqual({ kind: "sketch", sketchId: "sk" });
    expect(steps.slice(1).map((s) => (s as Extract<Step, { kind: "reveal" }>).id)).toEqual(
      Array.from({ length: 12 }, (_, i) => "e" + i),
    );
    expect(inEffect).toBe("Sketch");
  });

  it.each([
    ["feature.set_status", ["ex"], "Solid", null],
    ["feature.create", ["ex"], "Surface", { workspace: "Solid" }],
    ["feature.create", ["ex"], "Sheet Metal", { workspace: "Sheet Metal" }],
    ["feature.create", ["sf"], "Solid", { workspace: "Sheet Metal" }],
    ["feature.edit", ["fo"], "Solid", { workspace: "Form" }],
    ["feature.delete", [], "Drawing", { workspace: "Solid" }],
    ["feature.delete", [], "Sketch", { workspace: "Solid" }],
    ["fea.create_study", [], "Solid", { workspace: "FEA" }],
    ["joint.create", [], "Solid", { workspace: "Assembly" }],
    ["param.set", [], "Solid", null],
  ])("targets %s of %j in %s", (name, affected, inEffect, want) =>
    expect(opTarget({ name, affected, revision: 1 }, doc(), inEffect)).toEqual(want),
  );

  it("moves nothing for a maintenance op and drops a sketch step followed by a workspace step", () => {
    expect(
      stepsFromOps([{ name: "feature.set_status", affected: ["ex"], revision: 1 }], doc(), new Map(), "Solid")
        .steps,
    ).toEqual([]);
    const planned = new Map([["sk", new Set(Array.from({ length: 12 }, (_, i) => "e" + i))]]);
    const { steps } = stepsFromOps(
      [
        { name: "feature.edit", affected: ["sk"], revision: 1 },
        { name: "feature.create", affected: ["ex"], revision: 2 },
      ],
      doc(),
      planned,
      "Solid",
    );
    expect(steps).toEqual([{ kind: "workspace", workspace: "Solid" }]);
  });

  it.each([
    ["after the sketch step with twelve queued", { kind: "sketch", sketchId: "s" }, 12, 250],
    ["the last reveal", { kind: "reveal", sketchId: "s", id: "e" }, 0, 300],
    ["with 150 queued", { kind: "reveal", sketchId: "s", id: "e" }, 150, 20],
    ["with 400 queued", { kind: "reveal", sketchId: "s", id: "e" }, 400, 20],
    ["a workspace with two queued", { kind: "workspace", workspace: "Solid" }, 2, 600],
  ] as [string, Step, number, number][])("waits %s", (_name, step, remaining, ms) =>
    expect(stepDelay(step, remaining, true)).toBe(ms),
  );

  it("does not wait when showing changed nothing", () => {
    expect(stepDelay({ kind: "workspace", workspace: "Solid" }, 3, false)).toBe(0);
  });

  it.each([
    ["a click on the browser tree", { kind: "pointer", zone: "other" }, true],
    ["a click on the canvas", { kind: "pointer", zone: "canvas" }, false],
    ["a click in the assistant panel", { kind: "pointer", zone: "ignored" }, false],
    ["Shift", { kind: "key", zone: "other", key: "Shift" }, false],
    ["an arrow on the canvas", { kind: "key", zone: "canvas", key: "ArrowLeft" }, false],
    ["Home on the canvas", { kind: "key", zone: "canvas", key: "Home" }, false],
    ["a letter on the canvas", { kind: "key", zone: "canvas", key: "e" }, true],
    ["an arrow elsewhere", { kind: "key", zone: "other", key: "ArrowLeft" }, true],
    ["a key in the assistant panel", { kind: "key", zone: "ignored", key: "a" }, false],
  ] as const)("pauses on %s: %s", (_name, press, want) => expect(pausesFollow(press)).toBe(want));

  it.each([
    ["the active document without a branch", "d", null, false, "ignore"],
    ["the active document on a branch", "d", "agent/a", false, "open"],
    ["another document while typing", "e", null, true, "prompt"],
    ["another document", "e", null, false, "open"],
  ] as const)("decides on a doc.activate of %s", (_name, docId, branch, busy, want) =>
    expect(activationDecision({ docId, branch, activeDocId: "d", busy })).toBe(want),
  );

  it.each([
    ["a session that can be followed", true, null, false, "Follow live", false],
    ["the followed one", false, "s1", false, "Following live", true],
    ["in compact form", true, null, true, "Follow", false],
    ["followed, in compact form", true, "s1", true, "Following", true],
  ] as const)("offers the follow toggle for %s", (_name, can, followed, compact, text, selected) =>
    expect(followToggle({ id: "s1", title: "T", followable: can }, followed, compact)).toEqual({
      text,
      label: "Follow T live",
      tip: VIEW_TEXTS.followTip,
      selected,
    }),
  );

  it("offers no follow toggle for a session that cannot be followed", () =>
    expect(followToggle({ id: "s1", followable: false }, "s2")).toBeNull());

  it("writes the activation texts", () => {
    expect(VIEW_TEXTS.wantsToShow("Bracket")).toBe("The assistant wants to show Bracket");
    expect(VIEW_TEXTS.opened("Bracket")).toBe("The assistant opened Bracket");
    expect(VIEW_TEXTS.backTo(null)).toBe("Back to the previous document");
  });
});
