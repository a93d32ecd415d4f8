// Payload of every op, one closed record per op, tagged by "op".

import { type Defs, type SchemaNode, variant } from "../build";
import { OP_NAMES, payloadDefName } from "../catalogue";

type PayloadSpec = { props: Record<string, SchemaNode>; required?: string[]; extra?: SchemaNode };

const PAYLOADS: Record<string, PayloadSpec> = {};

export const opDefs: Defs = Object.fromEntries(
  OP_NAMES.map((op) => {
    const spec = PAYLOADS[op] ?? { props: {} };
    return [payloadDefName(op), variant("op", op, spec.props, { required: spec.required, extra: spec.extra })];
  }),
);
