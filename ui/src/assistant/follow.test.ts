// Follow mode's run over a recording host: a sketch drawn by the assistant is
// entered read-only and revealed item by item, paced; a pause gives the view back.
import { beforeEach, describe, expect, it } from "vitest";
import type { Document } from "../schema";
import { assistantState, resetAssistantStore } from "./assistantStore";
import { FollowRun, type FollowHost, type UserView } from "./follow";

const branchDoc = (revision: number, entities: number): Document =>
  ({
    schema_version: 1,
    id: "d",
    revision,
    features: [{ id: "sk", name: "Sketch1", inputs: { type: "sketch" } }],
    sketches: [
      { id: "sk", entities: Array.from({ length: entities }, (_, i) => ({ id: "e" + i, type: "line" })) },
    ],
  }) as never;

function recordingHost(docs: Document[]) {
  const log: string[] = [];
  const delays: number[] = [];
  const timers: (() => void)[] = [];
  let sketch: string | null = null;
  let workspace = "Solid";
  let now = 0;
  const host: FollowHost = {
    noteView: (): UserView => ({ workspace, sketchId: null, formFeature: null, camera: null }),
    clearUserWork: () => {},
    restoreView: (view) => {
      log.push("restore " + view.workspace);
      workspace = view.workspace;
    },
    workspace: () => workspace,
    setWorkspace: (w) => {
      log.push("workspace " + w);
      workspace = w;
    },
    readOnlySketch: () => sketch,
    enterReadOnlySketch: (id, doc) => {
      sketch = id;
      log.push("enter " + id + " " + (doc.sketches?.[0].entities?.length ?? 0));
    },
    setReadOnlyDoc: (doc) => log.push("show " + (doc.sketches?.[0].entities?.length ?? 0)),
    leaveReadOnlySketch: () => {
      if (sketch) log.push("leave " + sketch);
      sketch = null;
    },
    recentreSketch: () => {},
    setFormFocus: () => {},
    emphasise: () => {},
    fitWhenMeshes: () => {},
    viewIso: () => {},
    getDoc: async () => docs.shift()!,
    capable: () => true,
    now: () => now,
    setTimer: (run, ms) => {
      delays.push(ms);
      timers.push(run);
      return timers.length;
    },
    clearTimer: () => {},
  };
  const tick = () => {
    now += delays[delays.length - 1] ?? 0;
    timers.shift()?.();
  };
  return { host, log, delays, tick };
}

beforeEach(() => resetAssistantStore());

describe("following a session", () => {
  it("enters a new sketch read-only and reveals its twelve lines, paced", async () => {
    const { host, log, delays, tick } = recordingHost([branchDoc(1, 0), branchDoc(2, 12)]);
    assistantState().set({ follow: { sessionId: "s1", branch: "agent/a", paused: false, activity: null } });
    const run = new FollowRun(host, "s1", "agent/a");
    await run.fetch();
    run.noteChange({ op_name: "feature.create", affected_feature_ids: ["sk"], revision: 2 });
    await Promise.resolve();
    await Promise.resolve();
    expect(log[0]).toBe("enter sk 0");
    expect(delays[0]).toBe(250);
    for (let i = 0; i < 12; i++) tick();
    expect(log.filter((l) => l.startsWith("show")).slice(-1)).toEqual(["show 12"]);
    expect(delays[12]).toBe(300);
    expect(assistantState().follow?.activity).toBe("Sketching Sketch1: line");
  });

  it("goes back to the modelling workspace 1,500 ms after the last step once the turn ends", async () => {
    const { host, log, delays, tick } = recordingHost([branchDoc(1, 0), branchDoc(2, 2)]);
    assistantState().set({ follow: { sessionId: "s1", branch: "agent/a", paused: false, activity: null } });
    const run = new FollowRun(host, "s1", "agent/a");
    await run.fetch();
    run.noteChange({ op_name: "sketch.add_entities", affected_feature_ids: ["sk"], revision: 2 });
    await new Promise((r) => setTimeout(r, 0));
    while (run.queue.length || run.timer !== null) tick();
    expect(log.at(-1)).toBe("show 2");
    run.statusChanged(
      { id: "s1", doc_id: "d", status: "running" },
      { id: "s1", doc_id: "d", status: "review" },
    );
    // The last reveal was shown 300 ms ago.
    expect(delays.at(-1)).toBe(1_200);
    tick();
    expect(log.slice(-2)).toEqual(["leave sk", "workspace Solid"]);
  });

  it("moves nothing for a maintenance op", async () => {
    const { host, log } = recordingHost([branchDoc(1, 2), branchDoc(2, 2)]);
    assistantState().set({ follow: { sessionId: "s1", branch: "agent/a", paused: false, activity: null } });
    const run = new FollowRun(host, "s1", "agent/a");
    await run.fetch();
    run.noteChange({ op_name: "feature.set_status", affected_feature_ids: ["sk"], revision: 2 });
    await new Promise((r) => setTimeout(r, 0));
    expect(run.doc?.revision).toBe(2);
    expect(run.ops).toEqual([]);
    expect(log).toEqual([]);
  });

  it("gives the user's view back when it pauses", async () => {
    const { host, log } = recordingHost([branchDoc(1, 0), branchDoc(2, 3)]);
    assistantState().set({ follow: { sessionId: "s1", branch: "agent/a", paused: false, activity: null } });
    const run = new FollowRun(host, "s1", "agent/a");
    await run.fetch();
    run.noteChange({ op_name: "sketch.add_entities", affected_feature_ids: ["sk"], revision: 2 });
    await run.fetch();
    assistantState().set({ follow: { sessionId: "s1", branch: "agent/a", paused: true, activity: null } });
    run.restore();
    expect(log.slice(-2)).toEqual(["leave sk", "restore Solid"]);
    expect(run.queue).toEqual([]);
  });
});
