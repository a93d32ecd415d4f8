import { describe, expect, it } from "vitest";
import type { Vec2 } from "./geometry";
import type { SketchEntity } from "./sketchRecord";
import { IdAllocator, type ToolPlan } from "./plan";
import { gridStep, inferRelation, snapPoint, snapWithDirection } from "./snap";
import { createTool, CREATION_TOOLS, interpolate, type ToolContext } from "./tools";
import { SketchView } from "./view";

const pt = (id: string, x: number, y: number): SketchEntity => ({ id, type: "point", x, y });
const line = (id: string, start: string, end: string): SketchEntity => ({ id, type: "line", start, end });

function context(entities: SketchEntity[], extra: Partial<ToolContext> = {}): ToolContext {
  const view = new SketchView(entities);
  return {
    view,
    alloc: new IdAllocator(view.entities.keys()),
    construction: false,
    tol: 1,
    grid: null,
    polygonSides: 6,
    conicRho: 0.5,
    ...extra,
  };
}

/** Clicks a tool through `clicks`, committing each plan as the session would (pending entities join the view). */
function draw(tool: string, clicks: Vec2[], entities: SketchEntity[] = [], extra: Partial<ToolContext> = {}) {
  const t = createTool(tool)!;
  let ents = [...entities];
  const plans: ToolPlan[] = [];
  for (const c of clicks) {
    const ctx = context(ents, extra);
    const plan = t.click(ctx, c);
    if (plan) {
      plans.push(plan);
      ents = [...ents, ...plan.entities];
    }
  }
  return { tool: t, plans, entities: ents };
}

const types = (plan: ToolPlan) => ({
  entities: plan.entities.map((e) => e.type + (e.construction ? "*" : "")).sort(),
  constraints: plan.constraints.map((c) => c.type).sort(),
});

describe("snapping", () => {
  const view = new SketchView([pt("p1", 0, 0), pt("p2", 10, 0), line("l1", "p1", "p2"), pt("q", 5.5, 20)]);
  it("snaps to a line midpoint before the line itself", () => {
    expect(snapPoint(view, [5.2, 0.3], { tol: 1 })).toMatchObject({ kind: "midpoint", curveId: "l1" });
    const on = snapPoint(view, [7, 0.3], { tol: 1 });
    expect(on.kind).toBe("on_curve");
    expect(on.p[0]).toBeCloseTo(7);
    expect(on.p[1]).toBeCloseTo(0);
  });
  it("prefers a point near both a point and a midpoint", () => {
    const v = new SketchView([pt("p1", 0, 0), pt("p2", 10, 0), line("l1", "p1", "p2"), pt("q", 5.5, 0.2)]);
    expect(snapPoint(v, [5.2, 0.2], { tol: 1 })).toMatchObject({ kind: "point", pointId: "q" });
  });
  it("aligns x only with a point within the tolerance of x", () => {
    const s = snapPoint(view, [5.8, 40], { tol: 1 });
    expect(s).toMatchObject({ kind: "free", p: [5.5, 40], alignX: { pointId: "q" } });
    expect(s.alignY).toBeUndefined();
  });
  it("rounds to the grid, and marks a centre", () => {
    const v = new SketchView([pt("c", 50, 50), { id: "c1", type: "circle", center: "c", radius: 5 }]);
    expect(snapPoint(v, [50.3, 49.8], { tol: 1 })).toMatchObject({ kind: "center", pointId: "c" });
    expect(snapPoint(v, [31.2, 38.7], { tol: 1, grid: 2 })).toMatchObject({ kind: "grid", p: [32, 38] });
  });
  it("takes a horizontal direction from the raw point and drops the y alignment", () => {
    const c = snapWithDirection(view, [0, 20], [30, 20.5], { tol: 1 });
    expect(c.dir).toBe("horizontal");
    expect(c.snap.p).toEqual([30, 20]);
  });
  it.each([
    [0.015, 0.5],
    [0.1, 2],
    [0.5, 10],
    [1, 20],
  ])("the grid step at %s mm per pixel is the smallest 1-2-5 step of 14 px: %s", (mmPerPx, step) => {
    expect(gridStep(mmPerPx)).toBeCloseTo(step, 9);
  });
});

describe("relation inference", () => {
  // An arc around the origin from (10, 0) to (0, 10): at its end it leaves heading -x.
  const arc = [
    pt("c", 0, 0),
    pt("s", 10, 0),
    pt("e", 0, 10),
    { id: "a1", type: "arc", center: "c", start: "s", end: "e" },
  ];
  it("a line leaving an arc's end along its tangent gets tangent instead of horizontal", () => {
    const { plans } = draw(
      "line",
      [
        [0, 10],
        [-20, 10.3],
      ],
      arc,
    );
    expect(plans[0].constraints.map((c) => c.type).sort()).toEqual(["coincident", "tangent"]);
    expect(plans[0].constraints.find((c) => c.type === "tangent")).toMatchObject({ a: "a1" });
    // The end lies along the tangent at the cursor's distance.
    expect(plans[0].entities[1].x).toBeCloseTo(-Math.hypot(20, 0.3));
    expect(plans[0].entities[1].y).toBeCloseTo(10);
  });
  it.each([
    [2.4, "parallel"],
    [2.6, null],
  ])("lines at %s degrees from a sloped line are parallel within 2.5 degrees", (deg, want) => {
    const v = new SketchView([pt("a", 0, 0), pt("b", 10, 10), line("l1", "a", "b")]);
    const t = ((45 + deg) * Math.PI) / 180;
    const found = inferRelation(v, "b", [10, 10], [10 + 20 * Math.cos(t), 10 + 20 * Math.sin(t)], undefined);
    expect(found?.rel.type ?? null).toBe(want);
  });
  it("a tangent counts only forwards", () => {
    const v = new SketchView(arc);
    expect(inferRelation(v, "e", [0, 10], [20, 10], undefined)).toBeNull();
  });
});

describe("tool plans", () => {
  it.each([
    [
      "rect2",
      [
        [0, 0],
        [10, 5],
      ],
      {
        entities: ["line", "line", "line", "line", "point", "point", "point", "point"],
        constraints: ["horizontal", "horizontal", "vertical", "vertical"],
      },
    ],
    [
      "rect3",
      [
        [0, 0],
        [10, 0.2],
        [3, 4],
      ],
      {
        entities: ["line", "line", "line", "line", "point", "point", "point", "point"],
        constraints: ["horizontal", "parallel", "parallel", "perpendicular"],
      },
    ],
    [
      "rectc",
      [
        [0, 0],
        [10, 5],
      ],
      {
        entities: ["line", "line", "line", "line", "line*", "point", "point", "point", "point", "point"],
        constraints: ["horizontal", "horizontal", "midpoint", "vertical", "vertical"],
      },
    ],
    [
      "circle",
      [
        [3, 3],
        [8, 3],
      ],
      { entities: ["circle", "point"], constraints: [] },
    ],
    [
      "circle2",
      [
        [3, 3],
        [8, 3],
      ],
      { entities: ["circle", "point"], constraints: [] },
    ],
    [
      "circle3",
      [
        [10, 3],
        [3, 10],
        [-4, 3],
      ],
      { entities: ["circle", "point"], constraints: [] },
    ],
    [
      "arc3",
      [
        [10, 3],
        [-4, 3],
        [3, 10],
      ],
      { entities: ["arc", "point", "point", "point"], constraints: [] },
    ],
    [
      "arcc",
      [
        [3, 3],
        [8, 3],
        [3, 9],
      ],
      { entities: ["arc", "point", "point", "point"], constraints: [] },
    ],
    [
      "polygon",
      [
        [3, 3],
        [8, 3],
      ],
      {
        entities: ["circle*", ...Array(6).fill("line"), ...Array(7).fill("point")],
        constraints: [...Array(5).fill("equal"), ...Array(6).fill("point_on_curve")],
      },
    ],
    [
      "slot",
      [
        [3, 3],
        [13, 3.2],
        [8, 6],
      ],
      {
        entities: ["arc", "arc", "line", "line", ...Array(6).fill("point")],
        constraints: ["equal", "horizontal", "tangent", "tangent", "tangent", "tangent"],
      },
    ],
    [
      "ellipse",
      [
        [3, 3],
        [13, 3],
        [3, 7],
      ],
      { entities: ["ellipse", "point"], constraints: [] },
    ],
    [
      "ellarc",
      [
        [3, 3],
        [13, 3],
        [3, 7],
        [13, 3.5],
      ],
      { entities: ["elliptical_arc", "point", "point", "point"], constraints: [] },
    ],
    [
      "conic",
      [
        [3, 3],
        [13, 3],
        [8, 9],
      ],
      { entities: ["conic", "point", "point", "point"], constraints: [] },
    ],
    ["point", [[3, 4]], { entities: ["point"], constraints: [] }],
  ] as const)("%s", (tool, clicks, want) => {
    // Away from the origin and the axes, which would snap.
    const { plans } = draw(
      tool,
      clicks.map((c) => [c[0] + 50, c[1] + 50] as Vec2),
    );
    expect(plans).toHaveLength(1);
    expect(types(plans[0])).toEqual(want);
  });

  it("a rectangle's four lines share their corner points and its first corner snaps", () => {
    const { plans } = draw(
      "rect2",
      [
        [30.3, 29.8],
        [40, 35],
      ],
      [pt("p9", 30, 30)],
    );
    const [p1, , p3] = plans[0].entities.filter((e) => e.type === "point");
    expect(p1).toMatchObject({ x: 30, y: 30 });
    expect(p3).toMatchObject({ x: 40, y: 35 });
    const lines = plans[0].entities.filter((e) => e.type === "line");
    lines.forEach((l, i) => expect(l.end).toBe(lines[(i + 1) % 4].start));
    expect(plans[0].constraints[0]).toMatchObject({ type: "coincident", a: "p9", b: p1.id });
  });

  it("a line chain makes one segment per click and closes on its first point", () => {
    const { plans, tool } = draw("line", [
      [20, 20],
      [30, 20.3],
      [30.4, 30],
      [20.2, 20.1],
    ]);
    expect(plans).toHaveLength(3);
    expect(plans[0].constraints.map((c) => c.type)).toEqual(["horizontal"]);
    expect(plans[1].constraints.map((c) => c.type)).toEqual(["vertical"]);
    const first = plans[0].entities[0].id;
    expect(plans[2].constraints).toContainEqual({
      id: "",
      type: "coincident",
      a: first,
      b: plans[2].entities[0].id,
    });
    // Each segment starts where the last one ended.
    expect(plans[1].entities.find((e) => e.type === "line")!.start).toBe(plans[0].entities[1].id);
    expect(tool.active).toBe(false);
  });

  it("a tangent arc leaves a line's end along the line", () => {
    const { plans } = draw(
      "arct",
      [
        [10, 0],
        [10, 10],
      ],
      [pt("a", 0, 0), pt("b", 10, 0), line("l1", "a", "b")],
    );
    expect(types(plans[0])).toEqual({ entities: ["arc", "point", "point"], constraints: ["tangent"] });
    const center = plans[0].entities[0];
    expect(center).toMatchObject({ x: 10, y: 5 });
    expect(plans[0].entities[2]).toMatchObject({ start: "b" });
  });

  it("a tangent arc ignores a first click away from any curve's end", () => {
    const { tool } = draw("arct", [[5, 5]]);
    expect(tool.active).toBe(false);
  });

  it.each([
    [100, 64],
    [2, 3],
  ])("a polygon of %s sides has %s", (sides, want) => {
    const { plans } = draw(
      "polygon",
      [
        [0, 0],
        [10, 0],
      ],
      [],
      { polygonSides: sides },
    );
    expect(plans[0].entities.filter((e) => e.type === "line")).toHaveLength(want);
  });

  it("a conic's rho 1 is used as 0.99", () => {
    const { plans } = draw(
      "conic",
      [
        [0, 0],
        [10, 0],
        [5, 5],
      ],
      [],
      { conicRho: 1 },
    );
    expect(plans[0].entities.find((e) => e.type === "conic")!.rho).toBe(0.99);
  });

  it.each([
    [
      "rect2 of zero height",
      "rect2",
      [
        [0, 0],
        [10, 0],
      ],
    ],
    [
      "collinear 3-point circle",
      "circle3",
      [
        [0, 0],
        [5, 0],
        [10, 0],
      ],
    ],
    [
      "collinear conic",
      "conic",
      [
        [0, 0],
        [10, 0],
        [5, 0],
      ],
    ],
    [
      "slot of zero width",
      "slot",
      [
        [0, 0],
        [10, 0],
        [5, 0],
      ],
    ],
  ] as const)("a degenerate build gives nothing and starts over: %s", (_, tool, clicks) => {
    const { plans, tool: t } = draw(
      tool,
      clicks.map((c) => [c[0], c[1]] as Vec2),
    );
    expect(plans).toEqual([]);
    expect(t.active).toBe(false);
  });

  it("two clicks on one spot count as one; a spline finishes with Enter", () => {
    const t = createTool("spline")!;
    const ctx = context([]);
    t.click(ctx, [0, 0]);
    t.click(ctx, [0.1, 0]);
    t.click(ctx, [10, 10]);
    t.click(ctx, [20, 0]);
    const plan = t.finish(ctx)!;
    expect(plan.entities.filter((e) => e.type === "point")).toHaveLength(3);
    expect(plan.entities.find((e) => e.type === "spline")).toMatchObject({ degree: 2 });
  });

  it("fit-point interpolation passes the spline through every fit point", () => {
    const fit: Vec2[] = [
      [0, 0],
      [10, 10],
      [20, 0],
      [30, 5],
      [40, 0],
    ];
    const cps = interpolate(fit);
    const v = new SketchView([
      ...cps.map((p, i) => pt("p" + i, p[0], p[1])),
      { id: "s1", type: "spline", control_points: cps.map((_, i) => "p" + i), degree: 3 },
    ]);
    const pts = v.curveById.get("s1")!.pts;
    for (const f of fit)
      expect(Math.min(...pts.map((q) => Math.hypot(q[0] - f[0], q[1] - f[1])))).toBeLessThan(0.5);
  });

  it("every tool previews after its first click, with glyphs where the plan puts constraints", () => {
    for (const id of CREATION_TOOLS) {
      const t = createTool(id)!;
      const ctx = context([]);
      expect(t.preview(ctx, [1, 1]).plan).toBeNull();
      if (id === "point" || id === "arct") continue;
      t.click(ctx, [0, 0]);
      const p = t.preview(ctx, [10, 7]);
      expect(p.plan, id).not.toBeNull();
    }
    const t = createTool("rect2")!;
    const ctx = context([]);
    t.click(ctx, [20, 20]);
    expect(
      t
        .preview(ctx, [30, 27])
        .glyphs.map((g) => g.type)
        .sort(),
    ).toEqual(["horizontal", "horizontal", "vertical", "vertical"]);
  });

  it("new ids count up per type past taken ones", () => {
    const a = new IdAllocator(["p1", "p3", "l1"]);
    expect([
      a.id("point"),
      a.id("point"),
      a.id("point"),
      a.id("line"),
      a.id("elliptical_arc"),
      a.id("ellipse"),
    ]).toEqual(["p2", "p4", "p5", "l2", "e1", "e2"]);
  });
});
