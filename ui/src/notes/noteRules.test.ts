import { describe, expect, it } from "vitest";
import {
  anchorKey,
  anchorLabel,
  authorLabel,
  draftAnchors,
  facesAway,
  lastReplyLine,
  noteCounts,
  noteTime,
  passesFilter,
  pinInView,
  readThreads,
  reanchored,
  screenshotName,
  screenshotUrl,
  threadState,
  type NoteAnchor,
  type NoteThread,
} from "./noteRules";

const topo = (role: string, kind = "face"): NoteAnchor => ({
  kind: "topo",
  ref: { feature_id: "f1", role, kind: kind as "face" },
});

const thread = (extra: Partial<NoteThread> = {}): NoteThread => ({
  id: "t1",
  number: 1,
  text: "Thicken this",
  status: "open",
  anchors: [],
  anchor_status: [],
  replies: [],
  ...extra,
});

describe("note states", () => {
  it.each([
    [[], [], null],
    [[topo("a"), topo("b")], [{ state: "lost" }, { state: "ok" }], "lost"],
    [[topo("a"), topo("b")], [{ state: "ok" }, { state: "moved" }], "moved"],
    [[topo("a")], [], "pending"],
    [[topo("a")], [{ state: "ok" }], "ok"],
  ] as const)("anchors %j with %j are %s", (anchors, status, state) => {
    expect(threadState(thread({ anchors: [...anchors], anchor_status: [...status] }))).toBe(state);
  });

  it("lists a thread with one lost anchor under Needs attention, and counts it", () => {
    const lost = thread({
      anchors: [topo("a"), topo("b")],
      anchor_status: [{ state: "lost" }, { state: "ok" }],
    });
    const fine = thread({ id: "t2", number: 2, anchors: [topo("a")], anchor_status: [{ state: "ok" }] });
    const resolved = thread({ id: "t3", number: 3, status: "resolved" });
    const attention = { status: "open" as const, attention: true };
    expect([lost, fine, resolved].filter((t) => passesFilter(t, attention))).toEqual([lost]);
    expect(
      [lost, fine, resolved].filter((t) => passesFilter(t, { status: "all", attention: false })),
    ).toHaveLength(3);
    expect(
      [lost, fine, resolved].filter((t) => passesFilter(t, { status: "resolved", attention: false })),
    ).toEqual([resolved]);
    expect(noteCounts([lost, fine, resolved])).toEqual({ open: 2, resolved: 1, lost: 1 });
  });

  it("reads the document's notes in number order, a missing status as open", () => {
    const threads = readThreads([
      { id: "b", number: 2, text: "two" },
      { number: 9, text: "no id" },
      { id: "a", number: 1, text: "one", anchors: [{ kind: "feature", feature_id: "f1" }, { kind: "odd" }] },
    ]);
    expect(threads.map((t) => [t.id, t.status, t.anchors.length])).toEqual([
      ["a", "open", 1],
      ["b", "open", 0],
    ]);
  });
});

describe("note labels", () => {
  const nameOf = (id: string) => ({ f1: "Extrude 1", s1: "Sketch 1" })[id] ?? id;

  it.each([
    [topo("face[2]"), "topo:f1/face[2]:face", "Extrude 1 · face[2] (face)"],
    [topo("f1", "body"), "topo:f1/f1:body", "Extrude 1 · body"],
    [
      topo("entity:e4", "sketch_entity"),
      "topo:f1/entity:e4:sketch_entity",
      "Extrude 1 · entity:e4 (sketch entity)",
    ],
    [
      topo("r".repeat(40)),
      "topo:f1/" + "r".repeat(40) + ":face",
      "Extrude 1 · " + "r".repeat(40) + " (face)",
    ],
    [
      topo("r".repeat(41)),
      "topo:f1/" + "r".repeat(41) + ":face",
      "Extrude 1 · " + "r".repeat(37) + "… (face)",
    ],
    [{ kind: "feature", feature_id: "gone" }, "feature:gone", "Feature gone"],
    [{ kind: "parameter", name: "width" }, "parameter:width", "Parameter width"],
    [{ kind: "sketch_entity", sketch_id: "s1", entity_id: "e2" }, "entity:s1/e2", "Sketch 1 · entity e2"],
  ] as const)("%j has the key %s and the label %s", (anchor, key, label) => {
    expect(anchorKey(anchor as NoteAnchor)).toBe(key);
    expect(anchorLabel(anchor as NoteAnchor, nameOf)).toBe(label);
  });

  it.each([
    [{ kind: "agent", id: "s-4" }, "Assistant (s-4)"],
    [{ kind: "system", id: "x" }, "system"],
    [{ kind: "user", id: "ana" }, "ana"],
  ])("names the author %j %s", (author, text) => {
    expect(authorLabel(author)).toBe(text);
  });

  it("shows times in local time to the minute, and unreadable times as they are", () => {
    expect(noteTime(new Date(2024, 2, 5, 9, 7, 30).toISOString())).toBe("2024-03-05 09:07");
    expect(noteTime("yesterday")).toBe("yesterday");
  });

  it("cuts the last reply on a pin's card at 90 characters", () => {
    const reply = (text: string) => ({ id: "r", author: { kind: "user", id: "ana" }, text });
    expect(lastReplyLine(thread())).toBeNull();
    expect(lastReplyLine(thread({ replies: [reply("ok")] }))).toBe("1 reply · ana: ok");
    const long = lastReplyLine(thread({ replies: [reply("a"), reply("x".repeat(100))] }))!;
    expect(long).toBe("2 replies · ana: " + "x".repeat(82) + "…");
  });
});

describe("note edits", () => {
  it("anchors a new note once per reference, then to the feature and the parameter", () => {
    const face = { feature_id: "f1", role: "face[2]", kind: "face" as const };
    expect(draftAnchors([face, { ...face }], "f9", "width")).toEqual([
      { kind: "topo", ref: face },
      { kind: "feature", feature_id: "f9" },
      { kind: "parameter", name: "width" },
    ]);
  });

  it("re-anchors in place, or appends past the end", () => {
    const anchors = [topo("a"), topo("b")];
    expect(reanchored(anchors, 1, topo("c"))).toEqual([topo("a"), topo("c")]);
    expect(reanchored(anchors, 2, topo("c"))).toEqual([topo("a"), topo("b"), topo("c")]);
  });

  it("names screenshots after the time, without colons or dots", () => {
    expect(screenshotName(new Date(Date.UTC(2024, 0, 2, 3, 4, 5, 678)))).toBe(
      "note-2024-01-02T03-04-05-678Z.png",
    );
  });

  it.each([
    ["image/png", "iVBORw0KGgo=", "data:image/png;base64,iVBORw0KGgo="],
    ["IMAGE/WEBP", "AAAA", "data:image/webp;base64,AAAA"],
    ["image/svg+xml", "PHN2Zz4=", null],
    ["text/html", "PGI+", null],
    ["image/png", 'x" onerror="alert(1)', null],
  ])("takes a screenshot of type %s as %s", (mime, data, url) => {
    expect(screenshotUrl(mime, data)).toBe(url);
  });
});

describe("pins", () => {
  it.each([
    [-20, 10, true],
    [-21, 10, false],
    [820, 610, true],
    [821, 10, false],
  ])("at %d, %d in an 800 × 600 view shows: %s", (x, y, shown) => {
    expect(pinInView(x, y, 800, 600)).toBe(shown);
  });

  it.each([
    [[0, 0, 1], [0, 0, 5], false],
    [[0, 0, -1], [0, 0, 5], true],
    [[1, 0, -0.04], [0, 0, 1], false],
    [null, [0, 0, 1], false],
  ])("a normal %j seen from %j faces away: %s", (normal, toCamera, away) => {
    expect(facesAway(normal, toCamera)).toBe(away);
  });
});
