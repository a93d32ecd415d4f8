import { describe, expect, it } from "vitest";
import type { SketchRecord } from "./model";
import {
  describeItem,
  stateText,
  statusBadge,
  storedStatus,
  StatusRefresher,
  suggestionsText,
  type SolveStatusRecord,
  type StatusSource,
} from "./solveStatus";

const ids = { docId: "d", sketchId: "s1", branch: "main", revision: 1 };
const record = (over: Partial<SolveStatusRecord>): SolveStatusRecord => ({
  ...storedStatus(ids, null),
  ...over,
});

describe("status panel texts", () => {
  const rows: [Partial<SolveStatusRecord>, string, string][] = [
    [{ kind: "well_constrained", dof: 0 }, "Fully constrained", "success"],
    [{ kind: "under_constrained", dof: 3 }, "Under constrained", "neutral"],
    [{ kind: "over_constrained", dof: 0, redundant: ["c1"] }, "Redundant constraints", "warning"],
    [{ kind: "under_constrained", dof: 2, conflicting: ["c1"] }, "Conflicting constraints", "danger"],
    [{ kind: "failed", dof: null }, "Solve failed", "neutral"],
    [{ kind: "something_new", dof: 1 }, "something_new", "neutral"],
  ];
  it.each(rows)("%j: %s", (over, text, tone) => {
    const status = record(over);
    expect(stateText(status)).toBe(text);
    expect(statusBadge(status).tone).toBe(tone);
  });

  it("falls back to the stored state, then to not solved", () => {
    expect(stateText(null, "fully_constrained")).toBe("Fully constrained");
    expect(stateText(null)).toBe("Not solved");
    expect(statusBadge(null)).toEqual({ text: "DOF ?", tone: "neutral" });
  });

  it("describes constraints by label and operands, dimensions by name and expression", () => {
    const sketch: SketchRecord = {
      id: "s1",
      constraints: [{ id: "c1", type: "point_on_curve", point: "p1", curve: "l1" }],
      dimensions: [
        { id: "d1", type: "distance", name: "w", expression: "20 mm" },
        { id: "d2", type: "distance", name: "" },
      ],
    };
    expect(describeItem(sketch, "c1")).toBe("Point on Curve (p1, l1)");
    expect(describeItem(sketch, "d1")).toBe("Dimension w = 20 mm");
    expect(describeItem(sketch, "d2")).toBe("Dimension d2");
    expect(suggestionsText(1, 0)).toBe("1 suggested dimension");
    expect(suggestionsText(3, 2)).toBe("3 suggested dimensions (2 DOF left: no dimension type)");
  });
});

describe("status refresh", () => {
  function source(revisions: number[]) {
    let revision = revisions[0];
    const asked: number[] = [];
    const stored: SolveStatusRecord[] = [];
    let fail = false;
    const src: StatusSource = {
      current: () => ({ ...ids, revision }),
      fetch: async () => {
        asked.push(revision as number);
        const answer = record({ revision, kind: "under_constrained", dof: 1 });
        // The document moves on while the request is out.
        const next = revisions[revisions.indexOf(revision) + 1];
        if (next !== undefined) revision = next;
        if (fail) throw new Error("down");
        return answer;
      },
      sketch: () => ({ id: "s1", solve: { state: "fully_constrained", dof: 0, conflicting: ["k"] } }),
      store: (s) => stored.push(s),
    };
    return { src, asked, stored, failNext: () => (fail = true) };
  }

  it("asks once per revision and again when the revision moved during the request", async () => {
    const s = source([1, 2]);
    const r = new StatusRefresher(s.src);
    await Promise.all([r.refresh(), r.refresh()]);
    expect(s.asked).toEqual([1, 2]);
    await r.refresh();
    expect(s.asked).toEqual([1, 2]);
    expect(s.stored.at(-1)?.revision).toBe(2);
  });

  it("builds the record from the stored solve when the backend fails", async () => {
    const s = source([1]);
    s.failNext();
    const r = new StatusRefresher(s.src);
    const warn = console.warn;
    console.warn = () => undefined;
    await r.refresh();
    console.warn = warn;
    expect(s.stored[0]).toMatchObject({
      status: "fully_constrained",
      kind: "fully_constrained",
      dof: 0,
      conflicting: ["k"],
    });
  });
});
