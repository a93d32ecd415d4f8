// The sections listed below a solve job's field display, each made from the
// job's summary (and its events) only when it has data: load cases and other
// frames, buckling, modes, reactions and heat flows, bolts and their check,
// contacts, wear, connectors, welds, bonded pairs, aerodynamic loads, mesh
// convergence, plasticity, fluid cavities and the safety factor.

import { asList, asRecord, isRecord, isFiniteNumber } from "../../base/json";
import { aeroLine } from "../runText";
import { sig, str, vec, wholePercent } from "./numbers";

type Rec = Record<string, unknown>;

export type Tone = "warn" | "danger";

export interface SummaryRow {
  label: string;
  text: string;
  tone?: Tone;
  tip?: string;
  /** A mode row shows its mode shape when chosen. */
  mode?: number;
}

export interface SummaryTable {
  columns: { label: string; tip?: string }[];
  rows: { text: string; bad?: boolean }[][];
}

/** A player over some of the job's frames (indices into `frames`). */
export interface PlayerSpec {
  label: string;
  play: string;
  frames: number[];
  start: number;
  /** Each frame's own name under the player. */
  names: string[];
}

export interface SummarySection {
  id: string;
  title: string;
  rows: SummaryRow[];
  notes: { text: string; tone: Tone }[];
  table?: SummaryTable;
  player?: PlayerSpec;
}

export const SUMMARY_TEXTS = {
  bucklingExceeded: "The loads exceed the lowest buckling load.",
  noBuckling: "none (no compression buckles it)",
  boltsFail: (n: number) => n + " bolt(s) fail a check; see the warnings.",
  wearDefaults: (names: string) =>
    "Coefficients left at the recommended values (" +
    names +
    "): the wear depends on them strongly; set the material pair's values.",
  notConverged: (tol: string) =>
    "Not converged within " +
    tol +
    " %: the peak may sit at a sharp corner or a point load, where it grows with every refinement.",
  fracture: "The plastic strain reaches the elongation at break: the part may fracture.",
  pastPeak: (name: string, peak: string, factor: string | null) =>
    name +
    " is past its pressure peak (" +
    peak +
    (factor !== null ? " at load factor " + factor : "") +
    "): the wall became unstable there; under pressure control it would burst.",
  openCavity: (name: string, length: string) =>
    name +
    ": its faces do not enclose a volume (" +
    length +
    " mm of open edges off the symmetry planes); the volume counts the faces given.",
} as const;

export const BOLT_CHECKS = [
  { key: "yield", label: "Yield", tip: "Yield: R_p0.2 / σ_red (≥ 1)" },
  {
    key: "opening",
    label: "Opening",
    tip: "Opening: head / nut contact open (≤ 5 %), or preload kept (≥ 10 %)",
  },
  { key: "slip", label: "Slip", tip: "Slip: μ_T F / F_Q (≥ 1.2)" },
  { key: "pressure", label: "Press.", tip: "Surface pressure: p_G / p under the head (≥ 1)" },
  { key: "fatigue", label: "Fatigue", tip: "Fatigue: σ_ASV / σ_a (≥ 1.2)" },
] as const;

export type WeldKind = "off" | "resultant" | "normal" | "transverse" | "longitudinal";

export const WELD_KINDS: { id: WeldKind; label: string; hint?: string }[] = [
  { id: "off", label: "Off" },
  { id: "resultant", label: "Resultant", hint: "the line force's size" },
  { id: "normal", label: "Normal", hint: "normal to the throat (tension > 0)" },
  { id: "transverse", label: "Transverse", hint: "shear in the throat across the weld" },
  { id: "longitudinal", label: "Longitudinal", hint: "shear along the weld" },
];

const QUANTITIES: Record<string, string> = {
  von_mises: "Peak von Mises",
  heat_flux: "Peak heat flux",
  frequency: "First frequency",
  buckling: "First buckling load factor",
  load_factor: "First buckling load factor",
};

const VERDICTS: [string, string][] = [
  ["shakedown", "elastic shakedown"],
  ["elastic", "elastic shakedown"],
  ["alternating", "alternating plasticity (low-cycle fatigue)"],
  ["ratchet", "ratcheting (the plastic strain grows each cycle)"],
];

const IMPACT_UNITS: Record<string, string> = {
  energy: "J",
  speed: "m/s",
  velocity: "m/s",
  momentum: "kg m/s",
};

const recs = (v: unknown): Rec[] => asList(v).filter(isRecord);
const section = (id: string, title: string, rows: SummaryRow[] = []): SummarySection => ({
  id,
  title,
  rows,
  notes: [],
});

/** The frames split as the players take them: load cases, and the others (not wear passes). */
export function framePlayers(summary: Rec, transient: boolean): SummarySection[] {
  const frames = recs(summary.frames);
  const out: SummarySection[] = [];
  const caseFrames = frames.flatMap((f, i) => (f.load_case !== undefined && f.load_case !== null ? [i] : []));
  const others = frames.flatMap((f, i) => (f.load_case == null && !isFiniteNumber(f.wear_pass) ? [i] : []));
  if (caseFrames.length > 1) {
    const cases = recs(summary.load_cases);
    const governing = asRecord(summary.governing_case).index;
    const start = Math.max(
      0,
      caseFrames.findIndex((i) => {
        const c = frames[i].load_case;
        return c === governing || cases.find((k) => k.id === c || k.index === c)?.index === governing;
      }),
    );
    const s = section(
      "load_cases",
      "Load cases",
      cases.map((c) => ({
        label: str(c.name) + (isFiniteNumber(governing) && c.index === governing ? " (governing)" : ""),
        text: [
          isFiniteNumber(c.max_von_mises) ? sig(c.max_von_mises) + " MPa" : null,
          isFiniteNumber(c.min_safety_factor) && c.min_safety_factor < 1000
            ? "SF " + sig(c.min_safety_factor, 3)
            : null,
          isFiniteNumber(c.max_displacement) ? sig(c.max_displacement) + " mm" : null,
        ]
          .filter((p): p is string => p !== null)
          .join(" · "),
      })),
    );
    s.player = {
      label: "Load case",
      play: "Play the load cases",
      frames: caseFrames,
      start: caseFrames[start],
      names: caseFrames.map((i) => str(frames[i].name) || str(frames[i].load_case)),
    };
    out.push(s);
  }
  if (others.length > 1 && !transient) {
    const timed = others.some((i) => isFiniteNumber(frames[i].time));
    const s = section(timed ? "over_time" : "increments", timed ? "Over time" : "Load increments");
    s.player = {
      label: timed ? "Time" : "Increment",
      play: timed ? "Play over time" : "Play the increments",
      frames: others,
      start: others[others.length - 1],
      names: others.map((i) =>
        timed ? sig(frames[i].time, 6) + " s" : "load factor " + sig(frames[i].load_factor),
      ),
    };
    out.push(s);
  }
  return out;
}

function buckling(summary: Rec): SummarySection | null {
  if (!isRecord(summary.buckling)) return null;
  const f = summary.buckling.critical_load_factor;
  const s = section("buckling", "Buckling load factors", [
    { label: "Lowest", text: isFiniteNumber(f) ? sig(f) + " × the loads" : SUMMARY_TEXTS.noBuckling },
  ]);
  if (isFiniteNumber(f) && f < 1) s.notes.push({ text: SUMMARY_TEXTS.bucklingExceeded, tone: "danger" });
  return s;
}

function modes(summary: Rec): SummarySection | null {
  const list = recs(summary.modes);
  if (list.length === 0) return null;
  const frequencies = list.some((m) => isFiniteNumber(m.frequency));
  return section(
    "modes",
    frequencies ? "Natural frequencies" : "Buckling modes",
    list.map((m, i) => {
      const n = isFiniteNumber(m.mode) ? m.mode : i + 1;
      const mass = asList(m.mass_fraction);
      return {
        label:
          "Mode " + n + ": " + (frequencies ? sig(m.frequency) + " Hz" : "load factor " + sig(m.load_factor)),
        text:
          mass.length === 3 ? "effective mass " + mass.map((x) => wholePercent(x) + " %").join(" / ") : "",
        mode: n,
      };
    }),
  );
}

function reactions(summary: Rec): SummarySection | null {
  const rows: SummaryRow[] = [
    ...recs(summary.reactions).map((r) => ({
      label: str(r.name) || str(r.bc),
      text:
        asList(r.force)
          .slice(0, 3)
          .map((c) => sig(c))
          .join(", ") + " N",
    })),
    ...recs(summary.heat_flows).map((h) => ({
      label: (str(h.name) || str(h.bc)) + " heat flow",
      text: sig(h.heat_flow) + " W",
    })),
  ];
  return rows.length > 0 ? section("reactions", "Reactions", rows) : null;
}

function bolts(summary: Rec): SummarySection | null {
  const list = recs(summary.bolts);
  if (list.length === 0) return null;
  return section(
    "bolts",
    "Bolts",
    list.map((b) => {
      let text = sig(b.force) + " N (preload " + sig(b.force_preload) + " N)";
      const steps = asList(b.forces_by_step);
      if (steps.length > 1)
        text += "; after each tightening step " + steps.map((f) => sig(f)).join(" / ") + " N";
      if (isFiniteNumber(b.shear_force) || isFiniteNumber(b.bending_moment))
        text += "; shear " + sig(b.shear_force, 3) + " N, bending " + sig(b.bending_moment, 3) + " N mm";
      if (isFiniteNumber(b.contact_open))
        text += "; " + wholePercent(b.contact_open) + " % of the head / nut contact open";
      const info = asRecord(b.preload_info);
      if (isFiniteNumber(info.min) && isFiniteNumber(info.max))
        text += "; scatter " + sig(info.min) + " .. " + sig(info.max) + " N";
      return { label: str(b.name) || str(b.bc), text };
    }),
  );
}

function boltCheck(summary: Rec): SummarySection | null {
  const list = recs(summary.bolt_check);
  if (list.length === 0) return null;
  const s = section("bolt_check", "Bolt check (VDI 2230)");
  s.table = {
    columns: [
      { label: "Bolt" },
      { label: "Force" },
      ...BOLT_CHECKS.map((c) => ({ label: c.label, tip: c.tip })),
    ],
    rows: list.map((b) => {
      const checks = recs(b.checks);
      return [
        { text: [str(b.name), str(b.size), str(b.grade)].filter(Boolean).join(" ") },
        { text: sig(b.force, 3) + " N" },
        ...BOLT_CHECKS.map(({ key }) => {
          const check = checks.find((c) => c.check === key);
          const value = check?.value;
          let text: string;
          if (key === "opening") text = isFiniteNumber(value) ? wholePercent(value) + " %" : "-";
          else text = isFiniteNumber(value) ? sig(value, 3) : "∞";
          return { text, bad: check?.ok === false };
        }),
      ];
    }),
  };
  const failing = list.filter((b) => b.ok === false).length;
  if (failing > 0) s.notes.push({ text: SUMMARY_TEXTS.boltsFail(failing), tone: "warn" });
  return s;
}

function contacts(summary: Rec): SummarySection | null {
  const list = recs(summary.contacts);
  if (list.length === 0) return null;
  return section(
    "contacts",
    "Contacts",
    list.map((c) => {
      let text =
        sig(c.normal_force) +
        " N, max " +
        sig(c.max_pressure, 3) +
        " MPa; " +
        str(c.sticking) +
        " sticking, " +
        str(c.sliding) +
        " sliding, " +
        str(c.open) +
        " open";
      if (isFiniteNumber(c.tangential_force))
        text += "; friction " + sig(c.tangential_force) + " N, max " + sig(c.max_friction_stress, 3) + " MPa";
      if (isFiniteNumber(c.max_slip)) text += "; slip " + sig(c.max_slip, 3) + " mm";
      return { label: str(c.name) || str(c.id), text };
    }),
  );
}

function wear(summary: Rec): SummarySection | null {
  if (!isRecord(summary.wear)) return null;
  const w = summary.wear;
  const passes = isFiniteNumber(w.passes) ? w.passes : 1;
  const rows: SummaryRow[] = [
    {
      label: "Cycles",
      text:
        str(w.cycles) +
        " in " +
        passes +
        (passes === 1 ? " pass" : " passes") +
        "; max depth " +
        sig(w.max_depth, 3) +
        " mm, volume " +
        sig(w.volume, 3) +
        " mm³",
    },
  ];
  for (const pair of recs(w.pairs)) {
    const name = str(pair.name) || str(pair.id);
    for (const side of recs(pair.sides)) {
      let text =
        sig(side.max_depth) +
        " mm deep, " +
        sig(side.volume) +
        " mm³ (sliding " +
        sig(side.volume_sliding) +
        ", impact " +
        sig(side.volume_impact) +
        "); k " +
        sig(side.k) +
        ", H " +
        sig(side.hardness) +
        " MPa";
      if (isFiniteNumber(side.K)) text += ", K " + sig(side.K) + ", q " + sig(side.q);
      rows.push({ label: name + " " + str(side.side).toUpperCase(), text });
    }
    if (isFiniteNumber(pair.impacts_per_cycle) && pair.impacts_per_cycle > 0) {
      const basis = str(pair.basis);
      rows.push({
        label: name + " impacts",
        text:
          sig(pair.impacts_per_cycle) +
          " per cycle, " +
          basis +
          " " +
          sig(pair.impact_value) +
          " " +
          (IMPACT_UNITS[basis] ?? "") +
          (pair.impact_given === true ? " (given)" : ""),
      });
    }
  }
  const s = section("wear", "Wear", rows);
  const frames = recs(summary.frames);
  const passFrames = frames.flatMap((f, i) => (isFiniteNumber(f.wear_pass) ? [i] : []));
  if (passFrames.length > 1)
    s.player = {
      label: "Pass",
      play: "Play the wear passes",
      frames: passFrames,
      start: passFrames[passFrames.length - 1],
      names: passFrames.map((i) => "pass " + str(frames[i].wear_pass)),
    };
  const defaults = asList(w.defaults).map(str).filter(Boolean);
  if (defaults.length > 0)
    s.notes.push({ text: SUMMARY_TEXTS.wearDefaults(defaults.join(", ")), tone: "warn" });
  return s;
}

function connectors(summary: Rec): SummarySection | null {
  const list = recs(summary.connectors);
  if (list.length === 0) return null;
  return section(
    "connectors",
    "Connectors",
    list.map((c) => ({
      label: str(c.name) || str(c.id),
      text:
        c.kind === "spring"
          ? "axial " +
            sig(c.axial_force) +
            " N, shear " +
            sig(c.shear_force) +
            " N, torque " +
            sig(c.torque) +
            " N mm, bending " +
            sig(c.bending_moment) +
            " N mm"
          : recs(c.points)
              .map((p) => str(p.end) + ": u " + vec(p.displacement, 3) + " mm")
              .join("; "),
    })),
  );
}

/** The welds' rows for a chosen line-force kind (the resultant when off). */
export function weldRows(summary: Rec, kind: WeldKind): SummaryRow[] {
  const k = kind === "off" ? "resultant" : kind;
  return recs(summary.welds).map((w) => {
    const peak = asRecord(w.peak)[k];
    const mean = asRecord(w.mean)[k];
    let text: string;
    if (isFiniteNumber(peak) && isFiniteNumber(mean))
      text = "peak " + sig(peak) + " / mean " + sig(mean) + " N/mm over " + sig(w.length) + " mm";
    else if (isFiniteNumber(w.shear)) text = "shear " + sig(w.shear) + " N, peel " + sig(w.axial, 3) + " N";
    else text = str(w.message) || "-";
    return { label: str(w.name) || str(w.id), text };
  });
}

function ties(summary: Rec): SummarySection | null {
  const list = recs(summary.ties);
  if (list.length === 0) return null;
  return section(
    "ties",
    "Force through the bonded pairs",
    list.map((t) => ({ label: str(t.name) || str(t.id), text: vec(t.force) + " N" })),
  );
}

function aeroLoads(events: readonly Rec[]): SummarySection | null {
  const loads = events.filter((e) => e.type === "aero_load");
  if (loads.length === 0) return null;
  return section(
    "aero",
    "Aerodynamic loads",
    loads.map((e) => {
      const line = aeroLine(e);
      return {
        label: str(e.name) || str(e.bc),
        text: line.text,
        ...(line.warn ? { tone: "warn" as const } : {}),
      };
    }),
  );
}

/** The mesh convergence passes of a summary as a section with its table; none for CFD. */
export function convergence(summary: Rec, cfd: boolean): SummarySection | null {
  if (cfd || !isRecord(summary.convergence)) return null;
  const c = summary.convergence;
  const passes = recs(c.passes);
  if (passes.length === 0) return null;
  const s = section("convergence", "Mesh convergence");
  if (c.converged === false)
    s.notes.push({ text: SUMMARY_TEXTS.notConverged(sig(c.tolerance)), tone: "warn" });
  const quantity = QUANTITIES[str(passes[0].quantity)] ?? "Peak value";
  const unit = str(passes[0].unit);
  s.table = {
    columns: [
      { label: "Pass" },
      { label: "Elements" },
      { label: unit ? quantity + " (" + unit + ")" : quantity },
      { label: "Change" },
      { label: "Error" },
    ],
    rows: passes.map((p) => [
      { text: str(p.pass) },
      { text: str(p.elements) },
      { text: sig(p.value) },
      { text: isFiniteNumber(p.change) ? sig(p.change, 2) + " %" : "-" },
      { text: isFiniteNumber(p.error) ? sig(p.error, 2) + " %" : "-" },
    ]),
  };
  return s;
}

function plasticity(summary: Rec): SummarySection | null {
  if (!isRecord(summary.plasticity)) return null;
  const p = summary.plasticity;
  const rows: SummaryRow[] = [];
  if (isFiniteNumber(p.yielded_volume)) {
    const share =
      isFiniteNumber(p.plastic_volume) && p.plastic_volume > 0
        ? (p.yielded_volume / p.plastic_volume) * 100
        : null;
    rows.push({
      label: "Yielded volume",
      text: sig(p.yielded_volume) + " mm³" + (share !== null ? " (" + sig(share, 3) + " %)" : ""),
    });
  }
  if (isFiniteNumber(p.max_equivalent_plastic_strain))
    rows.push({ label: "Max. plastic strain", text: sig(p.max_equivalent_plastic_strain, 3) });
  if (isFiniteNumber(p.max_back_stress))
    rows.push({ label: "Max. back stress", text: sig(p.max_back_stress) + " MPa" });
  const verdict = str(asRecord(p.shakedown).verdict);
  if (verdict)
    rows.push({ label: "Cyclic", text: VERDICTS.find(([k]) => verdict.includes(k))?.[1] ?? verdict });
  for (const b of recs(p.bodies))
    rows.push({
      label: str(b.body) + ": of elongation",
      text:
        sig(isFiniteNumber(b.strain_utilization) ? b.strain_utilization * 100 : null, 3) +
        " %" +
        (isFiniteNumber(b.strain_reserve) ? " (reserve " + sig(b.strain_reserve, 3) + ")" : ""),
    });
  const s = section("plasticity", "Plasticity", rows);
  if (isFiniteNumber(p.max_strain_utilization) && p.max_strain_utilization >= 1)
    s.notes.push({ text: SUMMARY_TEXTS.fracture, tone: "danger" });
  return s;
}

function cavities(summary: Rec): SummarySection | null {
  const list = recs(summary.cavities);
  if (list.length === 0) return null;
  const s = section("cavities", "Fluid cavities");
  s.table = {
    columns: [
      { label: "Cavity" },
      { label: "Control" },
      { label: "Pressure (MPa)" },
      { label: "Peak (MPa)" },
      { label: "Volume (mm³)" },
      { label: "Change (mm³)" },
    ],
    rows: list.map((c) => [
      { text: str(c.name) || str(c.bc) },
      { text: str(c.control) || "-" },
      { text: sig(c.pressure) },
      { text: sig(c.peak_pressure) },
      { text: sig(c.volume, 5) },
      { text: sig(c.volume_change) },
    ]),
  };
  for (const c of list) {
    const name = str(c.name) || str(c.bc);
    if (c.past_peak === true)
      s.notes.push({
        text: SUMMARY_TEXTS.pastPeak(
          name,
          sig(c.peak_pressure) + " MPa",
          isFiniteNumber(c.peak_load_factor) ? sig(c.peak_load_factor) : null,
        ),
        tone: "warn",
      });
    if (isFiniteNumber(c.open_length) && c.open_length > 0)
      s.notes.push({ text: SUMMARY_TEXTS.openCavity(name, sig(c.open_length, 3)), tone: "warn" });
  }
  return s;
}

/** Every section the job's summary has data for, in the order the panel lists them. */
export function summarySections(
  summary: Rec,
  options: { events?: readonly Rec[]; cfd?: boolean; transient?: boolean; weldKind?: WeldKind } = {},
): SummarySection[] {
  const weldList = weldRows(summary, options.weldKind ?? "resultant");
  const safety = asRecord(summary.safety_factor).min;
  return [
    ...framePlayers(summary, options.transient ?? isRecord(summary.history)),
    buckling(summary),
    modes(summary),
    reactions(summary),
    bolts(summary),
    boltCheck(summary),
    contacts(summary),
    wear(summary),
    connectors(summary),
    weldList.length > 0 ? section("welds", "Welds", weldList) : null,
    ties(summary),
    aeroLoads(options.events ?? []),
    convergence(summary, options.cfd ?? false),
    plasticity(summary),
    cavities(summary),
    isFiniteNumber(safety)
      ? section("safety", "Min safety factor", [{ label: "Min safety factor", text: sig(safety, 3) }])
      : null,
  ].filter((s): s is SummarySection => s !== null);
}
