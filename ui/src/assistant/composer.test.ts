// The comment composer's flow over a fake host: opening, the captured values,
// previews, applying, and the destinations a comment goes to.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  applyValues,
  closeComposer,
  composerState,
  editValue,
  effectiveDestination,
  initialComposerState,
  openComposer,
  PREVIEW_DELAY_MS,
  sendBlock,
  sendComment,
  setComposer,
  setComposerHost,
  useComposerStore,
  type ComposerHost,
} from "./composer";
import type { SelItem, ValueOp } from "./composerRules";
import { COMMENT_COMMANDS } from "./commentCommands";
import { dispatchKey, type KeyContext } from "../registry/keyboard";
import { keyBindings, registerCommands } from "../registry/commands";
import { sketchTools } from "../sketch/sketchCommands";
import { registerTools } from "../ribbon/toolRecords";
import { SKETCH_EDIT } from "../ribbon/catalogue";

const FACE: SelItem = { kind: "face", feature_id: "f1", role: "top", body_id: "b", source: "viewport" };

const BUNDLE = {
  features: [
    {
      id: "f1",
      name: "Extrude1",
      expressions: [
        { path: "distance", expression: "10 mm" },
        { path: "taper", expression: "0 deg" },
      ],
      dimensions: [],
      parameters: [{ name: "width", expression: "40 mm", display: "40 mm" }],
    },
  ],
};

interface Fake extends ComposerHost {
  calls: string[];
  selection: SelItem[];
  changed: (() => void) | null;
  ops: ValueOp[];
  failAt: number | null;
  highlighted: number | null;
}

function fakeHost(over: Partial<ComposerHost> = {}): Fake {
  const fake: Fake = {
    calls: [],
    selection: [FACE],
    changed: null,
    ops: [],
    failAt: null,
    highlighted: null,
    items: () => fake.selection,
    onItems: (changed) => {
      fake.changed = changed;
      return () => (fake.changed = null);
    },
    onRevision: () => () => {},
    revision: () => 7,
    docId: () => "d",
    branchShown: () => false,
    info: (text) => fake.calls.push("info " + text),
    error: (text) => fake.calls.push("error " + text),
    capture: async (fields) => {
      fake.calls.push("capture " + JSON.stringify({ ...fields, selection: undefined }));
      return BUNDLE;
    },
    featureInputs: (id) =>
      id === "f1" ? { distance: "10 mm", taper: "0 deg", side: "one" } : { radius: "1 mm" },
    apply: async (op) => {
      fake.ops.push(op);
      if (fake.ops.length === fake.failAt) throw new Error("the taper is too steep");
      return 10 + fake.ops.length;
    },
    canPreview: () => true,
    preview: (op) => fake.calls.push("preview " + JSON.stringify(op)),
    clearPreview: () => fake.calls.push("clear preview"),
    commitPreview: (revision) => fake.calls.push("commit " + revision),
    assistantAvailable: () => true,
    sessions: () => [],
    createNote: async (draft) => {
      fake.calls.push("note " + JSON.stringify(draft));
      return "t1";
    },
    noteNumber: () => 4,
    createSession: async (draft) => {
      fake.calls.push("session " + JSON.stringify(draft));
      return { id: "s9" };
    },
    sendMessage: async (id, text) => {
      fake.calls.push("send " + id + " " + text);
      return true;
    },
    openChat: (id) => fake.calls.push("chat " + id),
    listAgents: async () => [],
    highlight: (items) => {
      fake.highlighted = items ? items.length : null;
    },
    ...over,
  };
  return fake;
}

let host: Fake;

async function openWithBundle() {
  expect(openComposer()).toBe(true);
  await vi.waitFor(() => expect(composerState().bundle).not.toBeNull());
}

beforeEach(() => {
  useComposerStore.setState(initialComposerState());
  host = fakeHost();
  setComposerHost(host);
});

afterEach(() => {
  closeComposer();
  setComposerHost(null);
  vi.useRealTimers();
});

describe("opening", () => {
  it("says why it cannot open under a branch view or without a selection", () => {
    const told = [fakeHost({ branchShown: () => true }), Object.assign(fakeHost(), { selection: [] })].map(
      (h) => {
        setComposerHost(h);
        expect(openComposer()).toBe(false);
        return h.calls;
      },
    );
    expect(told).toEqual([
      ["info Back to main to comment: the viewport shows a session's branch."],
      ["info Select geometry, a feature or a sketch element to comment on."],
    ]);
  });

  it("highlights the selection, captures its values without a picture, and closes when it empties", async () => {
    await openWithBundle();
    expect(host.highlighted).toBe(1);
    expect(host.calls).toEqual(['capture {"screenshot":false,"render":false,"include_image":false}']);
    host.selection = [];
    host.changed?.();
    expect(composerState().open).toBe(false);
    expect(host.highlighted).toBeNull();
  });

  it("keeps only the answer for the latest selection", async () => {
    const answers: ((v: unknown) => void)[] = [];
    setComposerHost((host = fakeHost({ capture: () => new Promise((r) => answers.push(r)) })));
    openComposer();
    host.selection = [FACE, { ...FACE, role: "side" }];
    host.changed?.();
    answers[1]({ features: [], latest: true });
    answers[0]({ features: [], latest: false });
    await vi.waitFor(() => expect(composerState().bundle).toEqual({ features: [], latest: true }));
  });
});

describe("values", () => {
  it("previews while only one feature's inputs changed, and clears once a parameter changes too", async () => {
    await openWithBundle();
    vi.useFakeTimers();
    editValue("i:f1:distance", "12 mm");
    editValue("i:f1:taper", "2 deg");
    vi.advanceTimersByTime(PREVIEW_DELAY_MS);
    expect(host.calls.at(-1)).toBe(
      'preview {"op":"feature.edit","feature_id":"f1","inputs":{"distance":"12 mm","taper":"2 deg","side":"one"}}',
    );
    editValue("p:width", "50 mm");
    vi.advanceTimersByTime(PREVIEW_DELAY_MS - 1);
    expect(host.calls.at(-1)).toMatch(/^preview/);
    vi.advanceTimersByTime(1);
    expect(host.calls.at(-1)).toBe("clear preview");
  });

  it("stops at a refused operation, tells how many went through, and stays open", async () => {
    await openWithBundle();
    host.failAt = 2;
    editValue("p:width", "50 mm");
    editValue("i:f1:distance", "12 mm");
    useComposerStore.setState({
      bundle: {
        ...BUNDLE,
        features: [
          ...BUNDLE.features,
          { id: "f2", name: "Fillet1", expressions: [{ path: "radius", expression: "1 mm" }] },
        ],
      },
    });
    editValue("i:f2:radius", "2 mm");
    expect(await applyValues()).toBe(false);
    expect(host.ops.map((o) => o.op)).toEqual(["param.set", "feature.edit"]);
    expect(host.calls).toContain(
      "error 1 of 3 changes applied (Ctrl+Z undoes them), then: the taper is too steep",
    );
    expect(composerState().open).toBe(true);
  });

  it("applies every change, commits the preview and closes", async () => {
    await openWithBundle();
    vi.useFakeTimers();
    editValue("i:f1:distance", "12 mm");
    vi.advanceTimersByTime(PREVIEW_DELAY_MS);
    vi.useRealTimers();
    editValue("p:width", "50 mm");
    expect(await applyValues()).toBe(true);
    expect(host.calls.slice(-2)).toEqual(["commit 12", "info Applied 2 changes"]);
    expect(composerState().open).toBe(false);
  });
});

describe("sending a comment", () => {
  it("pins a note to the selection's references, and stays open when the note is refused", async () => {
    await openWithBundle();
    setComposer({ dest: "note", text: " Round this " });
    expect(await sendComment()).toBe(true);
    expect(host.calls.slice(-2)).toEqual([
      'note {"text":"Round this","refs":[{"kind":"face","feature_id":"f1","role":"top"}],"featureId":null,"parameter":null,"screenshot":true}',
      "info Note #4 pinned",
    ]);
    expect(composerState()).toMatchObject({ open: false, text: "" });

    setComposerHost((host = fakeHost({ createNote: async () => null })));
    await openWithBundle();
    setComposer({ dest: "note", text: "Again" });
    expect(await sendComment()).toBe(false);
    expect(composerState()).toMatchObject({ open: true, text: "Again", busy: false });
  });

  it("starts a session with the context, or without it when the capture fails", async () => {
    await openWithBundle();
    setComposer({ dest: "ask", text: "Why so thick?", screenshot: false });
    await sendComment();
    expect(host.calls.slice(-2)).toEqual([
      'capture {"screenshot":false,"render":false}',
      'session {"prompt":"Why so thick?","mode":"ask","context":' +
        JSON.stringify(BUNDLE) +
        ',"open":"board"}',
    ]);

    let captures = 0;
    setComposerHost(
      (host = fakeHost({
        capture: async () => {
          if (++captures > 1) throw new Error("timed out");
          return BUNDLE;
        },
      })),
    );
    await openWithBundle();
    setComposer({ dest: "new", text: "Thicker" });
    await sendComment();
    expect(host.calls.slice(-2)).toEqual([
      "error Context not attached: timed out",
      'session {"prompt":"Thicker","mode":"agent","open":"board"}',
    ]);
  });

  it("adds to the newest open session and opens its chat; sends to an external agent's inbox", async () => {
    const list = [
      { id: "old", title: "Old", status: "review", last_activity: 1 },
      { id: "new", title: "New", status: "needs_you", last_activity: 5 },
      { id: "gone", title: "Gone", status: "done", last_activity: 9, archived: true },
    ];
    const agents = [{ id: "codex", connected: true, sessions: [], last_seen: 3 }];
    setComposerHost((host = fakeHost({ sessions: () => list, listAgents: async () => agents })));
    await openWithBundle();
    setComposer({ dest: "add", text: "Also the other side" });
    await sendComment();
    expect(host.calls.slice(-1)).toEqual(["chat new"]);
    expect(host.calls).toContain("send new Also the other side");

    await openWithBundle();
    await vi.waitFor(() => expect(composerState().agents).toEqual(agents));
    setComposer({ dest: "external", text: "Check it" });
    await sendComment();
    expect(host.calls.at(-1)).toBe("info Sent to the inbox of codex");
  });

  it.each([
    [
      "without the assistant only a note can go, once there is text",
      { assistantAvailable: () => false },
      "new",
      "note",
    ],
    ["without an open session, a chosen add goes as a new session", {}, "add", "new"],
    ["without an agent, a chosen external goes as a new session", {}, "external", "new"],
  ])("%s", async (_name, over, chosen, effective) => {
    setComposerHost((host = fakeHost(over)));
    await openWithBundle();
    setComposer({ dest: chosen as "new" });
    expect(effectiveDestination()).toBe(effective);
    expect(sendBlock()).toBe("text");
    setComposer({ text: "x" });
    expect(sendBlock()).toBeNull();
  });
});

describe("the C key", () => {
  registerTools(SKETCH_EDIT, sketchTools());
  registerCommands(COMMENT_COMMANDS);
  const idle: KeyContext = {
    inTextField: false,
    reportInFront: false,
    sketchEditing: false,
    planePicking: false,
    inputArmed: false,
    menuOpen: false,
    dialog: null,
    materialBrowserOpen: false,
    jointDialogOpen: false,
    viewportShown: true,
    inWidget: false,
  };
  it.each([
    ["c", {}, "comment.open"],
    ["C", { shift: true }, null],
    ["c", { inTextField: true }, null],
    ["c", { dialog: "feature" }, null],
    ["c", { sketchEditing: true }, "tool.sketch-edit.circle"],
    ["C", { sketchEditing: true, shift: true }, "comment.open"],
    ["C", { sketchEditing: true, shift: true, inTextField: true }, null],
  ])("%s in %j", (key, ctx, expected) => {
    const { shift, ...rest } = ctx as Partial<KeyContext> & { shift?: boolean };
    const decision = dispatchKey(
      { key, shiftKey: shift === true, ctrlKey: false, metaKey: false, altKey: false },
      { ...idle, ...rest },
      keyBindings(),
      () => true,
    );
    expect(decision?.kind === "command" ? decision.id : null).toBe(expected);
  });
});
