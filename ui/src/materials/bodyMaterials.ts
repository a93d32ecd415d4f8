/** What bodies are made of, from the answer of `materials.bodies`. */
import { COLOUR_RULE } from "./format";
import type { BodyMaterials } from "./materialStore";

export const DEFAULT_DESIGNATION = "Steel S235JR";

export type Shown = { name?: string; full_designation?: string; color?: string };

function defaultOf(answer: BodyMaterials | null): Shown {
  const found = answer?.default;
  if (typeof found === "object" && found !== null) return found;
  if (typeof found === "string" && answer && Object.hasOwn(answer.materials ?? {}, found))
    return answer.materials[found];
  return { full_designation: DEFAULT_DESIGNATION };
}

export interface BodiesMaterial {
  kind: "none" | "default" | "material" | "mixed";
  id: string | null;
  shown: Shown;
}

/** What the given bodies are made of: one material, the default, or a mix. */
export function materialOfBodies(answer: BodyMaterials | null, bodies: readonly string[]): BodiesMaterial {
  // Without an answer (a backend without material libraries) nothing is claimed.
  if (bodies.length === 0 || answer === null) return { kind: "none", id: null, shown: {} };
  const ids = new Set(
    bodies.map((b) => (answer && Object.hasOwn(answer.bodies ?? {}, b) ? answer.bodies[b] : null)),
  );
  if (ids.size > 1) return { kind: "mixed", id: null, shown: {} };
  const id = [...ids][0];
  if (id === null || !answer || !Object.hasOwn(answer.materials ?? {}, id)) {
    return { kind: "default", id: null, shown: defaultOf(answer) };
  }
  return { kind: "material", id, shown: answer.materials[id] };
}

/** The "#rrggbb" colour of each body's material; a body whose material has none keeps its own. */
export function bodyColours(answer: BodyMaterials | null): Map<string, string> {
  const colours = new Map<string, string>();
  if (!answer) return colours;
  for (const [body, material] of Object.entries(answer.bodies ?? {})) {
    const colour = Object.hasOwn(answer.materials ?? {}, material)
      ? answer.materials[material]?.color
      : undefined;
    if (typeof colour === "string" && COLOUR_RULE.test(colour)) colours.set(body, colour);
  }
  return colours;
}
