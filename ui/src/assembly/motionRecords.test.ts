import { describe, expect, it } from "vitest";
import type { Document } from "../schema";
import {
  cameraKeyText,
  driversReady,
  explodeKeys,
  exportFileName,
  gravityLabel,
  jointDegrees,
  jointValueKey,
  linkComplete,
  linkFrom,
  linkRecord,
  freshLink,
  mirrorOp,
  freshMirror,
  motionStatus,
  nearestFrame,
  newDriver,
  occurrenceIds,
  patternOp,
  freshPattern,
  previewFps,
  recordingType,
  sentDrivers,
  storyboardExportNote,
  studyExportNote,
  valueNames,
  withCameraKey,
  withKey,
  withoutKey,
  type Driver,
  type LinkDraft,
} from "./motionRecords";
import { explodedViewRows, motionLinkRows, motionStudyRows, storyboardRows } from "./RecordFolders";

const joint = (id: string, type: string, extra: Record<string, unknown> = {}) => ({
  id,
  name: id.toUpperCase(),
  a: { occurrence_id: "o1", geometry: { feature_id: "f", role: "r", kind: "face" } },
  b: { occurrence_id: "o2", geometry: { feature_id: "f", role: "r", kind: "face" } },
  motion: { type },
  ...extra,
});

const doc = {
  joints: [
    joint("j0", "rigid"),
    joint("j1", "revolute"),
    joint("j2", "slider"),
    joint("j3", "planar"),
    joint("j4", "revolute", { suppressed: true }),
  ],
} as unknown as Document;

describe("joint degrees", () => {
  it("lists every degree of the joints that move, titled by joint and degree when several", () => {
    expect(jointDegrees(doc).map((d) => [d.value, d.title, d.kind])).toEqual([
      ["j1|angle", "J1", "angle"],
      ["j2|distance", "J2", "length"],
      ["j3|x", "J3 · X", "length"],
      ["j3|y", "J3 · Y", "length"],
      ["j3|angle", "J3 · Angle", "angle"],
    ]);
  });

  it.each([
    ["j1", "angle", "j1"],
    ["j1", null, "j1"],
    ["j3", "x", "j3"],
    ["j3", "angle", "j3.angle"],
    ["j3", "y", "j3.y"],
  ])("the value of %s %s is keyed %s", (id, dof, key) => {
    expect(jointValueKey(doc, id, dof)).toBe(key);
  });

  it("names the current values by joint, and by degree when the joint has several", () => {
    expect(valueNames(doc, { j1: { angle: Math.PI / 2 }, j3: { x: 1, angle: 0 } })).toBe(
      "J1 90.0 deg, J3.x 1.00 mm, J3.angle 0.0 deg",
    );
  });
});

describe("drivers", () => {
  it("a new driver drives the first movable joint's first degree over the duration", () => {
    expect(newDriver(doc, 3)).toEqual({
      joint_id: "j1",
      dof: "angle",
      keys: [
        { time: 0, value: "0 deg" },
        { time: 3, value: "90 deg" },
      ],
    });
    expect(newDriver({ joints: [joint("s", "slider")] } as unknown as Document, 2)?.keys).toEqual([
      { time: 0, value: "0 mm" },
      { time: 2, value: "20 mm" },
    ]);
    expect(newDriver({ joints: [] } as unknown as Document, 2)).toBeNull();
  });

  it("a key comes one second after the latest with the last value, and one key always stays", () => {
    const driver: Driver = {
      joint_id: "j1",
      dof: "angle",
      keys: [
        { time: 4, value: "10 deg" },
        { time: 2, value: "5 deg" },
      ],
    };
    expect(withKey(driver).keys.at(-1)).toEqual({ time: 5, value: "5 deg" });
    const lone: Driver = { ...driver, keys: [{ time: 0, value: "" }] };
    expect(withKey({ ...lone, keys: [] }).keys).toEqual([{ time: 0, value: "0" }]);
    expect(withoutKey(lone, 0)).toBe(lone);
    expect(withoutKey(driver, 0).keys).toEqual([{ time: 2, value: "5 deg" }]);
    expect(sentDrivers([driver])[0].keys.map((k) => k.time)).toEqual([2, 4]);
  });

  it.each([
    [[], false],
    [[{ joint_id: "j1", dof: "angle", keys: [{ time: 0, value: "0" }] }], true],
    [
      [
        {
          joint_id: "j1",
          dof: "angle",
          keys: [
            { time: 0, value: "0" },
            { time: 1, value: " " },
          ],
        },
      ],
      false,
    ],
  ])("drivers %j are ready: %s", (drivers, ready) => {
    expect(driversReady(drivers as Driver[])).toBe(ready);
  });
});

describe("motion links", () => {
  const draft = (update: Partial<LinkDraft>): LinkDraft => ({
    ...freshLink(),
    a: { joint_id: "j1", dof: "angle" },
    b: { joint_id: "j2", dof: "distance" },
    ...update,
  });

  it.each([
    [{ kind: "gear", ratio: "" }, true],
    [{ kind: "screw", travel: "" }, false],
    [{ kind: "screw", travel: "1.5 mm" }, true],
    [{ kind: "rack_pinion", travel: "pi * 40 mm" }, true],
    [{ kind: "cam", follower: "knife" }, true],
    [{ kind: "cam", follower: "roller", radius: "" }, false],
    [{ kind: "cam", follower: "roller", radius: "5 mm" }, true],
    [{ kind: "cam", follower: "flat", width: "" }, true],
  ] as [Partial<LinkDraft>, boolean][])("%j is complete: %s", (update, complete) => {
    expect(linkComplete(draft(update))).toBe(complete);
  });

  it("stores each kind's own fields and null for the others", () => {
    expect(linkRecord(draft({ kind: "gear", ratio: "z1 / z2", travel: "3 mm" }))).toEqual({
      id: "",
      name: "",
      kind: "gear",
      a: { joint_id: "j1", dof: "angle" },
      b: { joint_id: "j2", dof: "distance" },
      ratio: "z1 / z2",
      travel: null,
      reverse: false,
    });
    expect(linkRecord(draft({ kind: "screw", travel: "1.5 mm", reverse: true }))).toMatchObject({
      ratio: null,
      travel: "1.5 mm",
      reverse: true,
    });
    const cam = linkRecord(draft({ kind: "cam", follower: "roller", radius: "5 mm", width: "9 mm" }));
    expect(cam).toMatchObject({ follower: "roller", radius: "5 mm", width: null });
    expect(cam).not.toHaveProperty("ratio");
    expect(linkRecord(linkFrom({ id: "l1", kind: "gear", a: {}, b: {}, suppressed: true }))).toMatchObject({
      id: "l1",
      suppressed: true,
      ratio: "1",
    });
  });
});

describe("patterns and mirrors", () => {
  it("takes each picked path's last segment once", () => {
    expect(occurrenceIds(["a/b", "b", "c", "a/c/d"])).toEqual(["b", "c", "d"]);
  });

  it("builds the linear, circular and mirror operations", () => {
    const paths = { occurrences: ["o1", "o0/o2"] };
    expect(patternOp({ ...freshPattern(), ...paths })).toEqual({
      op: "component.pattern",
      occurrence_ids: ["o1", "o2"],
      kind: "linear",
      count: "3",
      direction: [1, 0, 0],
      spacing: "20 mm",
    });
    expect(patternOp({ ...freshPattern(), ...paths, kind: "circular" })).toEqual({
      op: "component.pattern",
      occurrence_ids: ["o1", "o2"],
      kind: "circular",
      count: "3",
      axis_origin: [0, 0, 0],
      axis: [0, 0, 1],
      angle: "360 deg",
    });
    expect(mirrorOp({ ...freshMirror(), ...paths })).toEqual({
      op: "component.mirror",
      occurrence_ids: ["o1", "o2"],
      origin: [0, 0, 0],
      normal: [1, 0, 0],
      mode: "instance",
    });
  });
});

describe("studies and storyboards", () => {
  it.each([
    [[0, 0, -9810], "Gravity −Z"],
    [[0, -9810, 0], "Gravity −Y"],
    [[-9810, 0, 0], "Gravity −X"],
    [[0, 0, -9810 + 1e-10], "Gravity −Z"],
    [[0, 0, -9800], "Custom gravity"],
    [null, "No gravity"],
  ] as const)("gravity %j reads %s", (gravity, label) => {
    expect(gravityLabel(gravity === null ? null : [...gravity])).toBe(label);
  });

  it.each([
    [1, 1],
    [12, 12],
    [30, 12],
    [60, 12],
  ])("a storyboard at %d fps previews at %d", (fps, preview) => {
    expect(previewFps(fps)).toBe(preview);
  });

  it("takes a camera key at the time to 0.01 s and the view to 0.001, replacing the key there", () => {
    const view = {
      position: [1.00049, 2, 3],
      target: [0, 0, 0],
      up: [0, 0, 1],
      projection: "perspective",
      fov: 40,
    };
    const first = withCameraKey([], 1.234, view);
    expect(first).toEqual([
      { time: 1.23, eye: [1, 2, 3], target: [0, 0, 0], up: [0, 0, 1], projection: "perspective", fov: 40 },
    ]);
    const again = withCameraKey([...first, { ...first[0], time: 0.5 }], 1.2301, {
      ...view,
      projection: "orthographic",
    });
    expect(again.map((k) => [k.time, cameraKeyText(k)])).toEqual([
      [0.5, "40°"],
      [1.23, "ortho"],
    ]);
  });

  it.each([
    [
      1,
      3,
      [
        [1, 0],
        [3, 1],
      ],
    ],
    [
      -1,
      2,
      [
        [0, 0],
        [2, 1],
      ],
    ],
    [
      3,
      1,
      [
        [3, 0],
        [3, 1],
      ],
    ],
  ])("explode from %d until %d gives keys %j", (from, until, keys) => {
    expect(explodeKeys(from, until).map((k) => [k.time, k.value])).toEqual(keys);
  });

  it.each([
    [0.26, 0.25],
    [0.38, 0.5],
    [-1, 0],
    [9, 1],
  ])("the frame nearest %d s is the one at %d s", (time, at) => {
    const frames = [0, 0.25, 0.5, 0.75, 1].map((t) => ({ time: t }));
    expect(nearestFrame(frames, time)?.time).toBe(at);
  });

  it("says where a run stopped, or how many frames it made and how long it took", () => {
    const label = (path: string) => path.toUpperCase();
    expect(motionStatus({ frames: [], stopped: { time: 1.5, a: "a", b: "b" } }, label)).toBe(
      "Stopped at 1.50 s: A touches B",
    );
    expect(motionStatus({ frames: [{ time: 0, matrices: {}, values: {} }], time_ms: 12.4 }, label)).toBe(
      "1 frames, 12 ms",
    );
    expect(motionStatus({ frames: [], time_ms: 3 }, label, true)).toBe("0 preview frames, 3 ms");
  });

  it.each([
    ["study.csv", "study.csv"],
    ["../../home/x/.bashrc", ".bashrc"],
    ["C:\\temp\\a.glb", "a.glb"],
    ["dir/", "export"],
    ["..", "export"],
    [42, "export"],
  ])("the suggested name %j saves as %j", (name, file) => {
    expect(exportFileName(name, "export")).toBe(file);
  });

  it("notes an export's frames and size in MB of 2^20 bytes with one decimal", () => {
    expect(studyExportNote("a.csv", 49)).toBe("Exported a.csv (49 frames)");
    expect(storyboardExportNote("a.gif", 96, 1572864)).toBe("Exported a.gif (96 frames, 1.5 MB)");
    expect(storyboardExportNote("a.glb", 1, 1000)).toBe("Exported a.glb (1 frames, 0.0 MB)");
  });

  it("records in the first supported WebM type", () => {
    expect(recordingType((t) => t !== "video/webm;codecs=vp9")).toBe("video/webm;codecs=vp8");
    expect(recordingType(() => false)).toBeNull();
  });
});

describe("the saved records' folders", () => {
  const records = {
    motion_links: [
      { id: "l1", name: "", kind: "rack_pinion", suppressed: true },
      { id: "l2", name: "Gears", kind: "gear" },
    ],
    motion_studies: [{ id: "s1", name: "Swing", duration: 3 }, { id: "s2" }],
    storyboards: [{ id: "b1", name: "Intro" }],
    exploded_views: [{ id: "e1", name: "Apart", steps: [{}, {}] }],
  } as unknown as Document;

  it("show each record's extra text and dim the suppressed", () => {
    expect(motionLinkRows(records)).toEqual([
      { id: "l1", name: "l1", extra: "rack pinion", dimmed: true },
      { id: "l2", name: "Gears", extra: "gear", dimmed: false },
    ]);
    expect(motionStudyRows(records).map((r) => r.extra)).toEqual(["3 s", "2 s"]);
    expect(storyboardRows(records).map((r) => r.extra)).toEqual(["4 s"]);
    expect(explodedViewRows(records).map((r) => r.extra)).toEqual(["2 steps"]);
  });
});
