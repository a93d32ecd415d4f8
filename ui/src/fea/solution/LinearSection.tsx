// The Solution tab's linear solver and build: the solver the run uses (decided per run or
// chosen), its ordering and threads, and the solver build it runs on.

import { asRecord } from "../../base/json";
import { Button } from "../../ui/Button";
import { ListItem, Select } from "../../ui/Choice";
import { NoteBanner } from "../../ui/Feedback";
import { FocusTarget, Line, Section, useSettings, type SettingSpec } from "../settingFields";
import { linearRun } from "../solutionSummary";
import {
  buildLabel,
  chosenBuild,
  hasOpenMp,
  orderingsOf,
  threadsReason,
  unavailable,
  usableFeaBuilds,
} from "../solvers";
import { hasSeparateMeshes } from "../studyChecks";
import { draftValue, effectiveValue, NOTHING } from "../studyDraft";
import { useStudyInfo } from "../studyInfo";
import { SOLUTION_TEXTS, spec, select, useNonlinear } from "./solutionFields";

export function LinearSection() {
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
