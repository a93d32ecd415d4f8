// The study dialog's Solution tab: profile and summary, step control, Newton
// iteration, contact solution, time integration, linear solver and build,
// eigen solver and output, each shown where the study needs it.

import { useState } from "react";
import { Plus, X } from "lucide-react";
import { asList, asRecord, isRecord } from "../base/json";
import { Button, IconButton } from "../ui/Button";
import { Checkbox, ListItem, Select } from "../ui/Choice";
import { NoteBanner } from "../ui/Feedback";
import { FocusTarget, Line, Section, typedNumber, useSettings, type SettingSpec } from "./settingFields";
import { placeholderNumber } from "./settingMeta";
import { linearRun, shortNumber, solutionSummary } from "./solutionSummary";
import {
  buildLabel,
  chosenBuild,
  hasOpenMp,
  orderingsOf,
  threadsReason,
  unavailable,
  usableFeaBuilds,
} from "./solvers";
import { hasContact, hasSeparateMeshes, incrementSizes, isNonlinear } from "./studyChecks";
import {
  CUSTOM_PROFILE,
  currentProfile,
  draftValue,
  effectiveValue,
  NOTHING,
  PROFILES,
  withProfile,
  withSetting,
  type ProfileId,
  type StudyDraft,
} from "./studyDraft";
import { useStudyInfo } from "./studyInfo";
import { OptimisationSection } from "./topology/OptimisationSection";

type Rec = Record<string, unknown>;

export const SOLUTION_TEXTS = {
  profile: "Profile",
  profileHint:
    "a preset fills the step control, Newton and contact fields; editing any of them makes it Custom",
  steps: "Step control",
  nonlinear: "Nonlinear iteration",
  contact: "Contact solution",
  time: "Time integration",
  linear: "Linear solver",
  eigen: "Eigen",
  output: "Output",
  monitor: "monitor a point",
  componentCoordinates: "in the component's own coordinates",
  stopAfter: "stop after (mm)",
  noLimit: "no limit",
  lastRun: (run: { solver?: string; dofs?: number; reason?: string }) =>
    "Last run: " +
    run.solver +
    (run.dofs !== undefined ? " for " + shortNumber(run.dofs / 1000) + " k unknowns" : "") +
    (run.reason ? " (" + run.reason + ")" : ""),
  perRun: "Decided per run: direct when its factor fits the memory and work limits, else iterative.",
  notWith: (variant: string, reasons: string) => "Not with the " + variant + " build: " + reasons + ".",
  solverBackends: "Solver backends…",
  best: "Best available",
  everyCore: (cores: unknown) => (typeof cores === "number" ? cores + " (every core)" : "every core"),
  notInBuild: "not in this build",
  bucklingNote: "Buckling load factors by subspace iteration on the factored stiffness (the direct solver).",
  partial: "A run that stops early keeps its last converged increment as partial results.",
  monitors: "Monitors",
  addMonitor: "Add monitor",
  monitorName: (n: number) => "monitor " + n,
  increments: "Increments",
  frameFields: "Frame fields",
  timeSteps: "Time steps",
} as const;

const spec = (key: string, label: string, extra: Partial<SettingSpec> = {}): SettingSpec => ({
  key,
  label,
  ...extra,
});
const select = (key: string, label: string, options: [string, string][], extra: Partial<SettingSpec> = {}) =>
  spec(key, label, { kind: "select", options, ...extra });

const FAILURE: [string, string][] = [
  ["cutback", "Cut back"],
  ["stop", "Stop"],
  ["continue", "Continue"],
];

/** Whether the study is nonlinear, with the study's own facts. */
function useNonlinear(): boolean {
  const { facts } = useStudyInfo();
  return useSettings((s) => isNonlinear(s.draft, facts));
}

/** The summary on its own, so that a keystroke that changes it redraws only its text. */
function SolutionSummaryText() {
  const nonlinear = useNonlinear();
  const { job } = useStudyInfo();
  const summary = useSettings((s) =>
    solutionSummary(s.root, s.draft, { nonlinear, lastRun: linearRun(job) }),
  );
  return (
    <p className="zorvi-caption text-fg" data-testid="fea-solution-summary">
      {summary}
    </p>
  );
}

function ProfileChoice() {
  const profile = useSettings((s) => currentProfile(s.root, s.draft));
  const update = useSettings((s) => s.update);
  // "Custom" changes only what is shown, until the settings change.
  const [custom, setCustom] = useState<string | null>(null);
  const shown = custom !== null && custom === profile ? "custom" : profile;
  return (
    <Line label={SOLUTION_TEXTS.profile} hint={SOLUTION_TEXTS.profileHint}>
      <Select
        aria-label={SOLUTION_TEXTS.profile}
        size="sm"
        selectedKey={shown}
        onSelectionChange={(choice) => {
          if (choice === CUSTOM_PROFILE.id) return setCustom(profile);
          setCustom(null);
          update((draft) => withProfile(draft, choice as ProfileId));
        }}
      >
        {[...PROFILES, CUSTOM_PROFILE].map((p) => (
          <ListItem key={p.id} id={p.id} textValue={p.label}>
            <span title={p.hint}>{p.label}</span>
          </ListItem>
        ))}
      </Select>
    </Line>
  );
}

function ProfileSection() {
  return (
    <Section id="profile" title={SOLUTION_TEXTS.profile}>
      <ProfileChoice />
      <p className="zorvi-caption text-fg-subtle">{SOLUTION_TEXTS.profileHint}</p>
      <SolutionSummaryText />
    </Section>
  );
}

function MonitorFields() {
  const monitor = useSettings((s) => draftValue(s.draft, "solver.steps.monitor"));
  const component = useSettings((s) => s.draft.component);
  const arc = useSettings((s) => draftValue(s.draft, "solver.steps.control") === "arc_length");
  const patch = useSettings((s) => s.patch);
  const on = isRecord(monitor);
  const point = on ? asList(monitor.point).map(Number) : [0, 0, 0];
  const set = (change: Rec) => patch("solver.steps.monitor", { ...asRecord(monitor), ...change });
  return (
    <FocusTarget settingKey="solver.steps.monitor">
      <div className="flex flex-col gap-1">
        <Checkbox
          isSelected={on}
          onChange={(value) => patch("solver.steps.monitor", value ? { point: [0, 0, 0] } : NOTHING)}
        >
          <span className="zorvi-caption text-fg-muted">
            {SOLUTION_TEXTS.monitor + (component ? " (" + SOLUTION_TEXTS.componentCoordinates + ")" : "")}
          </span>
        </Checkbox>
        {on ? (
          <div className="flex flex-wrap items-center gap-1">
            {["x", "y", "z"].map((axis, i) => (
              <input
                key={axis}
                aria-label={axis + " (mm)"}
                className="zorvi-field h-7 w-20 px-2 text-xs tabular-nums"
                defaultValue={placeholderNumber(point[i] ?? 0)}
                onBlur={(event) => {
                  const v = typedNumber(event.target.value);
                  const next = [...point];
                  next[i] = v === NOTHING || !Number.isFinite(v) ? 0 : Number(v.toPrecision(6));
                  set({ point: next });
                }}
              />
            ))}
            <Select
              aria-label="Monitored component"
              size="sm"
              selectedKey={String(asRecord(monitor).component ?? "magnitude")}
              onSelectionChange={(choice) =>
                set({ component: choice === "magnitude" ? undefined : String(choice) })
              }
            >
              {[
                ["magnitude", "|u|"],
                ["x", "x"],
                ["y", "y"],
                ["z", "z"],
              ].map(([id, label]) => (
                <ListItem key={id} id={id} textValue={label}>
                  {label}
                </ListItem>
              ))}
            </Select>
            {arc ? (
              <input
                aria-label={SOLUTION_TEXTS.stopAfter}
                placeholder={SOLUTION_TEXTS.noLimit}
                className="zorvi-field h-7 w-24 px-2 text-xs tabular-nums"
                defaultValue={
                  typeof asRecord(monitor).max_displacement === "number"
                    ? String(asRecord(monitor).max_displacement)
                    : ""
                }
                onBlur={(event) => {
                  const v = typedNumber(event.target.value);
                  set({ max_displacement: v === NOTHING ? undefined : v });
                }}
              />
            ) : null}
          </div>
        ) : null}
      </div>
    </FocusTarget>
  );
}

function StepsSection() {
  const arc = useSettings((s) => draftValue(s.draft, "solver.steps.control") === "arc_length");
  const contact = useSettings((s) => hasContact(s.draft));
  const firstText = useSettings((s) => String(Number(incrementSizes(s.root, s.draft).first.toPrecision(4))));
  const largestText = useSettings((s) => placeholderNumber(incrementSizes(s.root, s.draft).largest));
  const settings = [
    select("solver.steps.control", "Control", [
      ["load", "Load"],
      ["arc_length", "Arc length"],
    ]),
    spec("solver.steps.initial", "First", { unit: "share", placeholder: "auto · " + firstText }),
    spec("solver.steps.max", "Largest", { unit: "share", placeholder: "auto · " + largestText }),
    spec("solver.steps.max_cutbacks", "Cutbacks", { unit: "in a row" }),
    select("solver.nonlinear.on_nonconvergence", "On failure", FAILURE),
    ...(arc
      ? [
          spec("solver.steps.max_load_factor", "Load factor"),
          spec("solver.steps.max_increments", "Increments"),
        ]
      : []),
    ...(contact ? [spec("solver.contact.slip_tol", "Slip accuracy")] : []),
  ];
  const advanced = [
    spec("solver.steps.count", "Count"),
    spec("solver.steps.min", "Smallest"),
    spec("solver.steps.cutback", "Cutback ×"),
    spec("solver.steps.growth", "Growth ×"),
    spec("solver.steps.grow_after", "Grow after"),
    spec("solver.steps.easy_iterations", "Easy iterations"),
    spec("solver.load_steps", "Load steps"),
  ];
  return (
    <Section id="steps" title={SOLUTION_TEXTS.steps} settings={settings} advanced={advanced}>
      <MonitorFields />
    </Section>
  );
}

function NonlinearSection() {
  return (
    <Section
      id="nonlinear"
      title={SOLUTION_TEXTS.nonlinear}
      settings={[
        spec("solver.nonlinear.max_iter", "Iterations"),
        spec("solver.nonlinear.residual_tol", "Residual"),
        spec("solver.nonlinear.displacement_tol", "Displacement"),
        spec("solver.nonlinear.step_limit", "Step limit", { unit: "× element size" }),
        spec("solver.nonlinear.divergence", "Divergence", { unit: "× first residual" }),
      ]}
      advanced={[
        spec("solver.nonlinear.stalled_residual_tol", "Stalled residual"),
        spec("solver.nonlinear.line_search", "Line search", { unit: "halvings" }),
        spec("solver.nonlinear.stagnation", "Stagnation"),
      ]}
    />
  );
}

function ContactSection() {
  const contact = useSettings((s) => hasContact(s.draft));
  const quasi = useSettings((s) => isQuasiStatic(s.draft));
  const stabilize = useSettings((s) => effectiveValue(s.root, s.draft, "solver.contact.stabilize"));
  const augmented = useSettings(
    (s) => effectiveValue(s.root, s.draft, "connections.formulation") === "augmented_lagrange",
  );
  const large = useSettings((s) => effectiveValue(s.root, s.draft, "connections.sliding") === "large");
  const stabilized = stabilize === "auto" || stabilize === "factor";
  const settings = [
    ...(contact
      ? [
          select("connections.formulation", "Formulation", [
            ["penalty", "Penalty"],
            ["augmented_lagrange", "Augmented Lagrange"],
          ]),
        ]
      : []),
    spec("connections.penalty", "Stiffness", { unit: "× E / h" }),
    ...(contact
      ? [
          select("connections.sliding", "Sliding", [
            ["small", "Small"],
            ["large", "Large"],
          ]),
          select(
            "solver.contact.stabilize",
            "Stabilization",
            [
              ["off", "Off"],
              ["auto", "Auto"],
              ["factor", "Factor"],
            ],
            { unset: "off" },
          ),
          ...(stabilize === "factor"
            ? [
                spec("solver.contact.stabilize_factor", "Factor", {
                  placeholder: "auto · " + (quasi ? "1e-9" : "1e-8"),
                }),
              ]
            : []),
          spec("solver.contact.max_iter", "Contact iterations"),
          spec("solver.contact.changes_fraction", "Settled"),
          spec("solver.contact.force_tol", "Force tolerance"),
        ]
      : []),
  ];
  const advanced = contact
    ? [
        spec("solver.contact.hysteresis", "Hysteresis"),
        spec("solver.contact.freeze_after", "Freeze after"),
        spec("solver.contact.changes_count", "Changes"),
        spec("solver.contact.predict", "Predict", { kind: "check" }),
        ...(augmented ? [spec("solver.contact.augment_tol", "Augmentation")] : []),
        spec("solver.contact.stabilization", "Node spring"),
        spec("solver.contact.slip_spring", "Slip spring"),
        ...(large ? [spec("solver.contact.rematch", "Rematch")] : []),
        ...(stabilized
          ? [
              spec("solver.contact.stabilize_end", "Stabilization end"),
              spec("solver.contact.stabilize_warn", "Stabilization warning"),
            ]
          : []),
      ]
    : [];
  return <Section id="contact" title={SOLUTION_TEXTS.contact} settings={settings} advanced={advanced} />;
}

const isQuasiStatic = (draft: StudyDraft) =>
  draft.analysis === "transient" && draftValue(draft, "solver.transient.mode") === "quasi_static";

/** First and largest time steps in seconds, kept as shares of the duration. */
function TimeSteps() {
  const update = useSettings((s) => s.update);
  const duration = useSettings(
    (s) => Number(effectiveValue(s.root, s.draft, "solver.transient.duration")) || 1,
  );
  const quasi = useSettings((s) => isQuasiStatic(s.draft));
  const initial = useSettings((s) => draftValue(s.draft, "solver.steps.initial"));
  const max = useSettings((s) => draftValue(s.draft, "solver.steps.max"));
  const write = (which: "initial" | "max", seconds: number | typeof NOTHING) =>
    update((draft) => {
      if (seconds === NOTHING) return withSetting(draft, "solver.steps." + which, NOTHING);
      const share = Math.min(Math.max(seconds / duration, 0), 1);
      let next = withSetting(draft, "solver.steps." + which, share);
      const first = Number(draftValue(next, "solver.steps.initial"));
      const largest = draftValue(next, "solver.steps.max");
      if (which === "initial" && typeof largest === "number" && largest < share)
        next = withSetting(next, "solver.steps.max", share);
      if (which === "max" && Number.isFinite(first) && share < first)
        next = withSetting(next, "solver.steps.max", first);
      const step = Number.isFinite(first) ? first : share;
      const storedMin = draftValue(draft, "solver.steps.min");
      next = withSetting(
        next,
        "solver.steps.min",
        Math.min(typeof storedMin === "number" ? storedMin : 1e-5, step),
      );
      const cutbacks = draftValue(draft, "solver.steps.max_cutbacks");
      return withSetting(next, "solver.steps.max_cutbacks", typeof cutbacks === "number" ? cutbacks : 10);
    });
  const field = (which: "initial" | "max", label: string, stored: unknown, fallback: number) => (
    <FocusTarget settingKey={"solver.steps." + which}>
      <Line label={label}>
        <input
          aria-label={label}
          className="zorvi-field h-7 w-full px-2 text-xs tabular-nums"
          placeholder={"auto · " + placeholderNumber(fallback * duration)}
          defaultValue={typeof stored === "number" ? placeholderNumber(stored * duration) : ""}
          key={String(stored) + "/" + duration}
          onBlur={(event) => write(which, typedNumber(event.target.value))}
          onKeyDown={(event) => event.key === "Enter" && (event.target as HTMLInputElement).blur()}
        />
      </Line>
    </FocusTarget>
  );
  return (
    <>
      {field("initial", "first (s)", initial, quasi ? 0.05 : 0.01)}
      {field("max", "largest (s)", max, quasi ? 0.2 : 0.05)}
    </>
  );
}

function TimeSection() {
  const quasi = useSettings((s) => isQuasiStatic(s.draft));
  const integrator = useSettings((s) => effectiveValue(s.root, s.draft, "solver.transient.integrator"));
  const rho = quasi ? (integrator === "hht" ? 0.5 : 0) : 0.9;
  return (
    <Section
      id="time"
      title={SOLUTION_TEXTS.time}
      settings={[
        select("solver.transient.integrator", "Integrator", [
          ["generalized_alpha", "Generalized-α"],
          ["hht", "HHT-α"],
          ["newmark", "Newmark (average acceleration)"],
        ]),
        ...(integrator !== "newmark"
          ? [spec("solver.transient.rho_inf", "ρ∞", { placeholder: "auto · " + rho })]
          : []),
        select("solver.transient.mass", "Mass matrix", [
          ["consistent", "Consistent"],
          ["lumped", "Lumped"],
        ]),
      ]}
      tail={[
        spec("solver.transient.error_control", "Error control", {
          kind: "check",
          text: "half-step residual",
          unset: !quasi,
        }),
        spec("solver.transient.half_step_tol", "Error tolerance"),
      ]}
    >
      <TimeSteps />
    </Section>
  );
}

function LinearSection() {
  const { solvers, job } = useStudyInfo();
  const nonlinear = useNonlinear();
  const method = useSettings((s) => effectiveValue(s.root, s.draft, "solver.linear.method"));
  const krylov = useSettings((s) => effectiveValue(s.root, s.draft, "solver.linear.krylov"));
  const preconditioner = useSettings((s) => effectiveValue(s.root, s.draft, "solver.linear.preconditioner"));
  const backendId = useSettings((s) => draftValue(s.draft, "solver.backend"));
  const thermal = useSettings((s) => s.draft.analysis === "thermal");
  const separate = useSettings((s) => hasSeparateMeshes(s.draft));
  const patch = useSettings((s) => s.patch);
  const { open } = useStudyInfo();
  const build = chosenBuild(solvers, backendId);
  const missing = unavailable(build);
  const threads = hasOpenMp(build);
  const orderings = orderingsOf(build);
  const run = linearRun(job);
  const reasons = [
    ...Object.entries(missing.methods),
    ...Object.entries(missing.krylov),
    ...Object.entries(missing.preconditioners),
  ].map(([option, reason]) => option + ": " + reason);
  if (!threads) reasons.push(threadsReason(build));
  const builds = usableFeaBuilds(solvers);
  const settings: SettingSpec[] = [
    select(
      "solver.linear.method",
      "Method",
      [
        ["auto", "Auto"],
        ["direct", "Direct"],
        ["iterative", "Iterative"],
      ],
      { disabled: missing.methods },
    ),
    ...(method !== "direct"
      ? [
          select(
            "solver.linear.krylov",
            "Krylov",
            [
              ["cg", "CG"],
              ["minres", "MINRES"],
              ["gmres", "GMRES"],
              ["bicgstab", "BiCGStab"],
            ],
            { disabled: missing.krylov },
          ),
          select(
            "solver.linear.preconditioner",
            "Preconditioner",
            [
              ["amg", "AMG"],
              ["jacobi", "Jacobi"],
              ["none", "None"],
            ],
            { disabled: missing.preconditioners },
          ),
          spec("solver.linear.rel_tol", "Tolerance"),
          spec("solver.linear.max_iter", "Iterations"),
        ]
      : []),
    ...(threads
      ? [
          spec("solver.threads", "Threads", {
            placeholder: SOLUTION_TEXTS.everyCore(asRecord(build?.capabilities).cores),
          }),
        ]
      : []),
  ];
  const orderingDisabled = Object.fromEntries(
    ["amd", "metis"]
      .filter((o) => orderings !== null && !orderings.includes(o))
      .map((o) => [o, SOLUTION_TEXTS.notInBuild]),
  );
  const advanced: SettingSpec[] = [
    spec("solver.linear.abs_tol", "Absolute tolerance"),
    ...(krylov === "gmres" && method !== "direct" ? [spec("solver.linear.restart", "Restart")] : []),
    ...(method !== "iterative"
      ? [
          select(
            "solver.linear.ordering",
            "Ordering",
            [
              ["auto", "Auto"],
              ["amd", "AMD"],
              ["metis", "METIS"],
            ],
            { disabled: orderingDisabled },
          ),
        ]
      : []),
    ...(method === "auto"
      ? [
          spec("solver.linear.direct_memory", "Direct memory", {
            unit: "MB",
            placeholder: "half the free memory",
          }),
          spec("solver.linear.direct_work", "Direct work", {
            placeholder: "auto · " + (separate ? "5e9" : "2e9"),
          }),
        ]
      : []),
    ...(nonlinear && method === "iterative"
      ? [
          spec("solver.nonlinear.newton_eta", "Newton η"),
          spec("solver.nonlinear.newton_floor", "Newton floor"),
        ]
      : []),
    ...(preconditioner === "amg" && method !== "direct"
      ? [
          spec("solver.linear.amg.strength", "AMG strength", {
            placeholder: "auto · " + (thermal ? 0.25 : 0.5),
          }),
          select("solver.linear.amg.coarsening", "AMG coarsening", [
            ["hmis", "HMIS"],
            ["pmis", "PMIS"],
            ["falgout", "Falgout"],
          ]),
          select("solver.linear.amg.smoother", "AMG smoother", [
            ["auto", "Auto"],
            ["l1_gs", "l1 Gauss-Seidel"],
            ["l1_jacobi", "l1 Jacobi"],
            ["chebyshev", "Chebyshev"],
          ]),
          spec("solver.linear.amg.rigid_body_modes", "Rigid body modes", { kind: "check" }),
        ]
      : []),
  ];
  return (
    <Section id="linear" title={SOLUTION_TEXTS.linear} settings={settings} advanced={advanced}>
      {method === "auto" ? (
        <p className="zorvi-caption text-fg-subtle">
          {run?.solver ? SOLUTION_TEXTS.lastRun(run) : SOLUTION_TEXTS.perRun}
        </p>
      ) : null}
      {reasons.length > 0 ? (
        <NoteBanner intent="warning">
          {SOLUTION_TEXTS.notWith(
            typeof build?.variant === "string" ? build.variant : "selected",
            reasons.join("; "),
          )}{" "}
          <Button size="xs" intent="ghost" onPress={() => open({ kind: "solvers" })}>
            {SOLUTION_TEXTS.solverBackends}
          </Button>
        </NoteBanner>
      ) : null}
      <FocusTarget settingKey="solver.backend">
        <Line label="Build">
          <Select
            aria-label="Build"
            size="sm"
            selectedKey={typeof backendId === "string" ? backendId : ""}
            onSelectionChange={(choice) => patch("solver.backend", choice === "" ? NOTHING : String(choice))}
          >
            {[
              <ListItem key="" id="" textValue={SOLUTION_TEXTS.best}>
                {SOLUTION_TEXTS.best}
              </ListItem>,
              ...builds.map((b) => (
                <ListItem key={b.id} id={b.id} textValue={buildLabel(b)}>
                  {buildLabel(b)}
                </ListItem>
              )),
            ]}
          </Select>
        </Line>
      </FocusTarget>
    </Section>
  );
}

function EigenSection() {
  const buckling = useSettings((s) => s.draft.analysis === "buckling");
  if (buckling)
    return (
      <Section
        id="eigen"
        title={SOLUTION_TEXTS.eigen}
        settings={[spec("solver.eigen.modes", "Modes"), spec("solver.eigen.tol", "Tolerance")]}
        advanced={[spec("solver.eigen.max_iter", "Iterations")]}
      >
        <p className="zorvi-caption text-fg-subtle">{SOLUTION_TEXTS.bucklingNote}</p>
      </Section>
    );
  return (
    <Section
      id="eigen"
      title={SOLUTION_TEXTS.eigen}
      settings={[
        spec("solver.eigen.modes", "Modes"),
        select("solver.eigen.method", "Method", [
          ["auto", "Auto"],
          ["lobpcg", "LOBPCG"],
          ["shift_invert", "Shift-invert"],
        ]),
        spec("solver.eigen.shift", "Shift", { unit: "(rad/s)²", placeholder: "automatic when free" }),
        spec("solver.eigen.tol", "Tolerance"),
      ]}
      advanced={[spec("solver.eigen.max_iter", "Iterations")]}
    />
  );
}

const FRAME_FIELDS: [string, string][] = [
  ["von_mises", "von Mises stress"],
  ["equivalent_plastic_strain", "plastic strain"],
  ["contact_pressure", "contact pressure"],
];

function Monitors() {
  const monitors = useSettings((s) => draftValue(s.draft, "solver.transient.monitors"));
  const patch = useSettings((s) => s.patch);
  const list = asList(monitors).filter(isRecord);
  const set = (next: Rec[]) => patch("solver.transient.monitors", next.length === 0 ? NOTHING : next);
  return (
    <FocusTarget settingKey="solver.transient.monitors">
      <Line label={SOLUTION_TEXTS.monitors}>
        <div className="flex flex-col gap-1">
          {list.map((m, i) => (
            <div key={i} className="flex items-center gap-1">
              <input
                aria-label={"Monitor " + (i + 1) + " name"}
                className="zorvi-field h-7 w-24 px-2 text-xs"
                defaultValue={String(m.name ?? "")}
                onBlur={(event) =>
                  set(list.map((x, k) => (k === i ? { ...x, name: event.target.value } : x)))
                }
              />
              {[0, 1, 2].map((axis) => (
                <input
                  key={axis}
                  aria-label={"Monitor " + (i + 1) + " " + "xyz"[axis] + " (mm)"}
                  className="zorvi-field h-7 w-14 px-1 text-xs tabular-nums"
                  defaultValue={placeholderNumber(Number(asList(m.point)[axis] ?? 0))}
                  onBlur={(event) => {
                    const v = typedNumber(event.target.value);
                    const point = [0, 1, 2].map((a) => Number(asList(m.point)[a] ?? 0));
                    point[axis] = v === NOTHING || !Number.isFinite(v) ? 0 : v;
                    set(list.map((x, k) => (k === i ? { ...x, point } : x)));
                  }}
                />
              ))}
              <IconButton
                icon={<X size={12} />}
                label={"Remove monitor " + (i + 1)}
                size="sq-xs"
                intent="ghost"
                onPress={() => set(list.filter((_, k) => k !== i))}
              />
            </div>
          ))}
          <Button
            size="xs"
            intent="outline"
            onPress={() =>
              set([...list, { name: SOLUTION_TEXTS.monitorName(list.length + 1), point: [0, 0, 0] }])
            }
          >
            <Plus size={12} aria-hidden /> {SOLUTION_TEXTS.addMonitor}
          </Button>
        </div>
      </Line>
    </FocusTarget>
  );
}

function OutputSection() {
  const analysis = useSettings((s) => s.draft.analysis);
  const nonlinear = useNonlinear();
  const increments = useSettings((s) => effectiveValue(s.root, s.draft, "solver.output.increments"));
  const fields = useSettings((s) =>
    JSON.stringify(effectiveValue(s.root, s.draft, "solver.output.fields") ?? ["von_mises"]),
  );
  const plastic = useSettings((s) => draftValue(s.draft, "solver.plasticity") === true);
  const contact = useSettings((s) => hasContact(s.draft));
  const patch = useSettings((s) => s.patch);
  const transient = analysis === "transient";
  const framesWritten =
    transient || (increments !== undefined && increments !== null && increments !== "none");
  const offered = FRAME_FIELDS.filter(
    ([id]) =>
      id === "von_mises" ||
      (id === "equivalent_plastic_strain" && plastic && !transient) ||
      (id === "contact_pressure" && contact),
  );
  const chosen: string[] = JSON.parse(fields);
  const mode = increments === "all" ? "all" : typeof increments === "number" ? "every" : "none";
  return (
    <Section
      id="output"
      title={SOLUTION_TEXTS.output}
      settings={transient ? [spec("solver.transient.frames", "Frames")] : []}
    >
      {transient ? <Monitors /> : null}
      {!transient ? (
        <FocusTarget settingKey="solver.output.increments">
          <Line label={SOLUTION_TEXTS.increments}>
            <div className="flex items-center gap-1">
              <Select
                aria-label={SOLUTION_TEXTS.increments}
                size="sm"
                selectedKey={mode}
                onSelectionChange={(choice) =>
                  patch(
                    "solver.output.increments",
                    choice === "none" ? NOTHING : choice === "all" ? "all" : 2,
                  )
                }
              >
                {[
                  ["none", "end state"],
                  ["all", "every increment"],
                  ["every", "every N-th"],
                ].map(([id, label]) => (
                  <ListItem key={id} id={id} textValue={label}>
                    {label}
                  </ListItem>
                ))}
              </Select>
              {mode === "every" ? (
                <input
                  aria-label="N"
                  className="zorvi-field h-7 w-16 px-2 text-xs tabular-nums"
                  defaultValue={String(increments)}
                  onBlur={(event) => {
                    const v = typedNumber(event.target.value);
                    const n =
                      v === NOTHING || !Number.isFinite(v) ? 2 : Math.min(10_000, Math.max(1, Math.round(v)));
                    patch("solver.output.increments", n);
                  }}
                />
              ) : null}
            </div>
          </Line>
        </FocusTarget>
      ) : null}
      {framesWritten && offered.length > 1 ? (
        <FocusTarget settingKey="solver.output.fields">
          <Line label={SOLUTION_TEXTS.frameFields}>
            <div className="flex flex-wrap gap-2">
              {offered.map(([id, label]) => (
                <Checkbox
                  key={id}
                  isSelected={chosen.includes(id)}
                  onChange={(on) => {
                    const next = FRAME_FIELDS.map(([f]) => f).filter((f) =>
                      f === id ? on : chosen.includes(f),
                    );
                    patch(
                      "solver.output.fields",
                      JSON.stringify(next) === JSON.stringify(["von_mises"]) ? NOTHING : next,
                    );
                  }}
                >
                  <span className="zorvi-caption">{label}</span>
                </Checkbox>
              ))}
            </div>
          </Line>
        </FocusTarget>
      ) : null}
      {nonlinear && !transient ? (
        <p className="zorvi-caption text-fg-subtle">{SOLUTION_TEXTS.partial}</p>
      ) : null}
    </Section>
  );
}

export function SolutionTab() {
  const analysis = useSettings((s) => s.draft.analysis);
  const nonlinear = useNonlinear();
  const separate = useSettings((s) => hasSeparateMeshes(s.draft));
  const transient = analysis === "transient";
  return (
    <div className="flex flex-col gap-3">
      {nonlinear || transient ? <ProfileSection /> : null}
      {nonlinear && !transient ? <StepsSection /> : null}
      {nonlinear ? <NonlinearSection /> : null}
      {separate ? <ContactSection /> : null}
      {analysis === "topology" ? <OptimisationSection /> : null}
      {transient ? <TimeSection /> : null}
      <LinearSection />
      {analysis === "modal" || analysis === "buckling" ? <EigenSection /> : null}
      {analysis === "static" || analysis === "thermal_stress" || transient ? <OutputSection /> : null}
    </div>
  );
}
