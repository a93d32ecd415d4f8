// Recommended wear coefficients: asked of the backend once per page life (a
// failure lets the next use ask again) and shown as the wear fields' tooltips.

import { rpc } from "../backend";
import { asList, asRecord, isRecord } from "../base/json";
import { call } from "./feaApi";

type Rec = Record<string, unknown>;

export interface WearCoefficient {
  key: string;
  label: string;
  default: number | null;
  unit: string;
  range?: [number, number];
  source: string;
  material?: string;
  uncertain?: boolean;
  note: string;
}

export interface WearCoefficients {
  coefficients: WearCoefficient[];
  sources: Record<string, { short?: string }>;
}

let asked: Promise<WearCoefficients> | null = null;

export function wearCoefficients(): Promise<WearCoefficients> {
  asked ??= call(rpc.fea.wear_coefficients, {}).then(
    (a) => ({
      coefficients: asList(a.coefficients).filter(isRecord) as unknown as WearCoefficient[],
      sources: asRecord(a.sources) as WearCoefficients["sources"],
    }),
    (error: unknown) => {
      asked = null;
      throw error;
    },
  );
  return asked;
}

/** Forgets the answer (a new page life, or a test). */
export function forgetWearCoefficients(): void {
  asked = null;
}

/** "recommended 0.001 mm³/(N m) (1e-4 … 1e-2; Archard) for steel, uncertain: note". */
export function wearTooltip(c: WearCoefficient, sources: Record<string, { short?: string } | Rec>): string {
  const source = String(asRecord(sources[c.source]).short ?? c.source);
  let text =
    c.default !== null && c.default !== undefined ? "recommended " + c.default + " " + c.unit + " " : "";
  text += "(" + (c.range ? c.range[0] + " … " + c.range[1] + "; " : "") + source + ")";
  if (c.material) text += " for " + c.material;
  if (c.uncertain) text += ", uncertain";
  return text + ": " + c.note;
}
