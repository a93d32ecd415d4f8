import { describe, expect, it } from "vitest";
import { sig, vec } from "./numbers";
import { summarySections, SUMMARY_TEXTS, weldRows, type SummarySection } from "./sections";

const byId = (sections: SummarySection[], id: string) => sections.find((s) => s.id === id);
const texts = (s: SummarySection | undefined) => s?.rows.map((r) => [r.label, r.text]);

describe("numbers of the summaries", () => {
  it.each([
    [0, 4, "0"],
    [123456, 4, "123500"],
    [12.3456, 4, "12.35"],
    [0.000123456, 3, "0.000123"],
    [NaN, 4, "-"],
    [null, 4, "-"],
  ])("%s to %i digits is %s", (value, digits, text) => expect(sig(value, digits)).toBe(text));

  it("writes a vector in brackets", () => expect(vec([1, 2.34567, null], 3)).toBe("(1, 2.35, -)"));
});

describe("summary sections", () => {
  it("shows nothing for an empty summary", () => expect(summarySections({})).toEqual([]));

  it("lists load cases with the governing one marked and the player starting there", () => {
    const sections = summarySections({
      frames: [{ load_case: "c1" }, { load_case: "c2" }, { load_case: "c3" }],
      load_cases: [
        {
          id: "c1",
          index: 0,
          name: "Lift",
          max_von_mises: 123.456,
          min_safety_factor: 2.345,
          max_displacement: 0.12,
        },
        {
          id: "c2",
          index: 1,
          name: "Brake",
          max_von_mises: 200,
          min_safety_factor: 1500,
          max_displacement: 0.5,
        },
        { id: "c3", index: 2, name: "Idle" },
      ],
      governing_case: { index: 1 },
    });
    const cases = byId(sections, "load_cases")!;
    expect(texts(cases)).toEqual([
      ["Lift", "123.5 MPa · SF 2.35 · 0.12 mm"],
      ["Brake (governing)", "200 MPa · 0.5 mm"],
      ["Idle", ""],
    ]);
    expect(cases.player).toMatchObject({
      label: "Load case",
      play: "Play the load cases",
      frames: [0, 1, 2],
      start: 1,
    });
  });

  it.each([
    [[{ load_factor: 0.5 }, { load_factor: 1 }], false, "increments", "Play the increments"],
    [[{ time: 0.5 }, { time: 1 }], false, "over_time", "Play over time"],
    [[{ time: 0.5 }, { time: 1 }], true, undefined, undefined],
    [[{ load_factor: 1 }], false, undefined, undefined],
  ])("plays other frames %j (transient %s) as %s", (frames, transient, id, play) => {
    const sections = summarySections({ frames }, { transient });
    expect(sections[0]?.id).toBe(id);
    expect(sections[0]?.player?.play).toBe(play);
  });

  it.each([
    [0.8, "0.8 × the loads", true],
    [2.5, "2.5 × the loads", false],
    [null, SUMMARY_TEXTS.noBuckling, false],
  ])("buckling factor %s reads %s", (factor, text, danger) => {
    const s = byId(summarySections({ buckling: { critical_load_factor: factor } }), "buckling")!;
    expect(s.rows[0].text).toBe(text);
    expect(
      s.notes.some((n) => n.text === "The loads exceed the lowest buckling load." && n.tone === "danger"),
    ).toBe(danger);
  });

  it("lists natural frequencies with whole-percent effective masses, and buckling modes by load factor", () => {
    const modal = byId(
      summarySections({ modes: [{ mode: 1, frequency: 12.3456, mass_fraction: [0.456, 0.004, 0] }] }),
      "modes",
    )!;
    expect(modal.title).toBe("Natural frequencies");
    expect(modal.rows[0]).toEqual({
      label: "Mode 1: 12.35 Hz",
      text: "effective mass 46 % / 0 % / 0 %",
      mode: 1,
    });
    const buckling = byId(summarySections({ modes: [{ mode: 2, load_factor: 3.5 }] }), "modes")!;
    expect(buckling.title).toBe("Buckling modes");
    expect(buckling.rows[0].label).toBe("Mode 2: load factor 3.5");
  });

  it("lists reactions and heat flows", () =>
    expect(
      texts(
        byId(
          summarySections({
            reactions: [{ bc: "f1", name: "Fixed", force: [1, -2.5, 1000.04] }],
            heat_flows: [{ bc: "t1", name: "Wall", heat_flow: 12.5 }],
          }),
          "reactions",
        ),
      ),
    ).toEqual([
      ["Fixed", "1, -2.5, 1000 N"],
      ["Wall heat flow", "12.5 W"],
    ]));

  it("writes a bolt's force with steps, shear, opening and scatter", () =>
    expect(
      texts(
        byId(
          summarySections({
            bolts: [
              {
                name: "M8",
                force: 12000,
                force_preload: 11000,
                forces_by_step: [10000, 11500],
                shear_force: 123.45,
                bending_moment: 5000,
                contact_open: 0.12,
                preload_info: { min: 9000, max: 13000 },
              },
            ],
          }),
          "bolts",
        ),
      ),
    ).toEqual([
      [
        "M8",
        "12000 N (preload 11000 N); after each tightening step 10000 / 11500 N; shear 123 N, bending 5000 N mm; 12 % of the head / nut contact open; scatter 9000 .. 13000 N",
      ],
    ]));

  it("tables the bolt check: a missing opening is -, other missing checks ∞, failures highlighted", () => {
    const s = byId(
      summarySections({
        bolt_check: [
          {
            name: "B1",
            size: "M8",
            grade: "8.8",
            force: 12345,
            ok: false,
            checks: [
              { check: "yield", value: 1.23456, ok: true },
              { check: "opening", value: null, ok: true },
              { check: "slip", value: null, ok: true },
              { check: "pressure", value: 0.8, ok: false },
            ],
          },
        ],
      }),
      "bolt_check",
    )!;
    expect(s.table!.columns.map((c) => c.label)).toEqual([
      "Bolt",
      "Force",
      "Yield",
      "Opening",
      "Slip",
      "Press.",
      "Fatigue",
    ]);
    expect(s.table!.columns[6].tip).toBe("Fatigue: σ_ASV / σ_a (≥ 1.2)");
    expect(s.table!.rows[0]).toEqual([
      { text: "B1 M8 8.8" },
      { text: "12300 N" },
      { text: "1.23", bad: false },
      { text: "-", bad: false },
      { text: "∞", bad: false },
      { text: "0.8", bad: true },
      { text: "∞", bad: false },
    ]);
    expect(s.notes).toEqual([{ text: "1 bolt(s) fail a check; see the warnings.", tone: "warn" }]);
  });

  it("writes contacts with friction and slip", () =>
    expect(
      byId(
        summarySections({
          contacts: [
            {
              name: "Pad",
              normal_force: 500,
              max_pressure: 12.345,
              sticking: 10,
              sliding: 2,
              open: 1,
              tangential_force: 50,
              max_friction_stress: 1.234,
              max_slip: 0.0123,
            },
          ],
        }),
        "contacts",
      )!.rows[0].text,
    ).toBe(
      "500 N, max 12.3 MPa; 10 sticking, 2 sliding, 1 open; friction 50 N, max 1.23 MPa; slip 0.0123 mm",
    ));

  it.each([
    [1, undefined],
    [3, "Play the wear passes"],
  ])("plays wear passes only when there are several (%i)", (passes, play) => {
    const s = byId(
      summarySections({
        frames: Array.from({ length: passes }, (_, i) => ({ wear_pass: i + 1 })),
        wear: { cycles: 1000, passes, max_depth: 0.01234, volume: 1.5, defaults: ["k"] },
      }),
      "wear",
    )!;
    expect(s.player?.play).toBe(play);
    expect(s.rows[0].text).toBe(
      "1000 in " + passes + (passes === 1 ? " pass" : " passes") + "; max depth 0.0123 mm, volume 1.5 mm³",
    );
    expect(s.notes[0].text).toContain("Coefficients left at the recommended values (k)");
  });

  it("writes springs by their forces and other connectors by their ends' displacements", () =>
    expect(
      texts(
        byId(
          summarySections({
            connectors: [
              { name: "S", kind: "spring", axial_force: 1, shear_force: 2, torque: 3, bending_moment: 4 },
              {
                name: "M",
                kind: "mass",
                points: [
                  { end: "a", displacement: [0.1, 0.2, 0.3333] },
                  { end: "b", displacement: [0, 0, 1] },
                ],
              },
            ],
          }),
          "connectors",
        ),
      ),
    ).toEqual([
      ["S", "axial 1 N, shear 2 N, torque 3 N mm, bending 4 N mm"],
      ["M", "a: u (0.1, 0.2, 0.333) mm; b: u (0, 0, 1) mm"],
    ]));

  it.each([
    ["off", "peak 10 / mean 5 N/mm over 40 mm"],
    ["normal", "peak -3 / mean -1 N/mm over 40 mm"],
  ] as const)("writes seam welds for the %s kind (the resultant when off)", (kind, text) => {
    const rows = weldRows(
      {
        welds: [
          { name: "W1", peak: { resultant: 10, normal: -3 }, mean: { resultant: 5, normal: -1 }, length: 40 },
          { name: "S1", shear: 100, axial: 12.345 },
          { name: "W2", message: "left out: no edges" },
          { name: "W3" },
        ],
      },
      kind,
    );
    expect(rows.map((r) => r.text)).toEqual([text, "shear 100 N, peel 12.3 N", "left out: no edges", "-"]);
  });

  it("tables mesh convergence (not for CFD) with its warning", () => {
    const summary = {
      convergence: {
        converged: false,
        tolerance: 2,
        passes: [
          { pass: 1, elements: 1000, value: 100.123, quantity: "von_mises", unit: "MPa" },
          { pass: 2, elements: 4000, value: 110, change: 9.87654, error: 5.5 },
        ],
      },
    };
    const s = byId(summarySections(summary), "convergence")!;
    expect(s.notes[0].text).toBe(
      "Not converged within 2 %: the peak may sit at a sharp corner or a point load, where it grows with every refinement.",
    );
    expect(s.table!.columns[2].label).toBe("Peak von Mises (MPa)");
    expect(s.table!.rows[1].map((c) => c.text)).toEqual(["2", "4000", "110", "9.9 %", "5.5 %"]);
    expect(byId(summarySections(summary, { cfd: true }), "convergence")).toBeUndefined();
  });

  it("writes plasticity with the fracture warning", () => {
    const s = byId(
      summarySections({
        plasticity: {
          yielded_volume: 10,
          plastic_volume: 400,
          max_equivalent_plastic_strain: 0.012345,
          max_back_stress: 50,
          shakedown: { verdict: "ratcheting" },
          bodies: [{ body: "Arm", strain_utilization: 1.05, strain_reserve: -0.05 }],
          max_strain_utilization: 1.05,
        },
      }),
      "plasticity",
    )!;
    expect(texts(s)).toEqual([
      ["Yielded volume", "10 mm³ (2.5 %)"],
      ["Max. plastic strain", "0.0123"],
      ["Max. back stress", "50 MPa"],
      ["Cyclic", "ratcheting (the plastic strain grows each cycle)"],
      ["Arm: of elongation", "105 % (reserve -0.05)"],
    ]);
    expect(s.notes).toEqual([{ text: SUMMARY_TEXTS.fracture, tone: "danger" }]);
  });

  it("tables fluid cavities and warns of a passed peak and open faces", () => {
    const s = byId(
      summarySections({
        cavities: [
          {
            name: "Bellows",
            control: "volume",
            pressure: 0.1,
            peak_pressure: 0.25,
            peak_load_factor: 0.6,
            volume: 123456.7,
            volume_change: 10,
            past_peak: true,
            open_length: 12.34,
          },
        ],
      }),
      "cavities",
    )!;
    expect(s.table!.rows[0].map((c) => c.text)).toEqual(["Bellows", "volume", "0.1", "0.25", "123460", "10"]);
    expect(s.notes.map((n) => n.text)).toEqual([
      "Bellows is past its pressure peak (0.25 MPa at load factor 0.6): the wall became unstable there; under pressure control it would burst.",
      "Bellows: its faces do not enclose a volume (12.3 mm of open edges off the symmetry planes); the volume counts the faces given.",
    ]);
  });

  it("shows bonded pairs, aerodynamic loads and the safety factor", () => {
    const sections = summarySections(
      { ties: [{ name: "Glue", force: [1, 2, 3] }], safety_factor: { min: 1.23456 } },
      { events: [{ type: "aero_load", name: "Wing", force: [1, 0, 0] }, { type: "iter" }] },
    );
    expect(texts(byId(sections, "ties"))).toEqual([["Glue", "(1, 2, 3) N"]]);
    expect(texts(byId(sections, "aero"))).toEqual([["Wing", "(1, 0, 0) N mapped"]]);
    expect(texts(byId(sections, "safety"))).toEqual([["Min safety factor", "1.23"]]);
  });
});
