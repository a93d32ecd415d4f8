// The backend calls that turn a result into geometry: level-set regions on
// picked faces, and an iso-surface or level-volume body.

import { rpc } from "../../backend";
import { asList, isRecord } from "../../base/json";
import { errorText } from "../../base/errors";
import { call, feaHost } from "../feaHost";

type Rec = Record<string, unknown>;

export const DERIVED_TIMEOUT_MS = 600_000;

export const DERIVED_TEXTS = {
  regionsMade: (feature: string) => "Field regions made (" + feature + ")",
  regionsBaked: (feature: string) => "Field regions baked again (" + feature + ")",
  regionsError: (message: string) => "Level set regions: " + message,
  bodyName: (kind: "surface" | "volume") => (kind === "surface" ? "Iso-surface body" : "Level volume body"),
} as const;

export interface Warning {
  code: string;
  message: string;
}

const warningsOf = (answer: Rec): Warning[] =>
  asList(answer.warnings)
    .filter(isRecord)
    .map((w) => ({ code: String(w.code ?? ""), message: String(w.message ?? "") }));

export interface ContourRequest {
  studyId: string;
  jobId: string;
  field: string;
  component: string;
  level: number;
  faces: readonly unknown[];
  smoothing: number;
}

export interface ContourAnswer {
  featureId: string;
  created: boolean;
  above: unknown[];
  below: unknown[];
  warnings: Warning[];
}

/** Splits the picked faces where the field crosses the level; null after an error toast. */
export async function fieldContour(request: ContourRequest): Promise<ContourAnswer | null> {
  const host = feaHost();
  try {
    const a = await call(
      rpc.fea.field_contour,
      {
        doc_id: host.docId(),
        study_id: request.studyId,
        job_id: request.jobId,
        field: request.field,
        component: request.component,
        level: request.level,
        faces: request.faces,
        smoothing: request.smoothing,
      },
      DERIVED_TIMEOUT_MS,
    );
    if (typeof a.error === "string" && a.error !== "") throw new Error(a.error);
    const featureId = String(a.feature_id ?? "");
    const regions: Rec = isRecord(a.regions) ? a.regions : {};
    host.toast(
      "info",
      a.created === true ? DERIVED_TEXTS.regionsMade(featureId) : DERIVED_TEXTS.regionsBaked(featureId),
    );
    return {
      featureId,
      created: a.created === true,
      above: asList(regions.above),
      below: asList(regions.below),
      warnings: warningsOf(a),
    };
  } catch (error) {
    host.toast("error", DERIVED_TEXTS.regionsError(errorText(error)));
    return null;
  }
}

export interface IsoBodyRequest {
  studyId: string;
  jobId: string;
  field: string;
  component: string;
  level: number;
  kind: "surface" | "volume";
  output?: "smooth" | "faceted";
  level2?: number | null;
}

/** Makes the body of an iso-surface or a level volume; null after an error toast. */
export async function createIsoBody(
  request: IsoBodyRequest,
): Promise<{ featureId: string; warnings: Warning[] } | null> {
  const host = feaHost();
  const name = DERIVED_TEXTS.bodyName(request.kind);
  try {
    const volume =
      request.kind === "volume"
        ? {
            output: request.output ?? "smooth",
            ...(typeof request.level2 === "number" ? { level2: request.level2 } : {}),
          }
        : {};
    const a = await call(
      rpc.fea.iso_body,
      {
        doc_id: host.docId(),
        study_id: request.studyId,
        job_id: request.jobId,
        field: request.field,
        component: request.component,
        level: request.level,
        kind: request.kind,
        ...volume,
      },
      DERIVED_TIMEOUT_MS,
    );
    if (typeof a.error === "string" && a.error !== "") throw new Error(a.error);
    const featureId = String(a.feature_id ?? "");
    host.toast("info", name + " made (" + featureId + ")");
    return { featureId, warnings: warningsOf(a) };
  } catch (error) {
    host.toast("error", name + ": " + errorText(error));
    return null;
  }
}
