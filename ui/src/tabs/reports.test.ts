import { beforeEach, describe, expect, it } from "vitest";
import { frameState } from "../store";
import { showsTabs } from "./DocumentTabs";
import { reportTabsState, ringNeighbour, useReportTabs } from "./reports";

const report = (id: string) => ({ id, title: "Report " + id, html: "<p>x</p>", docId: null, revision: 1 });

beforeEach(() => useReportTabs.setState({ reports: [], front: null, menuReport: null }));

describe("report tabs", () => {
  it("come to front when opened, unless in the background, where a change marks them", () => {
    const tabs = reportTabsState();
    tabs.open(report("r1"));
    tabs.open({ ...report("r2"), agentEdited: true }, true);
    expect(reportTabsState().front).toBe("r1");
    expect(frameState().reportInFront).toBe(true);
    expect(reportTabsState().reports.map((r) => [r.id, r.agentEdited])).toEqual([
      ["r1", false],
      ["r2", true],
    ]);
    tabs.bringToFront("r2");
    expect(reportTabsState().reports[1].agentEdited).toBe(false);
  });

  it("leave nothing in front when the front one closes, and give the document back", () => {
    const tabs = reportTabsState();
    tabs.open(report("r1"));
    tabs.close("r1");
    expect(reportTabsState()).toMatchObject({ reports: [], front: null });
    expect(frameState().reportInFront).toBe(false);
  });

  it("show the strip with two tabs of either kind", () => {
    expect([showsTabs(1, 0), showsTabs(1, 1), showsTabs(2, 0), showsTabs(0, 1)]).toEqual([
      false,
      true,
      true,
      false,
    ]);
  });
});

describe("tab ring", () => {
  const ring = ["d1", "d2", "report:r1"];
  it.each([
    ["d1", 1, "d2"],
    ["report:r1", 1, "d1"],
    ["d1", -1, "report:r1"],
    [null, 1, "d2"],
  ] as const)("from %s by %i reaches %s", (from, step, to) => {
    expect(ringNeighbour(ring, from, step)).toBe(to);
  });
  it("goes nowhere with fewer than two entries", () => {
    expect(ringNeighbour(["d1"], "d1", 1)).toBeNull();
  });
});
