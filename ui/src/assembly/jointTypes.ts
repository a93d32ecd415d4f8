// The joint types: their titles and degrees of freedom, each degree with its
// label, the kind of value it holds and the motion fields of its value,
// limits and rest.

export type JointType = "rigid" | "revolute" | "slider" | "cylindrical" | "pin_slot" | "planar" | "ball";
export type JointAxis = "Z" | "X" | "Y";

export interface DegreeFields {
  value: string;
  min: string;
  max: string;
  /** Planar degrees have no rest. */
  rest?: string;
}

export interface Degree {
  name: string;
  label: string;
  kind: "angle" | "length";
  fields: DegreeFields;
}

const ANGLE: Degree = {
  name: "angle",
  label: "Angle",
  kind: "angle",
  fields: { value: "angle", min: "min", max: "max", rest: "rest" },
};
const SLIDE_FIELDS: DegreeFields = {
  value: "distance",
  min: "distance_min",
  max: "distance_max",
  rest: "distance_rest",
};

export const JOINT_TYPES: readonly { type: JointType; title: string; degrees: readonly Degree[] }[] = [
  { type: "rigid", title: "Rigid", degrees: [] },
  { type: "revolute", title: "Revolute", degrees: [ANGLE] },
  {
    type: "slider",
    title: "Slider",
    degrees: [
      {
        name: "distance",
        label: "Distance",
        kind: "length",
        fields: { value: "distance", min: "min", max: "max", rest: "rest" },
      },
    ],
  },
  {
    type: "cylindrical",
    title: "Cylindrical",
    degrees: [ANGLE, { name: "distance", label: "Distance", kind: "length", fields: SLIDE_FIELDS }],
  },
  {
    type: "pin_slot",
    title: "Pin-slot",
    degrees: [ANGLE, { name: "distance", label: "Slot distance", kind: "length", fields: SLIDE_FIELDS }],
  },
  {
    type: "planar",
    title: "Planar",
    degrees: [
      { name: "x", label: "X", kind: "length", fields: { value: "x", min: "x_min", max: "x_max" } },
      { name: "y", label: "Y", kind: "length", fields: { value: "y", min: "y_min", max: "y_max" } },
      { name: "angle", label: "Angle", kind: "angle", fields: { value: "angle", min: "min", max: "max" } },
    ],
  },
  { type: "ball", title: "Ball", degrees: [] },
];

const BY_TYPE = new Map(JOINT_TYPES.map((t) => [t.type, t]));

export function degreesOf(type: string): readonly Degree[] {
  return BY_TYPE.get(type as JointType)?.degrees ?? [];
}

export const jointTitle = (type: string) => BY_TYPE.get(type as JointType)?.title ?? type;

/** Rigid and ball joints have no motion of their own. */
export const isFixedType = (type: string) => degreesOf(type).length === 0;
