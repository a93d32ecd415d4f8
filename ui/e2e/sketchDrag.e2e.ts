// The sketcher's drag and selection reaching the backend, in mock mode: a point dragged onto
// another snaps there, gains a coincident constraint and the solve status follows, all of it
// one undo step; the sketch's selection (entities, constraints, dimensions) is what the
// selection sync sends while the sketch is open, and nothing of it once it is finished.
import { describe, expect, it } from "vitest";
import { HOOK, type PageRun, pageSuite } from "./harness";
import { FLOW_MS, newSketch as openSketch, OVERLAY, settled } from "./sketchPage";

const suite = pageSuite();

type Entity = { id: string; type: string; start?: string; end?: string; x?: number; y?: number };
type Sketch = { entities: Entity[]; constraints: { id: string; type: string; a?: string; b?: string }[] };
type Point = { x: number; y: number };

const sketch = (r: PageRun) => r.page.evaluate(`${HOOK}.sketchSession.liveSketch()`) as Promise<Sketch>;

/** Mock mode at 1400 x 900, in a new sketch on XY without grid snapping; `at` maps sketch points to the page. */
async function newSketch(): Promise<{ r: PageRun; at: (u: number, v: number) => Promise<Point> }> {
  const r = await openSketch(suite);
  await r.page.evaluate(`${HOOK}.sketchSession.setGridSnap(false)`);
  // Sizes in overlay pixels, so the pick tolerance means the same at any zoom.
  const u = 4 * Number(await r.page.locator(OVERLAY).getAttribute("data-mm-per-px"));
  const at = async (x: number, y: number) =>
    (await r.page.evaluate(`(() => {
      const { viewport, sketchSession } = ${HOOK};
      viewport.rig.step(1e12);
      const f = sketchSession.frame();
      const w = [0, 1, 2].map((i) => f.origin[i] + ${x * u} * f.x[i] + ${y * u} * f.y[i]);
      return viewport.project(w);
    })()`)) as Point;
  return { r, at };
}

/** One line by two clicks; Escape ends the chain and keeps the tool. */
async function line(r: PageRun, a: Point, b: Point): Promise<void> {
  if ((await r.page.evaluate(`${HOOK}.sketch.getState().tool`)) !== "line") await r.page.keyboard.press("l");
  await r.page.mouse.click(a.x, a.y);
  await r.page.mouse.click(b.x, b.y);
  await r.page.keyboard.press("Escape");
}

const toSelect = async (r: PageRun) => {
  while ((await r.page.evaluate(`${HOOK}.sketch.getState().tool`)) !== "select")
    await r.page.keyboard.press("Escape");
};

const dof = (r: PageRun, n: number, what: string) =>
  r.until(`document.querySelector("[data-testid=sketch-dof]")?.textContent === "DOF ${n}"`, what);

describe("dragging and the selection sync in the sketcher", () => {
  it(
    "drags a free point onto another: it snaps, gains a coincident, the solve status follows, one undo takes it back",
    async () => {
      const { r, at } = await newSketch();
      // Neither line level nor plumb, so the line tool implies no constraint.
      await line(r, await at(10, 10), await at(40, 20));
      await line(r, await at(20, 30), await at(50, 45));
      await toSelect(r);
      await settled(r);
      const drawn = await sketch(r);
      const [first, second] = drawn.entities.filter((e) => e.type === "line");
      const dragged = drawn.entities.find((e) => e.id === second.start)!;
      await dof(r, 8, "two free lines' eight degrees of freedom");
      const state = () => r.page.getByTestId("sketch-state").textContent();
      expect(await state()).toBe("Under constrained");

      // The second line's start, dragged onto the first line's end, lands exactly there.
      const from = await at(20, 30);
      const onto = await at(40, 20);
      await r.page.mouse.move(from.x, from.y);
      await r.page.mouse.down();
      await r.page.mouse.move(onto.x + 12, onto.y - 9, { steps: 6 });
      await r.page.mouse.move(onto.x + 1, onto.y, { steps: 2 });
      await r.until(`${HOOK}.sketch.getState().drag !== null`, "the live drag answer");
      await r.page.mouse.up();
      const coincident = `${HOOK}.sketchSession.liveSketch().constraints.some((c) => c.type === "coincident" &&
        [c.a, c.b].sort().join() === ${JSON.stringify([first.end, second.start].sort().join())})`;
      await r.until(coincident, "the coincident constraint of the snap");
      await r.until(`${HOOK}.sketch.getState().drag === null`, "the drag over");
      const s = await sketch(r);
      const point = (id: string) => s.entities.find((e) => e.id === id) as Entity & Point;
      expect(point(second.start!).x).toBeCloseTo(point(first.end!).x, 6);
      expect(point(second.start!).y).toBeCloseTo(point(first.end!).y, 6);
      // The status follows the new revision: two degrees of freedom fewer.
      await dof(r, 6, "the solve status after the drag");
      await r.until(
        `${HOOK}.sketch.getState().status?.revision === ${HOOK}.mainStore.getState().revision`,
        "the status of the current revision",
      );
      expect(await state()).toBe("Under constrained");

      // The move and the constraint are one undo step.
      await r.page.keyboard.press("Control+z");
      await r.until(`!${coincident}`, "the coincident undone");
      // The group's undo steps land one after another: wait for the move's too.
      await r.until(
        `(() => { const p = ${HOOK}.sketchSession.liveSketch().entities.find((e) => e.id === ${JSON.stringify(second.start)});
          return p.x === ${dragged.x} && p.y === ${dragged.y}; })()`,
        "the point back where it was",
      );
      await dof(r, 8, "the solve status after the undo");
    },
    FLOW_MS,
  );

  it(
    "sends the sketch's selected entities, constraints and dimensions with the selection, and drops them on Finish",
    async () => {
      const { r, at } = await newSketch();
      await r.page.evaluate(`(() => {
        const server = ${HOOK}.session.server;
        const dispatch = server.dispatch.bind(server);
        window.__sets = [];
        server.dispatch = (connection, method, params) => {
          if (method === "selection.set") window.__sets.push(params);
          return dispatch(connection, method, params);
        };
      })()`);
      const sketchId = (await r.page.evaluate(`${HOOK}.sketch.getState().sketchId`)) as string;
      await line(r, await at(10, 10), await at(40, 20));
      await toSelect(r);
      await settled(r);
      const l1 = (await sketch(r)).entities.find((e) => e.type === "line")!;
      /** Waits for a sync whose sketch items are these. */
      const synced = (items: object[], what: string) =>
        r.until(
          `(() => {
            const last = window.__sets.at(-1);
            const mine = (last?.items ?? []).filter((i) => i.source === "sketch");
            return JSON.stringify(mine) === ${JSON.stringify(JSON.stringify(items))};
          })()`,
          what,
        );

      // A click on the line.
      const middle = await at(25, 15);
      await r.page.mouse.click(middle.x, middle.y);
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().selection`)).toEqual([l1.id]);
      await synced(
        [{ kind: "sketch_entity", feature_id: sketchId, role: "entity:" + l1.id, source: "sketch" }],
        "the line in the selection sent",
      );

      // Horizontal, chosen with the line selected, constrains it; a click on its glyph selects it alone.
      await r.page.evaluate(`${HOOK}.sketchSession.chooseTool("constraint:horizontal")`);
      await r.until(
        `${HOOK}.sketchSession.liveSketch().constraints.length === 1`,
        "the horizontal constraint",
      );
      await toSelect(r);
      const c1 = (await sketch(r)).constraints[0];
      await r.page.getByRole("button", { name: "Horizontal constraint " + c1.id }).click();
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().selectedItems`)).toEqual([c1.id]);
      await synced(
        [{ kind: "sketch_constraint", sketch_id: sketchId, item_id: c1.id, source: "sketch" }],
        "the constraint in the selection sent",
      );

      // A dimension among the selected items is sent as one.
      await r.page.evaluate(`(() => {
        const hook = ${HOOK};
        hook.session.server.apply(hook.mainStore.getState().docId, {
          op: "sketch.add_dimension",
          sketch_id: ${JSON.stringify(sketchId)},
          dimension: { id: "d1", type: "distance", a: ${JSON.stringify(l1.id)}, expression: "30 mm", driving: true },
        }, "user:local");
        return hook.session.refreshDoc();
      })()`);
      await r.page.evaluate(
        `${HOOK}.sketch.getState().set({ selectedItems: [${JSON.stringify(c1.id)}, "d1"] })`,
      );
      await synced(
        [
          { kind: "sketch_constraint", sketch_id: sketchId, item_id: c1.id, source: "sketch" },
          { kind: "sketch_dimension", sketch_id: sketchId, item_id: "d1", source: "sketch" },
        ],
        "the constraint and the dimension in the selection sent",
      );

      await r.page.getByRole("button", { name: "Finish Sketch" }).click();
      await r.until(`${HOOK}.sketch.getState().sketchId === null`, "the sketch left");
      await synced([], "no sketch items once the sketch is finished");
    },
    FLOW_MS,
  );
});
