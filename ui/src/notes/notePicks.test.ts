import { describe, expect, it } from "vitest";
import { indexOfBodies } from "../selection";
import { noteLayers, selectionRefs, threadPicks } from "./notePicks";
import type { NoteThread } from "./noteRules";

const index = indexOfBodies([
  {
    id: "b1",
    feature_id: "f1",
    faces: [{ name: "f1/face[2]" }, { name: "f1/face[3]" }],
    edges: [{ name: "f1/edge[1]" }],
    vertices: [],
  } as never,
  {
    id: "s1/sketch",
    feature_id: "s1",
    kind: "sketch",
    faces: [],
    edges: [{ name: "s1/entity:e4" }],
    vertices: [],
  } as never,
]);

const thread = (statuses: object[]): NoteThread => ({
  id: "t1",
  number: 1,
  text: "x",
  anchors: [
    { kind: "topo", ref: { feature_id: "f1", role: "face[2]", kind: "face" } },
    { kind: "feature", feature_id: "f1" },
    { kind: "sketch_entity", sketch_id: "s1", entity_id: "e4" },
    { kind: "parameter", name: "width" },
  ],
  anchor_status: statuses,
  replies: [],
});

describe("the geometry of notes", () => {
  it("stands for a thread's anchors: none for a lost one, the new place of a moved one", () => {
    const names = (t: NoteThread, only?: number) =>
      threadPicks(t, index, only).map((p) => p.kind + ":" + p.name);
    expect(names(thread([{ state: "ok" }]))).toEqual(["face:f1/face[2]", "body:b1", "edge:s1/entity:e4"]);
    expect(names(thread([{ state: "lost" }]), 0)).toEqual([]);
    expect(names(thread([{ state: "moved", name: "f1/face[3]" }]), 0)).toEqual(["face:f1/face[3]"]);
  });

  it("highlights the active thread while the panel is open and emphasises the hovered anchor", () => {
    const threads = [thread([{ state: "ok" }])];
    const layers = noteLayers(
      { panelOpen: true, threads, activeId: "t1", hover: { threadId: "t1", anchor: 1 }, hoverRef: null },
      index,
    );
    expect(layers.map((l) => [l.style, l.refs.length])).toEqual([
      ["highlight", 3],
      ["emphasis", 1],
    ]);
    expect(
      noteLayers({ panelOpen: false, threads, activeId: "t1", hover: null, hoverRef: null }, index),
    ).toEqual([]);
  });

  it("starts a note from the selection's distinct references", () => {
    const pick = { bodyId: "b1", kind: "face" as const, name: "f1/face[2]" };
    expect(
      selectionRefs([pick, { ...pick }, { bodyId: "b1", kind: "body", name: "b1" }], index, null),
    ).toEqual([
      { feature_id: "f1", role: "face[2]", kind: "face" },
      { feature_id: "f1", role: "b1", kind: "body" },
    ]);
  });
});
