// Inputs of every feature type, one closed record per type, tagged by "type".
// Types not listed here carry only their tag until their form is specified.

import { type Defs, type SchemaNode, variant } from "../build";
import { FEATURE_TYPES, inputsDefName } from "../catalogue";

type InputsSpec = { props: Record<string, SchemaNode>; required?: string[]; extra?: SchemaNode };

const INPUTS: Record<string, InputsSpec> = {};

export const featureDefs: Defs = Object.fromEntries(
  Object.keys(FEATURE_TYPES).map((type) => {
    const spec = INPUTS[type] ?? { props: {} };
    return [inputsDefName(type), variant("type", type, spec.props, { required: spec.required, extra: spec.extra })];
  }),
);
