// The "Change sets" side panel: one card per open branch of the shown
// document (its ops, parameter and model changes, visual diff, before/after
// picture, accept and reject), the branches waiting in other documents, and the
// closed branches.
import { useEffect, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { asList, isRecord } from "../base/json";
import { opTitle, type Actor, type Document } from "../schema";
import { mainState, useMainStore, MAIN_BRANCH, openBranches } from "../store";
import { Button, ToggleButton } from "../ui/Button";
import { Disclosure } from "../ui/Display";
import { Badge, NoteBanner, Spinner } from "../ui/Feedback";
import { SidePanel } from "../ui/SidePanel";
import { useAssistantStore } from "../assistant/assistantStore";
import { closeBranchView, viewBranch } from "../assistant/branchView";
import { DiffFigures } from "./DiffFigures";
import {
  actorBadge,
  actorLabel,
  changeSetDescription,
  isSystemActor,
  modelChangeLines,
  paramCell,
  paramChanges,
  queueLabel,
  readBranch,
  readParamRows,
  type BranchRow,
  VERSION_TEXTS,
  type ParamRow,
  type QueueItem,
} from "./versionRules";
import {
  branchKey,
  decide,
  decideElsewhere,
  loadParams,
  loadPicture,
  useVersionsStore,
} from "./versionsService";

export const CHANGE_SET_TEXTS = {
  label: "Change sets",
  close: "Close change sets",
  elsewhere: "Waiting in other documents",
  history: (n: number) => "History (" + n + ")",
  picture: "Before / after picture",
} as const;

interface LogEntry {
  seq: number;
  actor?: Partial<Actor> | null;
  op?: unknown;
}

const entriesOf = (raw: unknown): LogEntry[] =>
  asList(raw)
    .filter(isRecord)
    .map((e) => e as unknown as LogEntry)
    .filter((e) => !isSystemActor(e.actor));

const KIND_TONE: Record<ParamRow["kind"], string> = {
  added: "text-success",
  removed: "text-danger",
  changed: "text-warn",
};

function ParamTable({ name, rows }: { name: string; rows: ParamRow[] }) {
  if (rows.length === 0) return null;
  return (
    <table aria-label={"Parameter changes of " + name} className="zorvi-body-s w-full">
      <thead>
        <tr className="text-left text-fg-subtle">
          <th className="font-normal">Parameter</th>
          <th className="font-normal">Base</th>
          <th className="font-normal">Branch</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((r) => (
          <tr key={r.name}>
            <td>{r.name}</td>
            <td>{paramCell(r.before, false)}</td>
            <td className={KIND_TONE[r.kind]}>{paramCell(r.after, r.kind === "removed")}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function Picture({ branch, docId }: { branch: BranchRow; docId: string }) {
  const picture = useVersionsStore((s) => s.pictures[branchKey(docId, branch.name)]);
  const [open, setOpen] = useState(false);
  useEffect(() => {
    if (open)
      void loadPicture(
        branch.name,
        { branch: branch.base_branch ?? MAIN_BRANCH, revision: branch.base_rev },
        branch.head_rev,
      );
  }, [open, branch.name, branch.base_branch, branch.base_rev, branch.head_rev]);
  return (
    <Disclosure title={CHANGE_SET_TEXTS.picture} isExpanded={open} onExpandedChange={setOpen}>
      {picture?.loading ? <Spinner label="Rendering" /> : null}
      {picture?.error ? <NoteBanner intent="danger">{picture.error}</NoteBanner> : null}
      {picture?.value ? (
        <img
          src={picture.value}
          alt={VERSION_TEXTS.pictureAlt(branch.name)}
          className="w-full rounded-control"
        />
      ) : null}
    </Disclosure>
  );
}

function ChangeSetCard({
  branch,
  entries,
  queued,
  document,
  docId,
}: {
  branch: BranchRow;
  entries: LogEntry[];
  queued: QueueItem | undefined;
  document: Document | null;
  docId: string;
}) {
  const name = branch.name;
  const view = useAssistantStore((s) =>
    s.branchView?.branch === name && !s.branchView.at ? s.branchView : null,
  );
  const params = useVersionsStore((s) => s.params[branchKey(docId, name)]);
  const deciding = useVersionsStore((s) => s.deciding);
  useEffect(() => {
    void loadParams(name, branch.head_rev);
  }, [name, branch.head_rev]);
  const fromDiff = params?.value ? readParamRows(params.value) : null;
  const rows =
    fromDiff ??
    paramChanges(
      entries.map((e) => e.op),
      document,
    );
  const modelLines = params?.value ? modelChangeLines(params.value) : [];
  const queueText = queued ? queueLabel(queued) : null;
  // A session's "Open change set" brings its card into view.
  const focused = useMainStore((s) => s.reviewFocus === name);
  const card = useRef<HTMLElement>(null);
  useEffect(() => {
    if (focused) card.current?.scrollIntoView?.({ block: "nearest" });
  }, [focused]);
  return (
    <article
      ref={card}
      aria-label={"Change set " + name}
      aria-current={focused ? "true" : undefined}
      className={
        "flex flex-col gap-2 rounded-surface bg-card p-3 shadow-surface" +
        (focused ? " ring-2 ring-focus" : "")
      }
    >
      <h4 className="zorvi-label text-fg">{name}</h4>
      <p className="zorvi-caption text-fg-subtle">
        {changeSetDescription(branch.base_rev, entries, queueText)}
      </p>
      {queued?.behind ? <NoteBanner intent="warning">{VERSION_TEXTS.behind}</NoteBanner> : null}
      {entries.length === 0 ? (
        <p className="zorvi-body-s text-fg-subtle">{VERSION_TEXTS.noOps}</p>
      ) : (
        <ol aria-label={"Ops of " + name} className="flex flex-col gap-1">
          {entries.map((e) => (
            <li key={e.seq} className="zorvi-body-s flex items-center gap-2">
              <span title={actorLabel(e.actor)}>
                <Badge intent={actorBadge(e.actor) === "AI" ? "ai" : "neutral"}>{actorBadge(e.actor)}</Badge>
              </span>
              <span>{opTitle(e.op, document)}</span>
            </li>
          ))}
        </ol>
      )}
      <div className="flex flex-wrap gap-1">
        <ToggleButton
          size="xs"
          intent="outline"
          aria-label={"View " + name}
          isSelected={Boolean(view && !view.diff)}
          onChange={() => (view && !view.diff ? closeBranchView() : viewBranch(name))}
        >
          View branch
        </ToggleButton>
        <ToggleButton
          size="xs"
          intent="outline"
          aria-label={"Visual diff of " + name}
          isSelected={Boolean(view?.diff)}
          onChange={() => (view?.diff ? closeBranchView() : viewBranch(name, { diff: true }))}
        >
          Visual diff
        </ToggleButton>
      </div>
      {view?.diff ? <DiffFigures diff={view.diff} /> : null}
      <ParamTable name={name} rows={rows} />
      {params?.error ? (
        <NoteBanner intent="danger">{VERSION_TEXTS.modelDiffFailed(params.error)}</NoteBanner>
      ) : null}
      {modelLines.length ? (
        <ul aria-label={"Model changes of " + name} className="zorvi-body-s flex flex-col gap-0.5">
          {modelLines.map((line, i) => (
            <li key={i}>{line}</li>
          ))}
        </ul>
      ) : null}
      <Picture branch={branch} docId={docId} />
      <div className="flex justify-end gap-2">
        <Button
          size="sm"
          intent="danger"
          aria-label={"Reject " + name}
          isDisabled={deciding !== null}
          onPress={() => void decide(name, false)}
        >
          Reject
        </Button>
        <Button
          size="sm"
          aria-label={"Accept " + name}
          isDisabled={deciding !== null}
          onPress={() => void decide(name, true)}
        >
          Accept
        </Button>
      </div>
    </article>
  );
}

function Elsewhere({ items }: { items: QueueItem[] }) {
  if (items.length === 0) return null;
  return (
    <section className="flex flex-col gap-2">
      <h3 className="zorvi-eyebrow text-fg-subtle">{CHANGE_SET_TEXTS.elsewhere}</h3>
      {items.map((item) => (
        <div
          key={item.doc_id + "\n" + item.branch}
          className="flex flex-col gap-1 rounded-control bg-raised p-2"
        >
          <div className="zorvi-label text-fg">{item.doc_name}</div>
          <div className="zorvi-caption text-fg-subtle">{queueLabel(item)}</div>
          <div className="flex gap-1">
            <Button
              size="xs"
              intent="outline"
              aria-label={"Open " + item.doc_name + " " + item.branch}
              onPress={() => void decideElsewhere(item, "open")}
            >
              Open
            </Button>
            <Button size="xs" intent="danger" onPress={() => void decideElsewhere(item, "reject")}>
              Reject
            </Button>
            <Button size="xs" onPress={() => void decideElsewhere(item, "accept")}>
              Accept
            </Button>
          </div>
        </div>
      ))}
    </section>
  );
}

export function ChangeSetsPanel() {
  const { docId, document, changeSets } = useMainStore(
    useShallow((s) => ({ docId: s.docId, document: s.document, changeSets: s.changeSets })),
  );
  const open = useMainStore(useShallow((s) => openBranches(s))).map(readBranch);
  const closed = useMainStore(
    useShallow((s) => s.branches.filter((b) => b.name !== MAIN_BRANCH && b.status !== "open")),
  ).map(readBranch);
  const queue = useVersionsStore((s) => s.queue);
  const others = queue.filter((q) => q.doc_id !== docId);
  return (
    <SidePanel
      id="changesets"
      label={CHANGE_SET_TEXTS.label}
      title={
        <h2 className="zorvi-title">
          {CHANGE_SET_TEXTS.label + (queue.length ? " · " + queue.length + " in review" : "")}
        </h2>
      }
      closeLabel={CHANGE_SET_TEXTS.close}
      onClose={() => mainState().closeReview()}
    >
      <div className="flex flex-col gap-3 p-3">
        {open.length === 0 || !docId ? (
          <p className="zorvi-body-s text-fg-subtle">{VERSION_TEXTS.noChangeSets}</p>
        ) : (
          open.map((b) => (
            <ChangeSetCard
              key={b.name}
              branch={b}
              entries={entriesOf(changeSets[b.name])}
              queued={queue.find((q) => q.doc_id === docId && q.branch === b.name)}
              document={document}
              docId={docId}
            />
          ))
        )}
        <Elsewhere items={others} />
        {closed.length ? (
          <Disclosure title={CHANGE_SET_TEXTS.history(closed.length)}>
            <ul className="zorvi-body-s flex flex-col gap-0.5">
              {closed.map((b) => (
                <li key={b.name}>
                  {b.name + ": " + b.status + (b.closed_rev != null ? " at rev " + b.closed_rev : "")}
                </li>
              ))}
            </ul>
          </Disclosure>
        ) : null}
      </div>
    </SidePanel>
  );
}
