// The interference check's answer as a person reads it: the summary line and
// one row per pair of overlapping bodies, named by their occurrences' paths.
import { pathLabels } from "../store";

type TreeDoc = Parameters<typeof pathLabels>[0];

export interface InterferencePair {
  a: string;
  b: string;
  name_a?: string;
  name_b?: string;
  occurrence_a?: string | null;
  occurrence_b?: string | null;
  volume: number;
}

export interface InterferenceAnswer {
  pairs: InterferencePair[];
  instances: number;
  total_volume: number;
  bodies: number;
  touching?: unknown[];
}

export const PATH_JOIN = " ▸ ";

/** An occurrence path's names without the root, as the panels show them. */
export function pathLabel(doc: TreeDoc, path: string): string {
  return pathLabels(doc, path).slice(1).join(PATH_JOIN);
}

export function interferenceSummary(answer: InterferenceAnswer): string {
  const head =
    answer.instances > 0
      ? answer.instances + " interfering component pair(s), " + answer.total_volume.toFixed(2) + " mm³"
      : "No interference (" + answer.bodies + " bodies)";
  return answer.touching ? head + ", " + answer.touching.length + " touching" : head;
}

export function pairText(doc: TreeDoc | null, pair: InterferencePair): { names: string; volume: string } {
  const name = (occurrence: string | null | undefined, fallback: string | undefined, body: string) =>
    occurrence && doc ? pathLabel(doc, occurrence) : (fallback ?? body);
  return {
    names:
      name(pair.occurrence_a, pair.name_a, pair.a) + " ↔ " + name(pair.occurrence_b, pair.name_b, pair.b),
    volume: pair.volume.toFixed(2) + " mm³",
  };
}
