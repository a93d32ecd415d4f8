// The pick targets that schema fields name, and the filter the viewport uses
// while an input is armed: which kinds it may pick, on which bodies, and which
// picks it accepts.

import {
  isConstruction,
  isModelBody,
  isSketchBody,
  type BodyInfo,
  type PickFacts,
  type PickKind,
  type PickRef,
} from "./types";

interface TargetRule {
  kinds: readonly PickKind[];
  bodies: (meta: BodyInfo) => boolean;
  accept?: (pick: PickRef, meta: BodyInfo, facts: PickFacts) => boolean;
}

const model = isModelBody;
const sketch = isSketchBody;
const nameHas = (part: string) => (pick: PickRef) => pick.name.includes(part);

export const PICK_TARGETS = {
  profile: { kinds: ["face"], bodies: sketch, accept: nameHas("/region:") },
  face: { kinds: ["face"], bodies: model },
  edge: { kinds: ["edge"], bodies: model },
  vertex: { kinds: ["vertex"], bodies: model },
  body: { kinds: ["body"], bodies: model },
  plane: {
    kinds: ["face"],
    bodies: (m) => model(m) || isConstruction(m, "plane"),
    accept: (_, m, facts) => isConstruction(m) || facts.planar === true,
  },
  axis: {
    kinds: ["edge"],
    bodies: (m) => model(m) || sketch(m) || isConstruction(m, "axis"),
    accept: (_, m, facts) => isConstruction(m) || facts.linear === true,
  },
  point: {
    kinds: ["vertex"],
    bodies: (m) => model(m) || sketch(m) || isConstruction(m, "point") || isConstruction(m, "csys"),
  },
  sketch_point: { kinds: ["vertex"], bodies: sketch },
  sketch: { kinds: ["face", "edge", "vertex"], bodies: sketch },
  cylinder: { kinds: ["face"], bodies: model, accept: (_, __, facts) => facts.cylindrical === true },
  feature: { kinds: ["face"], bodies: model },
  path: {
    kinds: ["edge"],
    bodies: (m) => model(m) || sketch(m),
    accept: (pick, m) => !sketch(m) || pick.name.includes("/entity:"),
  },
  sketch_curve: { kinds: ["edge"], bodies: sketch, accept: nameHas("/entity:") },
  surface: { kinds: ["body"], bodies: (m) => model(m) && m.body_kind === "surface" },
  cage: { kinds: ["vertex", "edge", "face"], bodies: (m) => m.kind === "form_cage" },
  cage_edge: { kinds: ["edge"], bodies: (m) => m.kind === "form_cage" },
  cpoint: { kinds: ["vertex", "edge"], bodies: (m) => isConstruction(m, "cpoint") },
  route_node: { kinds: ["vertex"], bodies: (m) => isConstruction(m, "route_path") },
  route_segment: { kinds: ["edge"], bodies: (m) => isConstruction(m, "route_path") },
} satisfies Record<string, TargetRule>;

export type PickTarget = keyof typeof PICK_TARGETS;

export function isPickTarget(name: string): name is PickTarget {
  return Object.hasOwn(PICK_TARGETS, name);
}

const KIND_ORDER: readonly PickKind[] = ["vertex", "edge", "face", "body"];

export interface PickFilter {
  kinds: PickKind[];
  bodies(meta: BodyInfo): boolean;
  accept(pick: PickRef, meta: BodyInfo, facts?: PickFacts): boolean;
}

export type BodyFilter = (meta: BodyInfo) => boolean;

/** What an input with these targets may pick; `extra` narrows the bodies further. */
export function pickFilter(targets: readonly string[], extra?: BodyFilter): PickFilter {
  const rules: TargetRule[] = targets.filter(isPickTarget).map((t) => PICK_TARGETS[t]);
  const kinds = KIND_ORDER.filter((kind) => rules.some((rule) => rule.kinds.includes(kind)));
  const passes = (meta: BodyInfo) => extra === undefined || extra(meta);
  return {
    kinds,
    bodies: (meta) => passes(meta) && rules.some((rule) => rule.bodies(meta)),
    accept: (pick, meta, facts = {}) =>
      passes(meta) &&
      rules.some(
        (rule) =>
          rule.kinds.includes(pick.kind) && rule.bodies(meta) && (rule.accept?.(pick, meta, facts) ?? true),
      ),
  };
}
