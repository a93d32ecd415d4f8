// A new form's start shape from the schema's defaults.
import { defaultValue } from "../forms/defaults";
import { opsSchema } from "../schema/opsSchema";

/** The defaults of a schema definition, or nothing when the schema has none by that name. */
function definitionDefaults(name: string): Record<string, unknown> {
  const defs = opsSchema.$defs;
  const node = Object.hasOwn(defs, name) ? defs[name] : undefined;
  const value = node ? defaultValue(node, defs, name) : undefined;
  return value !== null && typeof value === "object" && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : {};
}

export type PrimitiveKind = "box" | "cylinder" | "sphere" | "plane" | "loft";

/** A new form's start shape: the defaults of "Form" + the kind in capitals, and the kind; a loft has two sections. */
export function primitiveOf(kind: PrimitiveKind): Record<string, unknown> {
  const title = kind.charAt(0).toUpperCase() + kind.slice(1);
  const primitive: Record<string, unknown> = { ...definitionDefaults("Form" + title), kind };
  if (kind === "loft")
    primitive.sections = [definitionDefaults("FormLoftSection"), definitionDefaults("FormLoftSection")];
  return primitive;
}
