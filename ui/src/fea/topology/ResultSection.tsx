// The results panel's "Topology optimisation" section: what the run reached,
// its warnings, the design shown at a density threshold, the load cases, a
// body made of the design (or a smooth body converted from it), and the
// validation of the design against the optimisation's prediction.

import { useState, type ReactNode } from "react";
import { asList, asRecord, isRecord } from "../../base/json";
import { convertTopologyDesign } from "../../registry/smoothConversion";
import { useMainStore } from "../../store";
import { Button } from "../../ui/Button";
import { Checkbox, OptionChoice } from "../../ui/Choice";
import { cx } from "../../ui/cx";
import { NoteBanner } from "../../ui/Feedback";
import { feaState, useFeaStore, type JobRecord } from "../feaStore";
import type { ResultSectionProps } from "../results/resultSections";
import { storedStudy } from "../study";
import { objectiveLabel } from "./catalogue";
import { DEFAULT_THRESHOLD } from "./record";
import {
  bodyLine,
  caseComparison,
  caseLines,
  cavityText,
  notConvergedText,
  RESULT_TEXTS,
  resultFacts,
  topologySummary,
  validationLines,
} from "./resultText";
import { createTopologyBody, useTopologyStore, validateTopology } from "./topologyApi";

type Rec = Record<string, unknown>;

export const TOPOLOGY_SECTION_TEST_ID = "fea-topology-result";

/** The design's threshold range on the slider. */
export const DESIGN_RANGE = { min: 0.05, max: 0.95, step: 0.01 } as const;

function Block({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1" aria-label={title} role="group">
      <span className="zorvi-label text-fg">{title}</span>
      {children}
    </div>
  );
}

const messages = (list: unknown) =>
  asList(list)
    .filter(isRecord)
    .map((w) => String(w.message ?? w.code ?? ""))
    .filter((m) => m !== "");

/** Shows the design at the study's threshold: no deformation, no iso-surface. */
export function showDesign(on: boolean, threshold: number): void {
  feaState().set(on ? { design: threshold, deform: 0, iso: null } : { design: null });
}

function Validation({ job, validation }: { job: JobRecord; validation: Rec | null }) {
  const running = useTopologyStore((s) => s.validating[job.job_id] === true);
  const cases = validation ? asList(validation.cases).filter(isRecord) : [];
  return (
    <Block title={RESULT_TEXTS.validate}>
      <Button
        intent="outline"
        size="sm"
        className="self-start"
        isDisabled={running}
        onPress={() => void validateTopology(job)}
      >
        {RESULT_TEXTS.validate}
      </Button>
      {running ? <span className="zorvi-caption text-fg-muted">{RESULT_TEXTS.validating}</span> : null}
      {validation && !running ? (
        <div className="flex flex-col gap-1" data-testid="fea-topology-validation">
          {cases.map((c, i) => {
            const table = caseComparison(c, i);
            return (
              <div key={i} className="flex flex-col gap-0.5">
                <span className="zorvi-caption font-medium">{table.name}</span>
                <table className="zorvi-caption tabular-nums">
                  <tbody>
                    {table.rows.map((row) => (
                      <tr key={row.label}>
                        <th className="pr-2 text-left font-normal text-fg-subtle">{row.label}</th>
                        <td className="pr-2">{row.predicted}</td>
                        <td>{row.body}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
                {table.incomplete ? (
                  <span className="zorvi-caption text-warn">{RESULT_TEXTS.incomplete}</span>
                ) : null}
              </div>
            );
          })}
          {validationLines(validation).map((line, i) => (
            <span key={i} className="zorvi-caption">
              {line}
            </span>
          ))}
          {messages(validation.warnings).map((w, i) => (
            <span key={"w" + i} className="zorvi-caption text-warn">
              {w}
            </span>
          ))}
        </div>
      ) : null}
    </Block>
  );
}

export function TopologyResultSection({ job }: ResultSectionProps) {
  const studyId = typeof job.study_id === "string" ? job.study_id : "";
  const study = useMainStore((s) => storedStudy(s.document, studyId));
  const design = useFeaStore((s) => s.design);
  const [kind, setKind] = useState<"mesh" | "brep">("mesh");
  const body = useTopologyStore((s) => s.bodies[job.job_id]);
  const making = useTopologyStore((s) => s.making[job.job_id] === true);
  const answered = useTopologyStore((s) => s.validations[job.job_id]);
  if (job.analysis !== "topology") return null;
  const summary = topologySummary(job);
  const stored = asRecord(study?.topology).threshold;
  const studyThreshold = typeof stored === "number" ? stored : DEFAULT_THRESHOLD;
  const shown = typeof design === "number";
  const threshold = shown ? design : studyThreshold;
  const cavity = cavityText(summary.cavities);
  const unfinished = notConvergedText(summary);
  const cases = caseLines(summary);
  const summaryValidation = asRecord(job.summary).validation;
  const validation = answered ?? (isRecord(summaryValidation) ? summaryValidation : null);
  const name = typeof study?.name === "string" && study.name !== "" ? study.name : studyId;
  return (
    <section
      aria-label={RESULT_TEXTS.title}
      className="flex flex-col gap-2 border-b border-hairline pb-2"
      data-testid={TOPOLOGY_SECTION_TEST_ID}
    >
      <h4 className="zorvi-eyebrow">{RESULT_TEXTS.title}</h4>
      <dl className="zorvi-caption grid grid-cols-[auto_1fr] gap-x-2 gap-y-0.5">
        {resultFacts(summary, objectiveLabel).map((fact, i) => (
          <div key={i} className="contents">
            <dt className="text-fg-subtle">{fact.label}</dt>
            <dd className={cx(fact.warn && "font-medium text-danger")}>{fact.value}</dd>
          </div>
        ))}
      </dl>
      {cavity ? <NoteBanner intent="warning">{cavity}</NoteBanner> : null}
      {unfinished ? <NoteBanner intent="warning">{unfinished}</NoteBanner> : null}
      <Block title={RESULT_TEXTS.design}>
        <Checkbox isSelected={shown} onChange={(on) => showDesign(on, studyThreshold)}>
          {RESULT_TEXTS.showDesign}
        </Checkbox>
        {shown ? (
          <div className="flex items-center gap-2">
            <input
              type="range"
              aria-label="Design threshold"
              className="min-w-0 flex-1"
              min={DESIGN_RANGE.min}
              max={DESIGN_RANGE.max}
              step={DESIGN_RANGE.step}
              value={threshold}
              onChange={(e) => feaState().set({ design: Number(e.target.value) })}
            />
            <span className="zorvi-caption tabular-nums">{threshold.toFixed(2)}</span>
          </div>
        ) : null}
      </Block>
      {cases.length > 0 ? (
        <ul aria-label="Load cases" className="flex flex-col gap-0.5">
          {cases.map((c, i) => (
            <li key={i} className="zorvi-caption">
              <span className="text-fg-subtle">{c.name + ": "}</span>
              {c.text}
            </li>
          ))}
        </ul>
      ) : null}
      <Block title={RESULT_TEXTS.body}>
        <div className="flex flex-wrap items-center gap-2">
          <OptionChoice<"mesh" | "brep">
            label={RESULT_TEXTS.body}
            value={kind}
            options={[
              ["mesh", "Mesh"],
              ["brep", "B-rep"],
            ]}
            onChange={setKind}
          />
          <Button size="sm" isDisabled={making} onPress={() => void createTopologyBody(job, kind, threshold)}>
            {RESULT_TEXTS.createBody}
          </Button>
          <Button
            intent="outline"
            size="sm"
            onPress={() =>
              convertTopologyDesign({ kind: "topology", studyId, jobId: job.job_id, threshold, name })
            }
          >
            {RESULT_TEXTS.smooth}
          </Button>
        </div>
        {body ? (
          <>
            {messages(body.warnings).map((w, i) => (
              <span key={i} className="zorvi-caption text-warn">
                {w}
              </span>
            ))}
            <span className="zorvi-caption" data-testid="fea-topology-body">
              {bodyLine(body)}
            </span>
          </>
        ) : null}
      </Block>
      <Validation job={job} validation={validation} />
    </section>
  );
}
