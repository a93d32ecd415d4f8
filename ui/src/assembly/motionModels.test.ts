import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Document } from "../schema";
import { mainState } from "../store";
import { EXPLODE_DELAY_MS, ExplodeModel } from "./explodeModel";
import { LINK_DELAY_MS, LINK_TEXTS, LinkModel } from "./linkModel";
import type { Mat4 } from "./matrix";
import { PATTERN_DELAY_MS, PatternModel } from "./patternModel";
import type { Clock } from "./playback";
import { bodiesUnder, pickedPath } from "./panelFields";
import type { PreviewInstance } from "./placement";
import type { PanelDeps } from "./recordPanel";
import { RECORDING_TEXTS, StoryboardModel, type RecorderKit, type StoryboardView } from "./storyboardModel";
import { StudyModel } from "./studyModel";
import { bodyMeta, ScriptedAssemblyHost } from "./testing";
import { TIMELINE_DELAY_MS } from "./timelineModel";

const settle = async () => {
  for (let i = 0; i < 8; i++) await Promise.resolve();
};

const I: Mat4 = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
const moved = (x: number): Mat4 => [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1];

const joint = (id: string, type: string) => ({
  id,
  name: id,
  a: { occurrence_id: "base", geometry: {} },
  b: { occurrence_id: "arm" + id, geometry: {} },
  motion: { type },
});

/** A page of a scripted host and a document whose records the ops change. */
function page() {
  const host = new ScriptedAssemblyHost();
  let doc = {
    joints: [joint("j1", "revolute"), joint("j2", "slider"), joint("j3", "planar")],
    exploded_views: [{ id: "ev1", name: "Old", steps: [] }],
  } as unknown as Document;
  let counter = 0;
  host.applied = (op) => {
    if (op.op.endsWith(".create")) {
      const list = op.op.startsWith("exploded_view")
        ? "exploded_views"
        : op.op.startsWith("motion_study")
          ? "motion_studies"
          : "storyboards";
      const field = Object.keys(op).find((k) => k !== "op")!;
      const record = { ...(op[field] as object), id: "new" + ++counter };
      doc = {
        ...doc,
        [list]: [...(((doc as Record<string, unknown>)[list] as unknown[]) ?? []), record],
      } as Document;
    }
    return { ok: true, revision: host.ops.length, op };
  };
  const toasts: string[] = [];
  const shown: (Record<string, Mat4> | null)[] = [];
  const deps: PanelDeps = {
    host: () => host,
    docId: () => "d1",
    doc: () => doc,
    toast: (_kind, text) => toasts.push(text),
    showMatrices: (m) => shown.push(m),
  };
  return { host, deps, toasts, shown, doc: () => doc };
}

/** A clock the test moves by hand; frames wait until it ticks. */
class HandClock implements Clock {
  t = 0;
  private queued: (() => void)[] = [];
  now = () => this.t;
  frame(callback: () => void) {
    this.queued.push(callback);
    return () => (this.queued = this.queued.filter((c) => c !== callback));
  }
  tick(ms: number) {
    this.t += ms;
    const now = this.queued.splice(0);
    now.forEach((c) => c());
  }
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("motion link test", () => {
  it.each([
    [{ joint_id: "j1", dof: "angle" }, 90, { j1: Math.PI / 2 }, "armj1"],
    [{ joint_id: "j3", dof: "angle" }, -180, { "j3.angle": -Math.PI }, "armj3"],
  ])("turning %j to %d° drags with %j", async (a, degrees, values, occurrence) => {
    const { host, deps } = page();
    host.answer("assembly.drag", {
      matrices: { armj1: I },
      joint_values: { j1: 1 },
      dof_values: { j2: { distance: 12.5 } },
    });
    const model = new LinkModel(deps);
    model.start(null);
    model.change({ a, b: { joint_id: "j2", dof: "distance" } });
    // Nothing is tried before "Test A" moves.
    vi.advanceTimersByTime(LINK_DELAY_MS);
    expect(host.sent("assembly.drag")).toEqual([]);
    model.setTest(degrees);
    vi.advanceTimersByTime(LINK_DELAY_MS);
    await settle();
    expect(host.sent("assembly.drag")).toEqual([
      {
        doc_id: "d1",
        occurrence_id: occurrence,
        link: expect.objectContaining({ kind: "gear", ratio: "1" }),
        joint_values: values,
        continue_drag: false,
      },
    ]);
    expect(model.drivenText()).toBe("B: 12.50 mm");
  });

  it("shows the link's own error, and a refused save as not accepted", async () => {
    const { host, deps } = page();
    host.answer("assembly.drag", { matrices: {}, link_errors: ["ratio is zero"] });
    const model = new LinkModel(deps);
    model.start(null);
    model.change({ a: { joint_id: "j1", dof: "angle" }, b: { joint_id: "j1", dof: "angle" }, ratio: "0" });
    model.setTest(10);
    vi.advanceTimersByTime(LINK_DELAY_MS);
    await settle();
    expect(model.errorShown()).toBe("ratio is zero");
    host.applied = (op) => ({ ok: false, revision: 0, op, errors: [{ code: "x", message: "bad" }] });
    expect(await model.commit()).toBe(false);
    expect(model.errorShown()).toBe(LINK_TEXTS.notAccepted);
    expect(host.ops.at(-1)).toMatchObject({ op: "motion_link.create", link: { id: "", kind: "gear" } });
  });
});

describe("pattern preview", () => {
  it("asks nothing without components and disables OK while the preview fails", async () => {
    const { host, deps } = page();
    const bodies: (PreviewInstance[] | null)[] = [];
    const model = new PatternModel(deps, (b) => bodies.push(b));
    model.start("pattern");
    model.refresh();
    vi.advanceTimersByTime(PATTERN_DELAY_MS);
    expect(host.requests).toEqual([]);
    expect(model.canCommit()).toBe(false);

    host.answer("assembly.placement_preview", {
      instances: [{ path: "o1#2", source: "o1", matrix: moved(20) }],
    });
    model.changePattern({ occurrences: ["o1"] });
    vi.advanceTimersByTime(PATTERN_DELAY_MS);
    await settle();
    expect(host.sent("assembly.placement_preview")[0].op).toMatchObject({
      op: "component.pattern",
      count: "3",
    });
    expect(bodies.at(-1)).toEqual([{ path: "o1#2", source: "o1", matrix: moved(20) }]);
    expect(model.canCommit()).toBe(true);

    host.answer("assembly.placement_preview", new Error("count must be at least 2"));
    model.changePattern({ count: "1" });
    vi.advanceTimersByTime(PATTERN_DELAY_MS);
    await settle();
    expect(model.state().live.error).toBe("count must be at least 2");
    expect(model.canCommit()).toBe(false);
    expect(await model.commit()).toBe(false);
    expect(host.ops).toEqual([]);

    model.stop();
    expect(bodies.at(-1)).toBeNull();
  });
});

describe("exploded view", () => {
  it("asks poses only for steps with components, and draws the answer's trails", async () => {
    const { host, deps, shown } = page();
    let trails: unknown[] = [];
    host.answer("exploded_view.poses", {
      matrices: { o1: moved(20) },
      trails: [
        {
          occurrence: "o1",
          points: [
            [0, 0, 0],
            [0, 0, 20],
          ],
        },
      ],
    });
    const model = new ExplodeModel(deps, (t) => (trails = t));
    model.choose(null);
    model.addStep();
    expect(model.state().draft.steps).toEqual([
      {
        id: "",
        occurrences: [],
        translation: [0, 0, 20],
        rotation: { origin: [0, 0, 0], axis: [0, 0, 1], angle: 0 },
      },
    ]);
    vi.advanceTimersByTime(EXPLODE_DELAY_MS);
    expect(host.sent("exploded_view.poses")).toEqual([]);
    model.addStep();
    model.changeStep(1, { occurrences: ["o1"] });
    model.setT(0.5);
    vi.advanceTimersByTime(EXPLODE_DELAY_MS);
    await settle();
    const sent = host.sent("exploded_view.poses");
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({ t: 0.5, view: { steps: [{ occurrences: ["o1"] }] } });
    expect(shown.at(-1)).toEqual({ o1: moved(20) });
    expect(trails).toEqual([
      [
        [0, 0, 0],
        [0, 0, 20],
      ],
    ]);
    model.showTrails(false);
    expect(trails).toEqual([]);
  });

  it("saving a new view chooses the document's last one; editing keeps it", async () => {
    const { host, deps } = page();
    const model = new ExplodeModel(deps, () => {});
    model.choose(null);
    model.change({ name: " Apart " });
    expect(await model.save()).toBe(true);
    expect(host.ops[0]).toMatchObject({ op: "exploded_view.create", view: { id: "", name: "Apart" } });
    expect(model.state().chosen).toBe("new1");
    expect(await model.save()).toBe(true);
    expect(host.ops[1]).toMatchObject({ op: "exploded_view.edit", view: { id: "new1" } });
    expect(await model.remove()).toBe(true);
    expect(host.ops[2]).toEqual({ op: "exploded_view.delete", view_id: "new1" });
    expect(model.state().chosen).toBe("");
  });

  it("auto explode replaces the steps, or toasts its failure", async () => {
    const { host, deps, toasts } = page();
    const model = new ExplodeModel(deps, () => {});
    model.choose("ev1");
    await model.autoExplode();
    expect(toasts).toEqual(["Auto explode: method not found: exploded_view.auto"]);
    host.answer("exploded_view.auto", { steps: [{ occurrences: ["o1"], translation: [10, 0, 0] }] });
    await model.autoExplode();
    expect(model.state().draft.steps.map((s) => s.translation)).toEqual([[10, 0, 0]]);
  });
});

describe("motion study", () => {
  it("runs and saves only with drivers whose keys all have a value", async () => {
    const { host, deps } = page();
    host.answer("motion.run", { frames: [], time_ms: 1 });
    const model = new StudyModel(deps, new HandClock(), async () => {});
    model.choose(null);
    vi.advanceTimersByTime(TIMELINE_DELAY_MS);
    expect(host.sent("motion.run")).toEqual([]);
    expect(model.canSave()).toBe(false);
    model.addDriver();
    const driver = model.state().draft.drivers[0];
    model.changeDriver(0, { ...driver, keys: [driver.keys[0], { ...driver.keys[1], value: "" }] });
    vi.advanceTimersByTime(TIMELINE_DELAY_MS);
    expect(host.sent("motion.run")).toEqual([]);
    expect(model.canSave()).toBe(false);
    expect(await model.save()).toBe(false);
    expect(host.ops).toEqual([]);
    model.changeDriver(0, driver);
    vi.advanceTimersByTime(TIMELINE_DELAY_MS);
    await settle();
    expect(host.sent("motion.run")).toHaveLength(1);
    expect(model.canSave()).toBe(true);
  });

  it("keeps only the newest run's answer", async () => {
    const { host, deps } = page();
    const answers: ((v: unknown) => void)[] = [];
    host.answer("motion.run", () => new Promise((resolve) => answers.push(resolve)));
    const model = new StudyModel(deps, new HandClock(), async () => {});
    model.choose(null);
    model.addDriver();
    vi.advanceTimersByTime(TIMELINE_DELAY_MS);
    model.change({ duration: 3 });
    vi.advanceTimersByTime(TIMELINE_DELAY_MS);
    await settle();
    answers[1]({ frames: [{ time: 3, matrices: {}, values: {} }], time_ms: 2 });
    await settle();
    answers[0]({ frames: [{ time: 2, matrices: {}, values: {} }], time_ms: 1 });
    await settle();
    expect(model.state().live.result?.frames.map((f) => f.time)).toEqual([3]);
  });

  it("plays back at real time, showing the frame nearest the time", async () => {
    const { host, deps, shown } = page();
    host.answer("motion.run", {
      frames: [0, 0.5, 1].map((time) => ({ time, matrices: { o1: moved(time * 10) }, values: {} })),
      time_ms: 5,
    });
    const clock = new HandClock();
    const model = new StudyModel(deps, clock, async () => {});
    model.choose(null);
    model.addDriver();
    vi.advanceTimersByTime(TIMELINE_DELAY_MS);
    await settle();
    model.play();
    clock.tick(300);
    expect(model.state().time).toBeCloseTo(0.3);
    expect(shown.at(-1)).toEqual({ o1: moved(5) });
    clock.tick(1000);
    expect(model.state()).toMatchObject({ time: 1, playing: false });
    expect(shown.at(-1)).toEqual({ o1: moved(10) });
  });

  it("exports under the answer's base name with the note, and toasts a failure", async () => {
    const { host, deps, toasts } = page();
    const saved: string[] = [];
    const model = new StudyModel(deps, new HandClock(), async (name) => saved.push(name));
    model.choose(null);
    model.use.setState({ format: "png", reactions: true });
    host.answer("motion.export", {
      filename: "../x/study.zip",
      mime: "application/zip",
      data: "",
      frames: 49,
    });
    expect(await model.exportStudy()).toBe("Exported study.zip (49 frames)");
    expect(host.sent("motion.export")[0]).toMatchObject({
      format: "png",
      reactions: false,
      frames: 49,
      render: { width: 640, height: 480 },
    });
    expect(saved).toEqual(["study.zip"]);
    host.answer("motion.export", new Error("no frames"));
    expect(await model.exportStudy()).toBeNull();
    expect(toasts).toEqual(["Export: no frames"]);
  });
});

describe("storyboard", () => {
  const view = (): StoryboardView => ({
    camera: () => ({
      position: [1, 2, 3.0004],
      target: [0, 0, 0],
      up: [0, 0, 1],
      projection: "perspective",
      fov: 35,
    }),
    setCamera: () => {},
    canvas: () => null,
  });

  it("previews at no more than 12 frames a second", async () => {
    const { host, deps } = page();
    host.answer("storyboard.run", { frames: [] });
    const model = new StoryboardModel(deps, new HandClock(), async () => {}, view);
    model.choose(null);
    model.change({ fps: 30 });
    model.addDriver();
    vi.advanceTimersByTime(TIMELINE_DELAY_MS);
    await settle();
    expect(host.sent("storyboard.run")[0]).toMatchObject({ fps: 12, storyboard: { fps: 30 } });
  });

  it("takes camera keys from the view and explode keys from the seconds", () => {
    const { deps } = page();
    const model = new StoryboardModel(deps, new HandClock(), async () => {}, view);
    model.choose(null);
    model.use.setState({ time: 1.234 });
    expect(model.takeCameraKey()).toBe(true);
    expect(model.takeCameraKey(1.23)).toBe(true);
    expect(model.state().draft.camera).toEqual([
      { time: 1.23, eye: [1, 2, 3], target: [0, 0, 0], up: [0, 0, 1], projection: "perspective", fov: 35 },
    ]);
    model.setExplode("ev1", 1, 3);
    expect(model.state().draft.explode).toEqual({
      view_id: "ev1",
      keys: [
        { time: 1, value: 0 },
        { time: 3, value: 1 },
      ],
    });
  });

  it("exports with the size and notes megabytes; recording needs a viewport and a recorder", async () => {
    const { host, deps, toasts } = page();
    const model = new StoryboardModel(
      deps,
      new HandClock(),
      async () => {},
      view,
      () => null,
    );
    model.choose(null);
    model.use.setState({ format: "gif", size: "1280x720" });
    host.answer("storyboard.export", { filename: "intro.gif", data: "", frames: 96, size: 3 * 2 ** 20 });
    expect(await model.exportStoryboard()).toBe("Exported intro.gif (96 frames, 3.0 MB)");
    expect(host.sent("storyboard.export")[0]).toMatchObject({ format: "gif", width: 1280, height: 720 });
    expect(model.record()).toBe(false);
    const kit: RecorderKit = { isTypeSupported: () => true, make: () => ({}) as never };
    const noCanvas = new StoryboardModel(
      deps,
      new HandClock(),
      async () => {},
      view,
      () => kit,
    );
    expect(noCanvas.record()).toBe(false);
    expect(toasts).toEqual([RECORDING_TEXTS.unavailable, RECORDING_TEXTS.unavailable]);
  });
});

describe("component picker", () => {
  const meta = (id: string, occurrence: string | undefined, kind?: "sketch") =>
    ({ meta: bodyMeta(id, occurrence, { kind }) }) as never;
  beforeEach(() =>
    mainState().set({
      qovr: {
        version: 1,
        bodies: [meta("b1", "o1/o2"), meta("b2", "o1"), meta("s1", "o1", "sketch"), meta("b3", undefined)],
      },
    }),
  );

  it.each([
    ["b1", false, "o1/o2"],
    ["b1", true, "o1"],
    ["b2", false, "o1"],
    ["s1", false, null],
    ["b3", false, null],
    ["gone", true, null],
  ])("a pick of %s (top-level %s) stands for %s", (bodyId, topLevel, path) => {
    expect(pickedPath({ bodyId, kind: "body", name: bodyId }, topLevel)).toBe(path);
  });

  it("highlights the model bodies at or under the picked paths", () => {
    expect(bodiesUnder(["o1"]).map((r) => r.bodyId)).toEqual(["b1", "b2"]);
    expect(bodiesUnder(["o1/o2"]).map((r) => r.bodyId)).toEqual(["b1"]);
    expect(bodiesUnder([])).toEqual([]);
  });
});
