// The "Studies" browser of the FEA workspace: the document's studies grouped by
// component with their state, and the active study's contents (bodies, model
// preparation, conditions, contacts, bolts, connectors, welds, solution, mesh)
// with their badges, summaries and the buttons that edit them.

import type { ReactNode } from "react";
import { AlertTriangle, Trash2 } from "lucide-react";
import { asList, asRecord, isRecord } from "../base/json";
import { mainState, useMainStore } from "../store";
import { Button, IconButton } from "../ui/Button";
import { ListItem, Select } from "../ui/Choice";
import { Disclosure } from "../ui/Display";
import { Badge } from "../ui/Feedback";
import { Tip } from "../ui/Tooltip";
import { cx } from "../ui/cx";
import { openMaterialBrowser } from "../materials/install";
import { analysisLabel, CONNECTOR_KINDS, labelOf } from "./catalogue";
import {
  deleteBolt,
  deleteConnector,
  deleteLoad,
  deletePair,
  deleteStudy,
  deleteWeld,
  meshStudy,
  refreshJob,
  refreshStatus,
  resolveInterference,
  solveStudy,
} from "./feaApi";
import { feaState, useFeaStore, type JobRecord } from "./feaStore";
import { activeJobRunning } from "./feaCommands";
import { fluidMeshSummary, flowSummary } from "./flow";
import { markerOrder } from "./markers";
import {
  autoPairText,
  boltText,
  BROWSER_TEXTS as T,
  conditionName,
  contactModeText,
  defeaturedText,
  excludedText,
  interferenceText,
  itemName,
  lostCount,
  meshText,
  RESOLUTIONS,
  weldBadge,
  weldName,
} from "./browserText";
import { linearRun, solutionSummary } from "./solutionSummary";
import { readStudy, storedStudies, studyDefs, type FeaStudy } from "./study";
import { studyFacts, isNonlinear } from "./studyChecks";
import { currentProfile, draftFromStudy } from "./studyDraft";
import { STUDY_STATE_LABELS, studyState, type StudyStateKey } from "./studyState";
import {
  conditionSummary,
  connectorSummary,
  contactNumerics,
  contactSummary,
  weldSummary,
} from "./summaries";

type Rec = Record<string, unknown>;

export const STUDY_BROWSER_TEST_ID = "fea-study-browser";

function selectStudy(studyId: string): void {
  if (feaState().studyId === studyId) return;
  feaState().set({ studyId, selectedLoad: null });
  void refreshStatus(studyId);
}

function StudyRow({ study, active }: { study: FeaStudy; active: boolean }) {
  const job = useFeaStore((s) => s.jobs[s.current[study.id] ?? ""]);
  const status = useFeaStore((s) => s.status[study.id]);
  const revision = useMainStore((s) => s.revision);
  const state = studyState(job, status, revision);
  return (
    <li
      className={cx(
        "group flex items-center gap-1.5 rounded-mark px-1 py-0.5",
        active ? "bg-selected text-fg" : "hover:bg-raised",
      )}
      data-study-row={study.id}
      data-state={state}
    >
      <button
        type="button"
        className="flex min-w-0 flex-1 items-center gap-1.5 text-left outline-none focus-visible:outline-2 focus-visible:outline-focus"
        aria-current={active || undefined}
        onClick={() => selectStudy(study.id)}
        onDoubleClick={() => feaState().openDialog({ kind: "study", studyId: study.id })}
      >
        <span aria-hidden className={cx("size-2 shrink-0 rounded-full", dotClass(state))} />
        <span className="zorvi-caption shrink-0 text-fg-muted" data-study-state>
          {STUDY_STATE_LABELS[state]}
        </span>
        {/* In a narrow sidebar the analysis gives way to the name first. */}
        <span className="zorvi-body-s min-w-0 flex-auto truncate">{study.name || study.id}</span>
        <span className="zorvi-caption min-w-0 shrink-3 truncate text-fg-subtle">
          {analysisLabel(study.analysis)}
        </span>
      </button>
      <IconButton
        icon={<Trash2 size={13} aria-hidden />}
        label={T.deleteStudy}
        size="sq-xs"
        intent="ghost"
        className="opacity-60 group-hover:opacity-100"
        onPress={() => void deleteStudy(study.id)}
      />
    </li>
  );
}

function dotClass(state: StudyStateKey): string {
  switch (state) {
    case "running":
      return "bg-warn animate-pulse";
    case "solved":
      return "bg-success";
    case "failed":
      return "bg-danger";
    case "outdated":
      return "bg-fg-subtle";
    case "warnings":
      return "bg-warn";
    default:
      return "border border-fg-subtle";
  }
}

function Group({ title, count, children }: { title: string; count?: number; children: ReactNode }) {
  return (
    <Disclosure
      defaultExpanded
      title={
        <span className="flex flex-1 items-center gap-1">
          <span className="flex-1 text-left">{title}</span>
          {count !== undefined ? <span className="zorvi-caption text-fg-subtle">{count}</span> : null}
        </span>
      }
      className="border-t border-hairline pt-0.5"
    >
      <ul className="flex flex-col gap-0.5 pb-1">{children}</ul>
    </Disclosure>
  );
}

function Warn({ tip }: { tip: string }) {
  return (
    <span title={tip} aria-label={tip} role="img" className="text-warn">
      <AlertTriangle size={12} aria-hidden />
    </span>
  );
}

interface ItemProps {
  id: string;
  letter?: string;
  name: string;
  badges?: ReactNode;
  summary: string;
  dimmed?: boolean;
  onEdit?: () => void;
  onDelete?: () => void;
}

function ItemRow({ id, letter, name, badges, summary, dimmed, onEdit, onDelete }: ItemProps) {
  const selected = useFeaStore((s) => s.selectedLoad === id);
  return (
    <li
      className={cx(
        "group flex flex-col rounded-mark px-1 py-0.5",
        selected ? "bg-selected" : "hover:bg-raised",
        dimmed && "opacity-50",
      )}
      data-item={id}
    >
      <div className="flex items-center gap-1">
        <button
          type="button"
          className="flex min-w-0 flex-1 items-center gap-1 text-left outline-none focus-visible:outline-2 focus-visible:outline-focus"
          onClick={() => feaState().set({ selectedLoad: selected ? null : id })}
          onDoubleClick={onEdit}
        >
          {letter ? (
            <span
              className="rounded-mark bg-raised px-1 font-mono text-[10px] font-semibold text-fg"
              data-letter
            >
              {letter}
            </span>
          ) : null}
          <span className="zorvi-body-s min-w-0 truncate">{name}</span>
        </button>
        {badges}
        {onEdit ? (
          <Button size="xs" intent="ghost" className="opacity-70 group-hover:opacity-100" onPress={onEdit}>
            {T.edit}
          </Button>
        ) : null}
        {onDelete ? (
          <Button size="xs" intent="ghost" className="opacity-70 group-hover:opacity-100" onPress={onDelete}>
            {T.delete}
          </Button>
        ) : null}
      </div>
      {summary ? <span className="zorvi-caption truncate pl-1 text-fg-subtle">{summary}</span> : null}
    </li>
  );
}

function LostBadge({ n, tip }: { n: number; tip: string }) {
  if (n === 0) return null;
  return (
    <span title={tip}>
      <Badge intent="warning">{T.lost(n)}</Badge>
    </span>
  );
}

function BodiesGroup({ study, status }: { study: FeaStudy; status: Rec | undefined }) {
  const bodies = asList(status?.bodies).filter(isRecord);
  const cfd = study.analysis === "cfd";
  const directional = bodies.filter((b) => b.directional === true);
  const openAxes = (ids: string[]) =>
    feaState().openDialog({ kind: "material_axes", studyId: study.id, bodies: ids });
  const openMaterials = (list: Rec[]) =>
    openMaterialBrowser({
      kind: "fea",
      studyId: study.id,
      bodies: list.map((b) => ({ id: String(b.id), name: String(b.label ?? b.id) })),
      orientation: (bodyId) => {
        const body = asRecord(list.find((b) => b.id === bodyId));
        const out: Rec = {};
        for (const key of ["orientation", "cylinder", "csys"])
          if (body[key] !== undefined) out[key] = body[key];
        return out;
      },
    });
  return (
    <Group title={T.bodies} count={bodies.length}>
      {bodies.map((body) => {
        const axes = body.orientation !== undefined || body.cylinder !== undefined || body.csys !== undefined;
        return (
          <li key={String(body.id)} className="flex items-center gap-1 px-1 py-0.5">
            <span className="zorvi-body-s min-w-0 flex-1 truncate">{String(body.label ?? body.id)}</span>
            {!cfd && body.directional === true && !axes ? <Warn tip={T.noAxes} /> : null}
            {!cfd ? (
              <Tip tip={body.assigned === true ? T.assigned : T.own}>
                <Button size="xs" intent="ghost" onPress={() => openMaterials([body])}>
                  {String(body.material_name ?? body.material ?? "-")}
                </Button>
              </Tip>
            ) : null}
            {!cfd && body.directional === true ? (
              <Button size="xs" intent="ghost" onPress={() => openAxes([String(body.id)])}>
                {T.axesOf(String(body.label ?? body.id))}
              </Button>
            ) : null}
          </li>
        );
      })}
      {!cfd && directional.length > 1 ? (
        <li>
          <Button size="xs" intent="ghost" onPress={() => openAxes(directional.map((b) => String(b.id)))}>
            {T.axesOfAll}
          </Button>
        </li>
      ) : null}
      {!cfd ? (
        <li>
          <Button
            size="xs"
            intent="outline"
            isDisabled={bodies.length === 0}
            onPress={() => openMaterials(bodies)}
          >
            {T.assign}
          </Button>
        </li>
      ) : null}
    </Group>
  );
}

function PreparationGroup({ study, status }: { study: FeaStudy; status: Rec | undefined }) {
  const interferences = asList(status?.interferences).filter(isRecord);
  const excluded = asList(status?.excluded_by_rule).filter(isRecord);
  const defeatured = asList(status?.defeatured).filter(isRecord);
  const count = interferences.length + excluded.length + defeatured.length;
  if (count === 0) return null;
  return (
    <Group title={T.preparation} count={count}>
      {interferences.map((entry) => {
        const a = String(entry.a);
        const b = String(entry.b);
        const resolution = typeof entry.resolution === "string" ? entry.resolution : "";
        return (
          <li key={a + "|" + b} className="flex flex-col gap-0.5 px-1 py-0.5">
            <span className="zorvi-body-s flex items-center gap-1">
              {resolution === "" ? <Warn tip={interferenceText(entry)} /> : null}
              <span className="min-w-0 truncate">{interferenceText(entry)}</span>
            </span>
            <Select
              aria-label={"Resolution of " + interferenceText(entry)}
              size="xs"
              selectedKey={resolution}
              onSelectionChange={(key) => void resolveInterference(study.id, a, b, String(key) || null)}
            >
              {RESOLUTIONS(String(entry.a_label ?? a), String(entry.b_label ?? b)).map((r) => (
                <ListItem key={r.id} id={r.id} textValue={r.label}>
                  {r.label}
                </ListItem>
              ))}
            </Select>
          </li>
        );
      })}
      {excluded.map((entry) => (
        <li key={"x" + String(entry.id)} className="zorvi-body-s px-1 py-0.5">
          {excludedText(entry)}
        </li>
      ))}
      {defeatured.map((entry) => (
        <li key={"d" + String(entry.id)} className="zorvi-body-s px-1 py-0.5">
          {defeaturedText(entry)}
        </li>
      ))}
    </Group>
  );
}

function MeshGroup({ study, text }: { study: FeaStudy; text: string }) {
  const running = useFeaStore(() => activeJobRunning());
  return (
    <Group title={T.mesh}>
      <li className="zorvi-caption px-1 text-fg-subtle">{text}</li>
      <li className="flex gap-1 px-1">
        <Button
          size="xs"
          intent="ghost"
          onPress={() =>
            study.analysis === "cfd"
              ? feaState().openDialog({
                  kind: "study",
                  studyId: study.id,
                  tab: "flow",
                  focus: "cfd.surface_size",
                  nonce: Date.now(),
                })
              : feaState().openDialog({ kind: "mesh", studyId: study.id })
          }
        >
          {T.settings}
        </Button>
        <Button
          size="xs"
          intent="ghost"
          isDisabled={running}
          onPress={() => {
            feaState().set({ view: "mesh" });
            void meshStudy(study.id);
          }}
        >
          {T.generate}
        </Button>
      </li>
    </Group>
  );
}

function SetupGroups({ study, status }: { study: FeaStudy; status: Rec | undefined }) {
  const order = markerOrder(study);
  const letter = (id: unknown) => order.get(String(id));
  const document = useMainStore((s) => s.document);
  const studies = storedStudies(document);
  const studyName = (id: string) => {
    const found = studies.find((s) => s.id === id);
    return typeof found?.name === "string" ? found.name : undefined;
  };
  const connections = study.connections;
  const pairs = asList(connections.pairs).filter(isRecord);
  const autoPairs = asList(status?.auto_pairs).filter(isRecord);
  const statusBolts = asList(status?.bolts).filter(isRecord);
  const statusWelds = asList(status?.welds).filter(isRecord);
  const friction = typeof connections.friction === "number" ? connections.friction : 0;
  const contactMode = connections.mode === "contact";
  return (
    <>
      <Group title={T.conditions} count={study.loads.length}>
        {study.loads.map((load) => (
          <ItemRow
            key={String(load.id)}
            id={String(load.id)}
            letter={letter(load.id)}
            name={conditionName(load)}
            dimmed={load.suppressed === true}
            badges={
              <>
                <LostBadge
                  n={lostCount(status?.loads, load.id)}
                  tip={T.lostTip(lostCount(status?.loads, load.id))}
                />
                {load.control === "displacement" ? <Badge>{T.displacementBadge}</Badge> : null}
              </>
            }
            summary={conditionSummary(load, studyName)}
            onEdit={() =>
              feaState().openDialog({
                kind: "load",
                studyId: study.id,
                loadId: String(load.id),
                loadKind: String(load.kind),
              })
            }
            onDelete={() => void deleteLoad(study.id, String(load.id))}
          />
        ))}
      </Group>
      {pairs.length > 0 || contactMode || autoPairs.length > 0 ? (
        <Group title={T.contacts} count={pairs.length}>
          {contactMode ? (
            <li className="zorvi-caption px-1 text-fg-subtle">{contactModeText(connections)}</li>
          ) : null}
          {autoPairs.map((pair) => {
            const { text, tip } = autoPairText(pair);
            return (
              <li key={"auto" + String(pair.id)} className="zorvi-caption px-1 text-fg-subtle" title={tip}>
                {text}
              </li>
            );
          })}
          {pairs.map((pair) => {
            const lost = lostCount(status?.pairs, pair.id, ["a", "b"]);
            const numerics = contactNumerics(pair);
            return (
              <ItemRow
                key={String(pair.id)}
                id={String(pair.id)}
                letter={letter(pair.id)}
                name={itemName(pair, "contact")}
                badges={
                  <>
                    <LostBadge n={lost} tip={T.pairLostTip(lost)} />
                    {numerics ? (
                      <span title={numerics}>
                        <Badge>{T.numericsBadge}</Badge>
                      </span>
                    ) : null}
                  </>
                }
                summary={contactSummary(pair, friction)}
                onEdit={() =>
                  feaState().openDialog({ kind: "contact", studyId: study.id, pairId: String(pair.id) })
                }
                onDelete={() => void deletePair(study.id, String(pair.id))}
              />
            );
          })}
        </Group>
      ) : null}
      {study.bolts.length > 0 || statusBolts.some((b) => b.fastener === true) ? (
        <Group
          title={T.bolts}
          count={study.bolts.length + statusBolts.filter((b) => b.fastener === true).length}
        >
          {[...study.bolts, ...statusBolts.filter((b) => b.fastener === true)].map((bolt) => {
            const fastener = bolt.fastener === true;
            const message = asRecord(statusBolts.find((b) => b.id === bolt.id)).message;
            return (
              <ItemRow
                key={String(bolt.id)}
                id={String(bolt.id)}
                name={itemName(bolt, "bolt")}
                dimmed={bolt.suppressed === true}
                badges={
                  typeof message === "string" && message !== "" ? (
                    <span title={message}>
                      <Badge intent="warning">{T.leftOut}</Badge>
                    </span>
                  ) : null
                }
                summary={boltText({ ...asRecord(statusBolts.find((b) => b.id === bolt.id)), ...bolt })}
                onEdit={
                  fastener
                    ? undefined
                    : () =>
                        feaState().openDialog({ kind: "bolt", studyId: study.id, boltId: String(bolt.id) })
                }
                onDelete={fastener ? undefined : () => void deleteBolt(study.id, String(bolt.id))}
              />
            );
          })}
        </Group>
      ) : null}
      {study.connectors.length > 0 ? (
        <Group title={T.connectors} count={study.connectors.length}>
          {study.connectors.map((connector) => {
            const lost = lostCount(status?.connectors, connector.id, ["a", "b"]);
            return (
              <ItemRow
                key={String(connector.id)}
                id={String(connector.id)}
                letter={letter(connector.id)}
                name={itemName(connector, labelOf(CONNECTOR_KINDS, connector.kind ?? "spring"))}
                dimmed={connector.suppressed === true}
                badges={<LostBadge n={lost} tip={T.lostTip(lost)} />}
                summary={connectorSummary(connector)}
                onEdit={() =>
                  feaState().openDialog({
                    kind: "connector",
                    studyId: study.id,
                    connectorId: String(connector.id),
                    connectorKind: String(connector.kind ?? "spring"),
                  })
                }
                onDelete={() => void deleteConnector(study.id, String(connector.id))}
              />
            );
          })}
        </Group>
      ) : null}
      {study.welds.length > 0 ? (
        <Group title={T.welds} count={study.welds.length}>
          {study.welds.map((weld) => {
            const statusWeld = statusWelds.find((w) => w.id === weld.id);
            const badge = weldBadge(statusWeld);
            return (
              <ItemRow
                key={String(weld.id)}
                id={String(weld.id)}
                letter={letter(weld.id)}
                name={weldName(weld)}
                dimmed={weld.suppressed === true}
                badges={
                  badge ? (
                    <span title={String(statusWeld?.message)}>
                      <Badge intent="warning">{badge}</Badge>
                    </span>
                  ) : null
                }
                summary={weldSummary(weld)}
                onEdit={() =>
                  feaState().openDialog({
                    kind: "weld",
                    studyId: study.id,
                    weldId: String(weld.id),
                    weldKind: String(weld.kind ?? "fillet"),
                  })
                }
                onDelete={() => void deleteWeld(study.id, String(weld.id))}
              />
            );
          })}
        </Group>
      ) : null}
    </>
  );
}

function SolutionNode({
  study,
  status,
  job,
}: {
  study: FeaStudy;
  status: Rec | undefined;
  job: JobRecord | undefined;
}) {
  const schema = useMainStore((s) => s.schema);
  const stored = asRecord(storedStudies(mainState().document).find((s) => s.id === study.id));
  const defs = studyDefs(schema);
  const draft = draftFromStudy(stored);
  const nonlinear = isNonlinear(draft, studyFacts(stored, status));
  let summary: string;
  try {
    summary = solutionSummary(defs, draft, { nonlinear, lastRun: linearRun(job ?? null) });
  } catch {
    summary = "";
  }
  const profile = nonlinear || study.analysis === "transient" ? currentProfile(defs, draft) : "auto";
  return (
    <li className="flex flex-col px-1 py-0.5">
      <button
        type="button"
        className="zorvi-body-s flex items-center gap-1 text-left font-medium outline-none focus-visible:outline-2 focus-visible:outline-focus"
        onClick={() => feaState().openDialog({ kind: "study", studyId: study.id, tab: "solution" })}
      >
        {T.solution}
        {profile === "robust" ? <Badge>Robust</Badge> : null}
        {profile === "fast" ? <Badge>Fast</Badge> : null}
        {profile === "custom" ? (
          <span title={T.customTip}>
            <Badge>{T.customBadge}</Badge>
          </span>
        ) : null}
      </button>
      <span className="zorvi-caption text-fg-subtle">{summary}</span>
    </li>
  );
}

function ActiveStudy({ study }: { study: FeaStudy }) {
  const status = useFeaStore((s) => s.status[study.id]);
  const job = useFeaStore((s) => s.jobs[s.current[study.id] ?? ""]);
  const running = useFeaStore(() => activeJobRunning());
  const cfd = study.analysis === "cfd";
  const warnings = asList(status?.warnings).filter(isRecord);
  return (
    <section aria-label={"Study " + (study.name || study.id)} className="flex flex-col gap-0.5">
      <BodiesGroup study={study} status={status} />
      {!cfd ? <PreparationGroup study={study} status={status} /> : null}
      {cfd ? (
        <>
          <Group title={T.flow}>
            <li>
              <button
                type="button"
                className="zorvi-caption px-1 text-left text-fg-subtle hover:text-fg"
                onClick={() => feaState().openDialog({ kind: "study", studyId: study.id, tab: "flow" })}
              >
                {flowSummary(asRecord(study.cfd))}
              </button>
            </li>
          </Group>
          <MeshGroup study={study} text={fluidMeshSummary(asRecord(study.cfd))} />
        </>
      ) : (
        <>
          <SetupGroups study={study} status={status} />
          <div className="border-t border-hairline pt-0.5">
            <SolutionNode study={study} status={status} job={job} />
          </div>
          <MeshGroup study={study} text={meshText(asRecord(study.mesh))} />
        </>
      )}
      <div className="flex items-center gap-1 border-t border-hairline px-1 pt-1">
        <Button size="xs" isDisabled={running} onPress={() => void solveStudy(study.id)}>
          {T.solve}
        </Button>
        {job ? (
          <button
            type="button"
            className="zorvi-caption min-w-0 truncate text-left text-fg-subtle hover:text-fg"
            onClick={() => {
              feaState().set({ runPanel: true });
              void refreshJob(job.job_id);
            }}
          >
            {(job.kind === "mesh" ? "Mesh" : "Run") +
              ": " +
              String(job.status ?? "") +
              (asRecord(job.backend).variant ? " · " + String(asRecord(job.backend).variant) : "")}
          </button>
        ) : null}
      </div>
      {warnings.map((w, i) => (
        <p key={i} className="zorvi-caption flex items-start gap-1 px-1 text-warn">
          <AlertTriangle size={12} aria-hidden className="mt-0.5 shrink-0" />
          <span>{String(w.message ?? w.code)}</span>
        </p>
      ))}
    </section>
  );
}

export function StudyBrowser() {
  const document = useMainStore((s) => s.document);
  const schema = useMainStore((s) => s.schema);
  const studyId = useFeaStore((s) => s.studyId);
  const defs = studyDefs(schema);
  const studies = storedStudies(document).map((s) => readStudy(s, defs));
  const groups = new Map<string, FeaStudy[]>();
  for (const study of studies) {
    const key = study.component ?? "";
    groups.set(key, [...(groups.get(key) ?? []), study]);
  }
  const groupName = (key: string) =>
    key === ""
      ? document?.name || T.document
      : ((document?.components ?? []).find((c) => c.id === key)?.name ?? key);
  const active = studies.find((s) => s.id === studyId);
  return (
    <div className="flex flex-col gap-1 p-2" data-testid={STUDY_BROWSER_TEST_ID}>
      <h2 className="zorvi-eyebrow">{T.title}</h2>
      {studies.length === 0 ? (
        <p className="zorvi-body-s px-1 text-fg-subtle">{T.empty}</p>
      ) : (
        [...groups.entries()].map(([key, list]) => (
          <div key={key} className="flex flex-col">
            <span className="zorvi-caption px-1 font-medium text-fg-muted">{groupName(key)}</span>
            <ul className="flex flex-col">
              {list.map((study) => (
                <StudyRow key={study.id} study={study} active={study.id === studyId} />
              ))}
            </ul>
          </div>
        ))
      )}
      {active ? <ActiveStudy study={active} /> : null}
    </div>
  );
}
