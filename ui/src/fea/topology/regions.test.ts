import { describe, expect, it } from "vitest";
import { decodeResult } from "../resultFile";
import { withRegions } from "../resultFixtures";
import { rgbOf } from "../results/colorScale";
import { DEFAULT_STOPS, meshRecord } from "../results/viewRecord";
import { hasFrozen, preflightRows, regionHex, regionRows } from "./regions";

describe("topology regions", () => {
  const header = {
    topology_regions: {
      design_volume: 2000,
      sources: {
        design: { elements: 900, volume: 1500 },
        preserved_loads: { elements: 100, volume: 123.4 },
        obstacle: { elements: 0, volume: 0 },
        frozen_solid: { elements: 20, volume: 10 },
        outside: { elements: 50, volume: 700 },
      },
    },
  };

  it("lists the regions present in code order with their share of the design volume", () => {
    const rows = regionRows(header);
    expect(rows.map((r) => [r.region.label, r.share, r.elements])).toEqual([
      ["Design space", "75.0 %", 900],
      ["Preserved at loads / supports", "6.2 %", 100],
      ["Frozen solid", "0.5 %", 20],
      ["Outside the design space", null, 50],
    ]);
    expect(hasFrozen(rows)).toBe(true);
  });

  it("reads the pre-flight report as rows", () => {
    const rows = preflightRows({
      element_size: 2.5,
      element_size_measured: false,
      filter_radius: 6.25,
      elements_per_member: 2.5,
      extents: [12, 40, 100],
      radii_across: 1.92,
      dofs: 1234567,
      seconds_per_iteration: 4.2,
      run_estimate_s: 840,
      max_iterations: 200,
      linear: { solver: "AMG-CG", reason: "large model" },
    });
    expect(rows.map((r) => [r.label, r.value])).toEqual([
      ["Element size", "2.5 mm (requested)"],
      ["Filter radius", "6.25 mm"],
      ["Elements per member", "2.5"],
      ["Design space", "12 × 40 × 100 mm, 1.9 radii thin"],
      ["DOFs", "1,234,567"],
      ["Per iteration", "4.20 s, 14 min for 200 iterations"],
      ["Linear solver", "AMG-CG"],
    ]);
    expect(rows.find((r) => r.label === "Linear solver")?.tip).toBe("large model");
  });
});

describe("mesh view by region", () => {
  it("colours surface and inner triangles in their regions' colour roles, from the theme where it has them", () => {
    const theme = { grid: "#101010", fea2: "#00ff00" };
    const hex = regionHex(theme);
    expect(hex.slice(0, 3)).toEqual(["#101010", "#00ff00", "#22c55e"]);
    const record = meshRecord("m1", decodeResult(withRegions()), "regions", DEFAULT_STOPS, hex);
    const colors = [...record.surface!.triColors!].map((v) => Number(v.toFixed(4)));
    const rgb = (h: string) => rgbOf(h).map((v) => Number(v.toFixed(4)));
    expect(colors).toEqual([...rgb("#101010"), ...rgb("#00ff00"), ...rgb("#00ff00"), ...rgb("#101010")]);
    expect(record.overlay?.opacity).toBe(0.3);
    expect([...record.overlay!.colors!.slice(0, 3)].map((v) => Number(v.toFixed(4)))).toEqual(rgb("#00ff00"));
  });
});
