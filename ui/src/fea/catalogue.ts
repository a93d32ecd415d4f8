// The simulation workspace's vocabulary: analyses, condition kinds, contact
// behaviours, connector, weld and bolt kinds, with their labels and hints as the
// page shows them; which conditions a study offers and what a new one starts as.

export type Analysis =
  "static" | "modal" | "buckling" | "thermal" | "thermal_stress" | "transient" | "topology" | "cfd";

export interface AnalysisEntry {
  id: Analysis;
  label: string;
  hint: string;
}

export const ANALYSES: readonly AnalysisEntry[] = [
  {
    id: "static",
    label: "Static stress",
    hint: "Linear static analysis: displacement, stresses, safety factor, reactions",
  },
  {
    id: "modal",
    label: "Modal frequencies",
    hint: "Natural frequencies and mode shapes (supports only; prestressed: about the static state of loads, bolt preloads and contact)",
  },
  {
    id: "buckling",
    label: "Linear buckling",
    hint: "The load factors at which the loads buckle the model, with its buckling modes (eigenvalues of the stiffness and the geometric stiffness of the loads' static state; negative: the reversed loads)",
  },
  { id: "thermal", label: "Thermal", hint: "Steady-state temperatures and heat flux" },
  {
    id: "thermal_stress",
    label: "Thermal stress",
    hint: "Temperatures, then the stresses of the thermal expansion (plus mechanical loads)",
  },
  {
    id: "transient",
    label: "Transient",
    hint: "Loads over time with inertia (implicit dynamics): impact, vibration, a quasi-static process regularised by its mass; results over time",
  },
  {
    id: "topology",
    label: "Topology optimisation",
    hint: "Where material is needed: the stiffest (or lightest) design within the design space for the loads and supports, under volume, mass, stress, displacement or frequency constraints and manufacturing rules; the design as a body",
  },
  {
    id: "cfd",
    label: "CFD: external flow",
    hint: "Air or water flowing around the bodies (SU2, incompressible RANS): pressure and wall shear on the bodies, drag / lift / side forces and their coefficients, the flow field as slices and streamlines; an aerodynamic load of a stress study",
  },
];

const ANALYSIS_BY_ID = new Map(ANALYSES.map((a) => [a.id, a]));

export function isAnalysis(value: unknown): value is Analysis {
  return typeof value === "string" && ANALYSIS_BY_ID.has(value as Analysis);
}

/** The analysis of a stored study: `static` when it names none (the record's default). */
export function analysisOf(value: unknown): Analysis {
  return isAnalysis(value) ? value : "static";
}

export function analysisLabel(id: string): string {
  return ANALYSIS_BY_ID.get(id as Analysis)?.label ?? id;
}

export function analysisHint(id: string): string {
  return ANALYSIS_BY_ID.get(id as Analysis)?.hint ?? "";
}

export type ConditionGroup = "support" | "load" | "thermal";
/** What a condition is placed on: faces only, faces, edges or points, or whole bodies. */
export type ConditionOn = "faces" | "geometry" | "bodies";

export interface ConditionKind {
  kind: string;
  label: string;
  group: ConditionGroup;
  on: ConditionOn;
  hint: string;
}

const condition = (kind: string, label: string, group: ConditionGroup, on: ConditionOn, hint: string) => ({
  kind,
  label,
  group,
  on,
  hint,
});

export const CONDITION_KINDS: readonly ConditionKind[] = [
  condition(
    "fixed",
    "Fixed",
    "support",
    "geometry",
    "No displacement at all on the faces / edges / vertices",
  ),
  condition(
    "displacement",
    "Displacement",
    "support",
    "geometry",
    "Prescribed displacement components (empty = free): pinned, roller",
  ),
  condition(
    "frictionless",
    "Frictionless",
    "support",
    "faces",
    "No motion along the face normal: symmetry planes, sliding supports",
  ),
  condition(
    "force",
    "Force",
    "load",
    "geometry",
    "A total force (N) over the targets, a traction (MPa) or a force along the face normal",
  ),
  condition(
    "pressure",
    "Pressure",
    "load",
    "faces",
    "Pressure on faces (MPa), positive pushes into the face",
  ),
  condition("moment", "Moment", "load", "faces", "A moment (N mm) about the faces' centroid"),
  condition(
    "remote_force",
    "Remote force",
    "load",
    "faces",
    "A force (and moment) acting at a point away from the faces that carry it: spread as a traction, or through a rigid / distributing coupling",
  ),
  condition(
    "bearing_load",
    "Bearing load",
    "load",
    "faces",
    "A radial force (N) on a bore or shaft as a cosine pressure over the half it pushes into (a pin, a bearing)",
  ),
  condition(
    "remote_displacement",
    "Remote displacement",
    "support",
    "geometry",
    "A reference point tied to the targets (rigid or distributing coupling) with its translations (mm) and rotations (°) prescribed",
  ),
  condition("gravity", "Gravity", "load", "bodies", "Own weight: density x g (mm/s²) on the bodies"),
  condition("acceleration", "Acceleration", "load", "bodies", "Inertial load of an acceleration (mm/s²)"),
  condition("temperature", "Temperature", "thermal", "geometry", "Prescribed temperature (°C)"),
  condition("heat_flux", "Heat flux", "thermal", "faces", "Heat flowing into the faces (W/m²)"),
  condition(
    "convection",
    "Convection",
    "thermal",
    "faces",
    "Heat transfer to the ambient: h (W/(m² K)) and the ambient temperature",
  ),
  condition("heat_source", "Heat source", "thermal", "bodies", "Heat generated in the bodies (W, or W/m³)"),
  condition(
    "bolt_preload",
    "Bolt preload",
    "load",
    "faces",
    "Axial preload (N) of the bolt whose shank face you pick, solved first and then locked; empty: the screw's nominal preload",
  ),
  condition(
    "body_temperature",
    "Body temperature",
    "load",
    "bodies",
    "A uniform temperature (°C) of the bodies without a thermal solve: their thermal expansion and their material's properties at it",
  ),
  condition(
    "initial_velocity",
    "Initial velocity",
    "load",
    "bodies",
    "The velocity (mm/s) of the bodies at t = 0 (transient studies): an impact, a body thrown",
  ),
  condition(
    "aerodynamic",
    "Aerodynamic",
    "load",
    "bodies",
    "The wall pressure and shear of a CFD study's result on the faces of the bodies the flow wets (times a factor): its newest successful run, mapped onto the mesh",
  ),
];

const CONDITION_BY_KIND = new Map(CONDITION_KINDS.map((c) => [c.kind, c]));

export function conditionKind(kind: string): ConditionKind | undefined {
  return CONDITION_BY_KIND.get(kind);
}

const TOPOLOGY_KINDS: ReadonlySet<string> = new Set([
  "fixed",
  "displacement",
  "frictionless",
  "force",
  "pressure",
  "moment",
  "remote_force",
  "bearing_load",
  "aerodynamic",
]);

/** The condition kinds a study offers (ribbon tools, the load dialog's types), in catalogue order. */
export function offeredKinds(analysis: Analysis, prestressed: boolean): ConditionKind[] {
  if (analysis === "cfd") return [];
  if (analysis === "topology") return CONDITION_KINDS.filter((c) => TOPOLOGY_KINDS.has(c.kind));
  const kinds = CONDITION_KINDS.filter(
    (c) =>
      (c.kind !== "initial_velocity" || analysis === "transient") &&
      (c.kind !== "aerodynamic" || analysis === "static" || analysis === "transient"),
  );
  switch (analysis) {
    case "thermal":
      return kinds.filter((c) => c.group === "thermal");
    case "modal":
      return prestressed
        ? kinds.filter((c) => c.group !== "thermal")
        : kinds.filter((c) => c.group === "support" || c.kind === "body_temperature");
    case "buckling":
    case "static":
    case "transient":
      return kinds.filter((c) => c.group !== "thermal");
    default:
      return kinds.filter((c) => c.kind !== "body_temperature");
  }
}

/** A new condition's record: the kind's own starting values. */
export function newCondition(kind: string): Record<string, unknown> {
  const targets = { targets: [] };
  switch (kind) {
    case "displacement":
      return { kind, ...targets, z: 0 };
    case "force":
      return { kind, ...targets, vector: [0, 0, -100] };
    case "pressure":
      return { kind, ...targets, magnitude: 1 };
    case "moment":
      return { kind, ...targets, vector: [0, 0, 10000] };
    case "remote_force":
      return { kind, ...targets, vector: [0, 0, -100], point: [0, 0, 0] };
    case "remote_displacement":
      return { kind, ...targets, z: 0, coupling: "rigid" };
    case "bearing_load":
      return { kind, ...targets, vector: [1000, 0, 0] };
    case "gravity":
      return { kind, vector: [0, 0, -9810] };
    case "acceleration":
      return { kind, vector: [9810, 0, 0] };
    case "temperature":
      return { kind, ...targets, magnitude: 100 };
    case "heat_flux":
      return { kind, ...targets, magnitude: 1000 };
    case "convection":
      return { kind, ...targets, magnitude: 10, ambient: 20 };
    case "heat_source":
      return { kind, magnitude: 10 };
    case "body_temperature":
      return { kind, magnitude: 100 };
    case "initial_velocity":
      return { kind, vector: [0, 0, -1000] };
    case "aerodynamic":
      return { kind, source_study: null, magnitude: 1 };
    default:
      return { kind, ...targets };
  }
}

/** Another type for a condition being edited: the new kind's record, keeping the name and, unless it works on bodies, the targets. */
export function withConditionKind(old: Record<string, unknown>, kind: string): Record<string, unknown> {
  const next = newCondition(kind);
  if (conditionKind(kind)?.on !== "bodies" && Array.isArray(old.targets)) next.targets = old.targets;
  if (typeof old.id === "string") next.id = old.id;
  if (typeof old.name === "string") next.name = old.name;
  return next;
}

interface Labelled {
  id: string;
  label: string;
  hint?: string;
}

export const CONTACT_KINDS: readonly Labelled[] = [
  { id: "bonded", label: "Bonded", hint: "Glued: no relative motion at all" },
  { id: "frictionless", label: "Frictionless", hint: "No penetration; free to slide and to lift off" },
  {
    id: "frictional",
    label: "Frictional",
    hint: "No penetration; sticks until the friction limit, then slides; may lift off",
  },
  { id: "no_separation", label: "No separation", hint: "Touching faces slide freely but never lift off" },
  { id: "rough", label: "Rough", hint: "No sliding at all (infinite friction); may lift off" },
];

export const CONNECTOR_KINDS: readonly Labelled[] = [
  {
    id: "spring",
    label: "Spring",
    hint: "Axial / shear stiffness (N/mm) and torsion / bending (N mm/rad) between two ends, or one end and the ground",
  },
  {
    id: "coupling",
    label: "Coupling",
    hint: "A reference point tying faces (of several bodies) together: rigid, or distributing",
  },
  {
    id: "mass",
    label: "Point mass",
    hint: "A mass (kg) and its moments of inertia at a point, carried by the faces: gravity, acceleration, modal",
  },
];

export interface WeldKind extends Labelled {
  seam: boolean;
}

export const WELD_KINDS: readonly WeldKind[] = [
  {
    id: "fillet",
    label: "Fillet weld",
    seam: true,
    hint: "A fillet weld along edges where two bodies meet: the joined faces tied one leg z (a √2) wide along the line",
  },
  {
    id: "butt",
    label: "Butt weld",
    seam: true,
    hint: "A butt weld: the joined faces tied over the throat a from the weld line (none: through the whole face)",
  },
  {
    id: "partial_penetration",
    label: "Partial penetration",
    seam: true,
    hint: "A partial penetration butt weld: the joined faces tied over the throat a from the weld line",
  },
  {
    id: "spot",
    label: "Spot weld",
    seam: false,
    hint: "A spot weld of diameter d at a point on the touching faces: a short beam between two discs",
  },
  {
    id: "rivet",
    label: "Rivet",
    seam: false,
    hint: "A rivet of diameter d through a hole pair (or at a point): a short beam between the bearing annuli",
  },
];

/** A weld's kind entry; a weld that names none is a fillet weld. */
export function weldKind(kind: unknown): WeldKind {
  return WELD_KINDS.find((w) => w.id === kind) ?? WELD_KINDS[0];
}

export const BOLT_LEVELS: readonly Labelled[] = [
  { id: "connector", label: "Connector (VDI 2230)" },
  { id: "beam", label: "Beam" },
  { id: "virtual", label: "Virtual" },
];

export const labelOf = (list: readonly Labelled[], id: unknown): string =>
  list.find((entry) => entry.id === id)?.label ?? String(id);
