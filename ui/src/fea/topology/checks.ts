// What the study dialog checks of a topology setup before it saves, beyond
// the schema's bounds: constraints the objective needs, displacement limits
// with something to measure, load cases with loads that still exist, a design
// space left, and at most three symmetry planes.

import { asList, isRecord } from "../../base/json";
import { conditionKind } from "../catalogue";
import { constraintLabel } from "./catalogue";
import {
  bodyRole,
  constraintsOf,
  loadCasesOf,
  manufacturingOf,
  MAX_SYMMETRY_PLANES,
  objectiveOf,
} from "./record";

type Rec = Record<string, unknown>;

export const TOPOLOGY_CHECK_TEXTS = {
  betweenZeroAndOne: "between 0 and 1",
  moreThanZero: "more than 0",
  needsConstraint: (what: string) =>
    "minimising the " + what + " needs a stress, displacement, compliance or frequency constraint",
  displacementTarget: "a displacement constraint needs a point, faces or a remote force",
  goneRemoteForce: "a displacement constraint names a remote force the study no longer has",
  caseWithoutLoad: "every load case needs a load",
  goneLoad: "a load case names a load the study no longer has",
  goneCase: "a constraint names a load case that is gone",
  noDesign: "no body is left as design space",
  symmetry: "at most three symmetry planes",
} as const;

/** What the checks read besides the setup: the study's loads and supports, and its bodies once the status lists them. */
export interface TopologyFacts {
  loads: readonly Rec[];
  bodies: readonly string[];
}

const LIMITED = new Set(["stress", "displacement", "compliance", "frequency"]);

function constraintProblem(topology: Rec, loads: readonly Rec[]): string | null {
  const constraints = constraintsOf(topology);
  const bad = constraints.find(
    (c) =>
      !(typeof c.value === "number" && c.value > 0) ||
      (c.kind === "volume_fraction" && (c.value as number) >= 1),
  );
  if (bad)
    return (
      constraintLabel(bad.kind) +
      ": " +
      (bad.kind === "volume_fraction"
        ? TOPOLOGY_CHECK_TEXTS.betweenZeroAndOne
        : TOPOLOGY_CHECK_TEXTS.moreThanZero)
    );
  const { kind } = objectiveOf(topology);
  if ((kind === "mass" || kind === "volume") && !constraints.some((c) => LIMITED.has(String(c.kind))))
    return TOPOLOGY_CHECK_TEXTS.needsConstraint(kind);
  const displacements = constraints.filter((c) => c.kind === "displacement");
  const hasLoad = (c: Rec) => typeof c.load === "string" && c.load !== "";
  if (displacements.some((c) => asList(c.targets).length === 0 && !hasLoad(c)))
    return TOPOLOGY_CHECK_TEXTS.displacementTarget;
  const remoteForces = new Set(loads.filter((l) => l.kind === "remote_force").map((l) => String(l.id)));
  if (displacements.some((c) => hasLoad(c) && !remoteForces.has(c.load as string)))
    return TOPOLOGY_CHECK_TEXTS.goneRemoteForce;
  return null;
}

function caseProblem(topology: Rec, loads: readonly Rec[]): [string, string] | null {
  const cases = loadCasesOf(topology);
  if (cases.length === 0) return null;
  const byId = new Map(loads.map((l) => [String(l.id), l]));
  const members = (c: Rec) => asList(c.loads).map(String);
  const isLoad = (id: string) => {
    const load = byId.get(id);
    return load !== undefined && conditionKind(String(load.kind))?.group !== "support";
  };
  if (cases.some((c) => !members(c).some(isLoad)))
    return ["topology.load_cases", TOPOLOGY_CHECK_TEXTS.caseWithoutLoad];
  if (cases.some((c) => members(c).some((id) => !byId.has(id))))
    return ["topology.load_cases", TOPOLOGY_CHECK_TEXTS.goneLoad];
  const caseIds = new Set(cases.map((c) => c.id));
  if (
    constraintsOf(topology).some(
      (c) => typeof c.load_case === "string" && c.load_case !== "" && !caseIds.has(c.load_case),
    )
  )
    return ["topology.constraints", TOPOLOGY_CHECK_TEXTS.goneCase];
  return null;
}

/** The setup's problems by dialog key, in the order the dialog names them. */
export function topologyErrors(topology: Rec, facts: TopologyFacts): Map<string, string> {
  const errors = new Map<string, string>();
  const constraint = constraintProblem(topology, facts.loads);
  if (constraint) errors.set("topology.constraints", constraint);
  const cases = caseProblem(topology, facts.loads);
  if (cases && !errors.has(cases[0])) errors.set(cases[0], cases[1]);
  if (facts.bodies.length > 0 && !facts.bodies.some((id) => bodyRole(topology, id) === "design"))
    errors.set("topology.design_bodies", TOPOLOGY_CHECK_TEXTS.noDesign);
  if (asList(manufacturingOf(topology).symmetry).length > MAX_SYMMETRY_PLANES)
    errors.set("topology.manufacturing", TOPOLOGY_CHECK_TEXTS.symmetry);
  return errors;
}

/** The facts of a stored study and its status: its loads, and the bodies the status lists. */
export function topologyFacts(study: Rec | undefined, status: Rec | undefined): TopologyFacts {
  return {
    loads: asList(study?.loads).filter(isRecord),
    bodies: asList(status?.bodies)
      .filter(isRecord)
      .map((b) => String(b.id)),
  };
}
