import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Vec3 } from "../base/vec3";
import {
  anchorKey,
  cpointAccepts,
  cpointInstances,
  defaultPath,
  drawStartNode,
  planePoint,
  routeOfPick,
  segmentRowText,
  splitPoint,
  statusBadge,
  type Anchor,
  type RouteKind,
} from "./routeModel";
import {
  addDrawNode,
  drawNodeFor,
  NodeDrag,
  setRoutingHost,
  splitSegment,
  startDrawing,
} from "./routingActions";
import { routingState } from "./routingStore";
import { routeOf, ScriptedRoutingHost, settle } from "./testing";
import type { Document } from "../schema";

let host: ScriptedRoutingHost;
beforeEach(() => {
  host = new ScriptedRoutingHost();
  setRoutingHost(host);
  routingState().reset();
});
afterEach(() => setRoutingHost(null));

describe("anchors and C-points", () => {
  it.each<[Anchor, string]>([
    [{ kind: "cpoint", feature_id: "f-1" }, "cpoint::f-1"],
    [{ kind: "cpoint", occurrence: "o1/o2", feature_id: "f-1" }, "cpoint:o1/o2:f-1"],
    [{ kind: "route_node", route_id: "r-1", node_id: "n-2" }, "node:r-1:n-2"],
  ])("%j has the key %s", (anchor, key) => expect(anchorKey(anchor)).toBe(key));

  it.each<[string, RouteKind, boolean]>([
    ["cable", "harness", true],
    ["cable", "tube", false],
    ["cable", "cable", true],
    ["any", "duct", true],
    ["pipe", "tube", false],
  ])("a C-point of type %s takes a %s: %s", (type, kind, takes) =>
    expect(cpointAccepts(type, kind)).toBe(takes),
  );

  it.each<[RouteKind, string]>([
    ["hose", "spline"],
    ["cable", "spline"],
    ["tube", "orthogonal"],
    ["pipe", "orthogonal"],
  ])("a new %s route is drawn %s", (kind, path) => expect(defaultPath(kind)).toBe(path));

  it("lists C-points of the root and of occurrences, labelled by their place, without suppressed ones", () => {
    const feature = (id: string, name: string, component: string | null, extra = {}) => ({
      id,
      name,
      component,
      created_by: "user",
      inputs: { type: "connection_point", route_type: "cable", size: "DN25" },
      ...extra,
    });
    const doc = {
      features: [
        feature("f-1", "CP1", null),
        feature("f-2", "CP2", "c-box"),
        feature("f-3", "Off", null, { suppressed: true }),
      ],
      occurrences: [
        { id: "o1", component_id: "c-rack", name: "Rack" },
        { id: "o2", component_id: "c-box", name: "Box", parent_component: "c-rack" },
      ],
    } as unknown as Document;
    const out = cpointInstances(doc);
    expect(out.map((c) => [anchorKey(c.anchor), c.label, c.route_type])).toEqual([
      ["cpoint::f-1", "CP1", "cable"],
      ["cpoint:o1/o2:f-2", "Rack ▸ Box / CP2", "cable"],
    ]);
  });
});

describe("picks and drawing", () => {
  it.each([
    [
      { bodyId: "r-1/path", kind: "edge", name: "r-1/path.s2[0]" },
      { routeId: "r-1", segmentId: "s2" },
    ],
    [
      { bodyId: "r-1/path", kind: "vertex", name: "r-1/node.n1" },
      { routeId: "r-1", segmentId: null },
    ],
    [{ bodyId: "b-7", kind: "face", name: "f/face:1" }, null],
  ])("a pick %j selects %j", (pick, expected) =>
    expect(
      routeOfPick(pick, {
        id: pick.bodyId,
        construction: "route_path",
        ...(pick.bodyId === "b-7" ? { construction: undefined } : {}),
      }),
    ).toEqual(expected),
  );

  it("starts drawing from the last free open end, not a C-point end", () => {
    const route = routeOf({
      nodes: [
        { id: "n1", anchor: { kind: "cpoint", feature_id: "f-1" } },
        { id: "n2", position: [0, 0, 0] },
      ],
      segments: [{ id: "s1", a: "n1", b: "n2" }],
    });
    expect(drawStartNode(route)).toBe("n2");
    startDrawing(route);
    expect(routingState().draw).toEqual({ routeId: "r-1", fromNode: "n2" });
  });

  it("without a route, Draw Path says what to select", () => {
    startDrawing(null);
    expect(host.toasts).toEqual([
      { kind: "info", text: "Select a route first (browser or viewport) to draw its path" },
    ]);
  });

  it("empty space lands on the camera-facing plane through the current node at whole millimetres", () => {
    const through: Vec3 = [0, 0, 25];
    const ray = { origin: [10.4, 20.6, 500] as Vec3, direction: [0, 0, -1] as Vec3 };
    expect(planePoint(ray, through, [0.1, -0.2, -0.97])).toEqual([10, 21, 25]);
    // A camera looking mostly along X: the plane x = 5.
    expect(
      planePoint({ origin: [100, 3.3, 7.7], direction: [-1, 0, 0] }, [5, 0, 0], [-0.9, 0.3, 0.1]),
    ).toEqual([5, 3, 8]);
    expect(drawNodeFor(null, () => null, { ray, through, cameraDirection: [0, 0, -1] })).toEqual({
      position: [10, 21, 25],
    });
  });

  it.each<[Vec3, Vec3, Vec3]>([
    [
      [50, 10, 10],
      [0, -1, -1],
      [50, 0, 0],
    ],
    [
      [250, 10, 10],
      [0, -1, -1],
      [100, 0, 0],
    ],
    [
      [-40, 5, 0],
      [0, -1, 0],
      [0, 0, 0],
    ],
  ])("the chord (0,0,0)–(100,0,0) and a ray through %j along %j split at %j", (origin, direction, at) => {
    const p = splitPoint([0, 0, 0], [100, 0, 0], { origin, direction });
    p.forEach((v, i) => expect(v).toBeCloseTo(at[i], 9));
  });

  it("a C-point or route node anchors the new node", () => {
    expect(
      drawNodeFor(
        {
          bodyId: "cp",
          kind: "vertex",
          name: "v",
          construction: "cpoint",
          featureId: "f-1",
          occurrence: "o1",
        },
        () => null,
        null,
      ),
    ).toEqual({ anchor: { kind: "cpoint", occurrence: "o1", feature_id: "f-1" } });
    expect(
      drawNodeFor(
        {
          bodyId: "r-2/path",
          kind: "vertex",
          name: "r-2/node.n4",
          construction: "route_path",
          routeId: "r-2",
        },
        () => null,
        null,
      ),
    ).toEqual({ anchor: { kind: "route_node", route_id: "r-2", node_id: "n4" } });
    expect(drawNodeFor({ bodyId: "b", kind: "face", name: "f" }, () => [1, 2, 3], null)).toEqual({
      position: [1, 2, 3],
    });
  });

  it("adds one node at a time: a click while route.add_node is pending is ignored; a C-point ends drawing", async () => {
    routingState().set({ draw: { routeId: "r-1", fromNode: "n2" } });
    host.holdOps = true;
    host.answerOp = (op) => ({
      ok: true,
      revision: 1,
      report: { node_id: op.node && (op.node as { anchor?: unknown }).anchor ? "n4" : "n3" },
    });
    const first = addDrawNode({ position: [1, 0, 0] });
    await addDrawNode({ position: [2, 0, 0] });
    expect(host.ops).toHaveLength(1);
    expect(host.ops[0]).toEqual({
      op: "route.add_node",
      route_id: "r-1",
      node: { position: [1, 0, 0] },
      from_node: "n2",
      path: "line",
    });
    host.release();
    await first;
    expect(routingState().draw).toEqual({ routeId: "r-1", fromNode: "n3" });
    host.holdOps = false;
    await addDrawNode({ anchor: { kind: "cpoint", feature_id: "f-9" } });
    expect(host.ops[1]).toMatchObject({
      from_node: "n3",
      node: { anchor: { kind: "cpoint", feature_id: "f-9" } },
    });
    expect(routingState().draw).toBeNull();
  });

  it("drawing ends when no node id comes back; a refusal is an error toast and drawing goes on", async () => {
    routingState().set({ draw: { routeId: "r-1", fromNode: "n2" } });
    host.answerOp = () => ({ ok: false, errors: [{ message: "no room" }, { message: "try again" }] });
    await addDrawNode({ position: [1, 0, 0] });
    expect(host.toasts).toEqual([{ kind: "error", text: "no room\ntry again" }]);
    expect(routingState().draw).toEqual({ routeId: "r-1", fromNode: "n2" });
    host.answerOp = () => ({ ok: true, revision: 2 });
    await addDrawNode({ position: [1, 0, 0] });
    expect(routingState().draw).toBeNull();
  });

  it("splits at the chord point nearest the ray; an edge of one point sends nothing", async () => {
    const ray = { origin: [50, 10, 10] as Vec3, direction: [0, -1, -1] as Vec3 };
    await splitSegment("r-1", "s2", [[0, 0, 0]], ray);
    expect(host.ops).toEqual([]);
    await splitSegment(
      "r-1",
      "s2",
      [
        [0, 0, 0],
        [30, 0, 0],
        [100, 0, 0],
      ],
      ray,
    );
    expect(host.ops).toEqual([
      { op: "route.split_segment", route_id: "r-1", segment_id: "s2", position: [50, 0, 0] },
    ]);
  });
});

describe("dragging a free node", () => {
  it("releasing an unmoved handle sends nothing and clears the preview", async () => {
    const drag = new NodeDrag("r-1", "n2", [0, 0, 0]);
    expect(routingState().dragNode).toEqual({ routeId: "r-1", nodeId: "n2", position: [0, 0, 0] });
    expect(await drag.end()).toBe(false);
    expect(host.ops).toEqual([]);
    expect(host.previews).toEqual([]);
    expect(host.cleared).toBe(1);
    expect(routingState().dragNode).toBeNull();
  });

  it("previews one move at a time with the newest waiting, and commits the applied move", async () => {
    host.holdPreviews = true;
    const drag = new NodeDrag("r-1", "n2", [0, 0, 0]);
    drag.move([1, 0, 0]);
    drag.move([2, 0, 0]);
    drag.move([3, 0, 0]);
    expect(host.previews.map((p) => p.position)).toEqual([[1, 0, 0]]);
    host.releasePreview();
    await settle();
    expect(host.previews.map((p) => p.position)).toEqual([
      [1, 0, 0],
      [3, 0, 0],
    ]);
    host.releasePreview();
    host.answerOp = () => ({ ok: true, revision: 7 });
    expect(await drag.end()).toBe(true);
    expect(host.ops).toEqual([
      { op: "route.move_node", route_id: "r-1", node_id: "n2", position: [3, 0, 0] },
    ]);
    expect(host.committed).toEqual([7]);
  });

  it("a refused move clears the preview", async () => {
    const drag = new NodeDrag("r-1", "n2", [0, 0, 0]);
    drag.move([5, 0, 0]);
    host.answerOp = () => ({ ok: false, errors: [{ message: "node is anchored" }] });
    await drag.end();
    expect(host.cleared).toBe(1);
    expect(host.toasts.at(-1)).toEqual({ kind: "error", text: "node is anchored" });
  });
});

describe("the browser's route rows", () => {
  it.each([
    [
      false,
      [
        { kind: "clash", severity: "error", message: "a" },
        { kind: "x", severity: "warning", message: "b" },
      ],
      { text: "1", intent: "danger", tooltip: "a\nb" },
    ],
    [
      false,
      [{ kind: "x", severity: "warning", message: "b" }],
      { text: "1", intent: "warning", tooltip: "b" },
    ],
    [false, [], { text: "OK", intent: "success", tooltip: "" }],
    [true, [], null],
    [false, null, null],
  ])("suppressed %s with issues %j shows %j", (suppressed, issues, badge) =>
    expect(statusBadge({ suppressed }, issues)).toEqual(badge),
  );

  it("names a segment by its nodes and path", () => {
    expect(segmentRowText({ id: "s1", a: "n1", b: "n2", path: null, twist: null })).toBe(
      "s1: n1 → n2 (line)",
    );
  });
});
