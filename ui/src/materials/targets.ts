/** What an assignment goes to, its label, and the document operations that carry it out. */

export interface TargetBody {
  id: string;
  /** The creating feature: body materials are kept on it. */
  featureId: string | null;
  name: string;
  /** The body as its feature knows it (the id before any "@"). */
  sourceId?: string;
}

export interface StudyBody {
  id: string;
  name: string;
}

/** The orientation fields of a study body: `orientation`, `csys` or `cylinder`, as the study holds them. */
export type OrientationFields = Record<string, unknown>;

export type MaterialTarget =
  | { kind: "bodies"; bodies: TargetBody[] }
  | { kind: "feature"; featureId: string; name: string }
  | { kind: "configuration"; configurationId: string; featureId: string; label: string }
  | { kind: "fea"; studyId: string; bodies: StudyBody[]; orientation: (bodyId: string) => OrientationFields };

export const TARGET_TEXTS = {
  nothing: "Nothing to assign to: no bodies",
  studyReset: "Use the bodies' own material",
  configurationReset: "Use the feature's own",
  reset: "Reset to default",
} as const;

export function targetLabel(target: MaterialTarget): string {
  switch (target.kind) {
    case "bodies":
      return target.bodies.length === 1 ? "body " + target.bodies[0].name : target.bodies.length + " bodies";
    case "feature":
      return "feature " + target.name;
    case "configuration":
      return target.label;
    case "fea":
      return target.bodies.length === 1
        ? target.bodies[0].name + " in the study"
        : target.bodies.length + " bodies in the study";
  }
}

export function resetLabel(target: MaterialTarget): string {
  if (target.kind === "fea") return TARGET_TEXTS.studyReset;
  if (target.kind === "configuration") return TARGET_TEXTS.configurationReset;
  return TARGET_TEXTS.reset;
}

export function hasBodies(target: MaterialTarget): boolean {
  return (target.kind !== "bodies" && target.kind !== "fea") || target.bodies.length > 0;
}

export type Op = { op: string; [key: string]: unknown };

/** Keys in a stable order, so two equal orientations group together whatever order they were built in. */
function stableKey(value: unknown): string {
  if (Array.isArray(value)) return "[" + value.map(stableKey).join(",") + "]";
  if (typeof value === "object" && value !== null) {
    const entries = Object.entries(value).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    return "{" + entries.map(([k, v]) => JSON.stringify(k) + ":" + stableKey(v)).join(",") + "}";
  }
  return JSON.stringify(value ?? null);
}

/** The operations in the order they run; a study gets one per group of bodies with the same orientation. */
export function assignmentOps(target: MaterialTarget, material: string | null): Op[] {
  switch (target.kind) {
    case "bodies":
      return target.bodies
        .filter((body) => body.featureId !== null)
        .map((body) => ({
          op: "feature.set_material",
          feature_id: body.featureId,
          body: body.sourceId ?? body.id,
          material,
        }));
    case "feature":
      return [{ op: "feature.set_material", feature_id: target.featureId, material }];
    case "configuration":
      return [
        {
          op: "configuration.edit",
          configuration_id: target.configurationId,
          materials: { [target.featureId]: material },
        },
      ];
    case "fea": {
      const groups = new Map<string, { fields: OrientationFields; bodies: string[] }>();
      for (const body of target.bodies) {
        const fields = target.orientation(body.id);
        const key = stableKey(fields);
        const group = groups.get(key);
        if (group) group.bodies.push(body.id);
        else groups.set(key, { fields, bodies: [body.id] });
      }
      return [...groups.values()].map((group) => ({
        op: "fea.material_assign",
        study_id: target.studyId,
        bodies: group.bodies,
        material,
        ...group.fields,
      }));
    }
  }
}
