import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { RouteKind } from "./routeModel";
import {
  autoRoute,
  clipOp,
  connectOp,
  connectRoute,
  defaultClip,
  forgetSpecs,
  newDraft,
  setRoutingHost,
  specFields,
  specOps,
  specsFor,
  spoolNote,
  spoolPlaceholder,
  submitDialog,
} from "./routingActions";
import { routingState } from "./routingStore";
import { routeOf, ScriptedRoutingHost } from "./testing";

let host: ScriptedRoutingHost;
beforeEach(() => {
  host = new ScriptedRoutingHost();
  setRoutingHost(host);
  routingState().reset();
  forgetSpecs();
});
afterEach(() => setRoutingHost(null));

const segments = [
  { id: "s1", a: "n1", b: "n2" },
  { id: "s2", a: "n2", b: "n3" },
];

describe("Edit Spec", () => {
  const route = routeOf({ bend_radius: "5 mm", segments, kind: "busbar" });
  const fields = specFields("busbar", null);

  it("offers the fields of the route's kind", () => {
    expect(fields).toEqual(["spec", "size", "bend_radius", "bend_radius_edge", "roll", "current"]);
    expect(specFields("harness", null)).toEqual(["spec", "size", "sleeving"]);
    expect(specFields("duct", null)).toEqual(["spec", "size", "bend_radius", "roll"]);
    expect(specFields("tube", "rect")).toEqual(["spec", "size", "bend_radius", "bend_radius_edge", "roll"]);
  });

  it.each([
    [
      "clearing a bend radius that had a value",
      { bend_radius: "" },
      [{ op: "route.edit", route_id: "r-1", clear: ["bend_radius"] }],
    ],
    ["a trimmed new size", { size: " 10x40 " }, [{ op: "route.edit", route_id: "r-1", size: "10x40" }]],
    ["a positive current", { current: "250" }, [{ op: "route.edit", route_id: "r-1", current: 250 }]],
    ["a current of 0", { current: "0" }, []],
    [
      "a negative current beside a new size",
      { current: "-3", size: "10x40" },
      [{ op: "route.edit", route_id: "r-1", size: "10x40" }],
    ],
    ["a current that is no number", { current: "lots" }, []],
    ["nothing changed", {}, []],
  ])("%s", (_, edited, ops) => {
    const before = { bend_radius: "5 mm" };
    expect(specOps(route, fields, before, { ...before, ...edited })).toEqual(ops);
  });

  it("sends one segment edit per changed twist after the route edit", () => {
    const out = specOps(
      route,
      fields,
      { roll: "" },
      { roll: "15 deg" },
      { s1: "90 deg" },
      { s1: "", s2: "45 deg" },
    );
    expect(out).toEqual([
      { op: "route.edit", route_id: "r-1", roll: "15 deg" },
      { op: "route.edit_segment", route_id: "r-1", segment_id: "s1", clear: ["twist"] },
      { op: "route.edit_segment", route_id: "r-1", segment_id: "s2", twist: "45 deg" },
    ]);
  });
});

describe("the other dialogs' ops", () => {
  it.each<[RouteKind, string]>([
    ["harness", "tie"],
    ["cable", "tie"],
    ["pipe", "p_clamp"],
  ])("a %s gets a %s clip by default", (kind, clip) => expect(defaultClip(kind)).toBe(clip));

  it("Add Clip with a blank distance sends 0 mm", () => {
    expect(clipOp(routeOf({}), "s2", "  ", "tie")).toEqual({
      op: "route.add_clip",
      route_id: "r-1",
      clip: { segment: "s2", at: "0 mm", kind: "tie" },
    });
  });

  it("Auto-route without segments says so; else it sends the orthogonal path around the model", async () => {
    await autoRoute(routeOf({}), null);
    expect(host.toasts).toEqual([
      { kind: "info", text: "The route has no segment yet (Draw Path adds one)" },
    ]);
    expect(host.ops).toEqual([]);
    await autoRoute(routeOf({ segments }), "s2");
    await autoRoute(routeOf({ segments }), null);
    expect(host.ops).toEqual([
      {
        op: "route.edit_segment",
        route_id: "r-1",
        segment_id: "s2",
        path: "orthogonal",
        avoid: true,
        clearance: "10 mm",
      },
      {
        op: "route.edit_segment",
        route_id: "r-1",
        segment_id: "s1",
        path: "orthogonal",
        avoid: true,
        clearance: "10 mm",
      },
    ]);
  });

  it("the spool name's placeholder follows the spools there are, and a segment in another spool is noted", () => {
    const route = routeOf({ segments, spools: [{ id: "sp1", name: "Spool A", segments: ["s1"] }] });
    expect(spoolPlaceholder(route)).toBe("Spool 2");
    expect(spoolNote(route, "s1", null)).toBe("s1 (n1 → n2) – in Spool A");
    expect(spoolNote(route, "s1", "sp1")).toBeNull();
  });

  it("a rejected op keeps the dialog open; an accepted one closes it", async () => {
    routingState().set({ dialog: { kind: "clip", routeId: "r-1" } });
    host.answerOp = () => ({ ok: false, errors: [{ message: "segment too short" }] });
    expect(await submitDialog([clipOp(routeOf({}), "s1", "50 mm", "tie")])).toBe(false);
    expect(routingState().dialog).toEqual({ kind: "clip", routeId: "r-1" });
    expect(host.toasts).toEqual([{ kind: "error", text: "segment too short" }]);
    host.answerOp = () => ({ ok: true, revision: 3 });
    expect(await submitDialog([clipOp(routeOf({}), "s1", "50 mm", "tie")])).toBe(true);
    expect(routingState().dialog).toBeNull();
  });
});

describe("New Route", () => {
  it("sends the typed or generated name, and the path's own fields", () => {
    const draft = {
      ...newDraft("hose"),
      spec: "H1",
      size: "DN10",
      start: { kind: "cpoint" as const, feature_id: "f-1" },
      end: { kind: "cpoint" as const, feature_id: "f-2" },
      length: "800 mm",
    };
    expect(connectOp(draft, "Hose A – B")).toEqual({
      op: "route.connect",
      name: "Hose A – B",
      kind: "hose",
      spec: "H1",
      size: "DN10",
      start: draft.start,
      end: draft.end,
      path: "spline",
      length: "800 mm",
    });
    expect(
      connectOp({ ...draft, kind: "tube", path: "orthogonal", avoid: true, name: " Mine " }, "x"),
    ).toMatchObject({
      name: "Mine",
      avoid: true,
      clearance: "10 mm",
    });
  });

  it("success selects the new route and closes the dialog", async () => {
    routingState().set({ dialog: { kind: "new", routeId: null } });
    host.answerOp = () => ({ ok: true, revision: 4, report: { route_id: "r-9" } });
    expect(await connectRoute(newDraft(), "Tube A – B")).toBe(true);
    expect(routingState()).toMatchObject({ dialog: null, routeId: "r-9" });
  });

  it("asks for a kind's specs once per document, and again after a failure", async () => {
    await expect(specsFor("d-1", "tube")).rejects.toThrow("method routing.specs not found");
    host.answers.set("routing.specs", () => ({ specs: [{ id: "S1", title: "Steel", sizes: ["6", "8"] }] }));
    expect(await specsFor("d-1", "tube")).toMatchObject([{ id: "S1", sizes: ["6", "8"] }]);
    await specsFor("d-1", "tube");
    expect(host.requests).toEqual([
      { method: "routing.specs", params: { doc_id: "d-1", kind: "tube" } },
      { method: "routing.specs", params: { doc_id: "d-1", kind: "tube" } },
    ]);
  });
});
