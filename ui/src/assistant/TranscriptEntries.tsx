// The entries of a transcript as the chat shows them: the user's messages, the assistant's
// text and thinking, tool cards with their results, requests, reviews, turn ends and notices.
import { memo, useState } from "react";
import { asList, asRecord, asText } from "../base/json";
import { fileSizeText } from "../files/fileBrowser";
import { Markdown } from "../markdown/Markdown";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Badge, NoteBanner, Spinner } from "../ui/Feedback";
import { assistantState, useAssistantStore } from "./assistantStore";
import {
  outputText,
  resultSummary,
  statusEntryText,
  toolState,
  toolTitle,
  turnEndText,
  WARNINGS_SHOWN,
  type ResultSummary,
} from "./panelRules";
import { formatDuration, formatTokens, type SessionRecord } from "./sessionRules";
import { sessions } from "./sessions";
import { type TranscriptEntry, type ToolEntry } from "./transcript";
import { Collapsible, DigestImage, Anchors } from "./PanelParts";
import { PermissionPrompt } from "./PermissionPrompt";
import { ReviewCard } from "./ReviewCard";
import { plural } from "../base/words";

export const NO_ENTRIES: TranscriptEntry[] = [];

function UserBubble({
  entry,
  sessionId,
}: {
  entry: Extract<TranscriptEntry, { kind: "user" }>;
  sessionId: string;
}) {
  return (
    <div className="ml-6 flex flex-col gap-1 rounded-control bg-raised px-2 py-1">
      <Markdown text={entry.text} />
      {entry.attachments.map((raw, i) => {
        const a = asRecord(raw);
        const mime = asText(a.mime);
        if (typeof a.sha256 === "string" && /^image\/(png|jpeg|gif|webp)$/.test(mime))
          return <DigestImage key={i} sessionId={sessionId} sha={a.sha256} alt={asText(a.name)} />;
        return (
          <span key={i} className="zorvi-caption">
            {asText(a.name)} {typeof a.size === "number" ? fileSizeText(a.size) : ""}
          </span>
        );
      })}
      {entry.anchors.length || entry.screenshot ? (
        <div className="flex flex-wrap items-center gap-1">
          <Anchors anchors={entry.anchors} />
          {entry.screenshot ? <span className="zorvi-caption text-fg-subtle">+ screenshot</span> : null}
        </div>
      ) : null}
    </div>
  );
}

function ThinkingView({
  entry,
  now,
}: {
  entry: Extract<TranscriptEntry, { kind: "thinking" }>;
  now: number;
}) {
  if (entry.streaming)
    return (
      <div className="flex flex-col gap-1">
        <span className="zorvi-caption text-fg-muted">
          {"Thinking… " +
            formatDuration(now - entry.ts * 1000) +
            (entry.tokens ? " · " + formatTokens(entry.tokens) : "")}
        </span>
        <pre className="zorvi-caption max-h-24 overflow-auto whitespace-pre-wrap text-fg-subtle">
          {entry.text}
        </pre>
      </div>
    );
  if (entry.redacted) return <span className="zorvi-caption text-fg-subtle">Thinking (hidden)</span>;
  const title =
    "Thought" +
    (entry.durationMs !== null ? " for " + formatDuration(entry.durationMs) : "") +
    (entry.tokens ? " " + formatTokens(entry.tokens) : "");
  return (
    <Collapsible title={title}>
      <pre className="zorvi-caption whitespace-pre-wrap text-fg-subtle">{entry.text}</pre>
    </Collapsible>
  );
}

/** Selects a feature of a result; one not in the shown document is looked for on the result's branch. */
function showFeature(id: string, branch: string | null, sessionId: string): void {
  const shown = assistantState().branchView?.doc ?? mainState().document;
  const here = shown?.features?.some((f) => f.id === id) ?? false;
  if (!here && branch && assistantState().branchView?.branch !== branch)
    sessions.viewBranch(branch, { sessionId });
  mainState().selectFeature(id);
}

function ResultDetails({ summary, session }: { summary: ResultSummary; session: SessionRecord }) {
  const [all, setAll] = useState(false);
  const doc = useAssistantStore((s) => s.branchView?.doc) ?? null;
  const main = useMainStore((s) => s.document);
  const nameOf = (id: string) =>
    (doc ?? main)?.features?.find((f) => f.id === id)?.name ??
    main?.features?.find((f) => f.id === id)?.name ??
    id;
  const more = summary.warnings.length - WARNINGS_SHOWN;
  const warnings = all ? summary.warnings : summary.warnings.slice(0, WARNINGS_SHOWN);
  return (
    <>
      {summary.features.length ? (
        <div className="flex flex-wrap gap-1">
          {summary.features.map((id) => (
            <Button
              key={id}
              size="xs"
              intent="ghost"
              onPress={() => showFeature(id, summary.branch, session.id)}
            >
              {nameOf(id)}
            </Button>
          ))}
        </div>
      ) : null}
      {warnings.map((w, i) => (
        <p key={i} className="zorvi-caption text-warn">
          {w}
        </p>
      ))}
      {more > 0 ? (
        <Button size="xs" intent="ghost" onPress={() => setAll((a) => !a)}>
          {all ? "Fewer" : more + " more"}
        </Button>
      ) : null}
      {summary.facts.map(([k, v]) => (
        <p key={k} className="zorvi-caption">
          {k + ": " + v}
        </p>
      ))}
    </>
  );
}

/** The pictures a tool gave back, by digest. */
function ResultImages({ refs, sessionId }: { refs: unknown[]; sessionId: string }) {
  const digests = refs
    .map((r) => (typeof r === "string" ? r : asText(asRecord(r).sha256)))
    .filter((d) => /^[0-9a-f]{16,128}$/i.test(d));
  if (digests.length === 0) return null;
  return (
    <div className="flex flex-wrap gap-1">
      {digests.map((sha) => (
        <DigestImage key={sha} sessionId={sessionId} sha={sha} alt="Tool result picture" enlarges />
      ))}
    </div>
  );
}

function ToolCard({
  entry,
  children,
  session,
  now,
}: {
  entry: ToolEntry;
  children: TranscriptEntry[];
  session: SessionRecord;
  now: number;
}) {
  const t = toolTitle(entry);
  const state = toolState(entry, session);
  const summary = entry.result ? resultSummary(entry.result, t.own) : null;
  const nested = children.filter((c) => c.kind === "tool").length;
  const own = entry.subagent ? asText(entry.subagent.summary).split("\n").slice(0, 3).join("\n") : "";
  const mark =
    state === "running" ? (
      <Spinner size={12} />
    ) : state === "done" ? (
      <span aria-label="done">✓</span>
    ) : (
      <span>{state}</span>
    );
  return (
    <details className="rounded-control border border-hairline px-2 py-1" data-testid="tool-card">
      <summary className="flex cursor-pointer flex-wrap items-center gap-1">
        <Badge>{t.family === "Talvo" ? "Talvo" : t.family}</Badge>
        <span className="zorvi-body-s text-fg">{t.title}</span>
        {entry.subagent?.background && state === "running" ? (
          <span className="zorvi-caption text-fg-subtle">in background</span>
        ) : null}
        {nested > 0 ? <span className="zorvi-caption text-fg-subtle">{plural(nested, "step")}</span> : null}
        {mark}
        {summary?.text ? <span className="zorvi-caption text-fg-muted">{summary.text}</span> : null}
      </summary>
      {own ? <p className="zorvi-caption whitespace-pre-wrap">{own}</p> : null}
      {summary ? <ResultDetails summary={summary} session={session} /> : null}
      {entry.result ? <ResultImages refs={entry.result.imageRefs} sessionId={session.id} /> : null}
      {children.length > 0 ? (
        <section aria-label="Sub-agent activity" className="pl-3">
          {children.map((c) => (
            <EntryView
              key={c.key}
              entry={c}
              session={session}
              children={NO_ENTRIES}
              now={now}
              latestReview={false}
            />
          ))}
        </section>
      ) : null}
      {t.detail ? <pre className="zorvi-caption whitespace-pre-wrap">{t.detail}</pre> : null}
      {t.shell ? null : (
        <pre aria-label="Input" className="zorvi-caption overflow-auto whitespace-pre-wrap">
          {JSON.stringify(entry.input ?? {}, null, 2)}
        </pre>
      )}
      {entry.result ? (
        <pre aria-label="Output" className="zorvi-caption max-h-64 overflow-auto whitespace-pre-wrap">
          {outputText(entry.result.text, entry.result.images)}
        </pre>
      ) : null}
    </details>
  );
}

// Entries are replaced, never changed, when events fold: a delta re-renders only the entry it grows.
export const EntryView = memo(function EntryView({
  entry,
  session,
  children,
  now,
  latestReview,
}: {
  entry: TranscriptEntry;
  session: SessionRecord;
  children: TranscriptEntry[];
  now: number;
  latestReview: boolean;
}) {
  switch (entry.kind) {
    case "user":
      return <UserBubble entry={entry} sessionId={session.id} />;
    case "assistant":
      return (
        <div className={entry.parent ? "pl-3" : undefined}>
          <Markdown text={entry.text} streaming={entry.streaming} />
        </div>
      );
    case "thinking":
      return <ThinkingView entry={entry} now={now} />;
    case "tool":
      return <ToolCard entry={entry} session={session} children={children} now={now} />;
    case "permission": {
      const open = asList(session.pending).some((p) => asRecord(p).request_id === entry.request.request_id);
      return <PermissionPrompt entry={entry} session={session} open={open} />;
    }
    case "review":
      return <ReviewCard summary={entry.summary} session={session} latest={latestReview} />;
    case "turn_end":
      return (
        <div
          role="separator"
          data-testid="turn-end"
          className="zorvi-caption border-t border-hairline pt-1 text-center text-fg-subtle"
        >
          {turnEndText(entry)}
        </div>
      );
    case "status":
      return <p className="zorvi-caption text-fg-muted">{statusEntryText(entry)}</p>;
    case "notice":
      return (
        <NoteBanner intent={entry.tone === "warn" ? "warning" : entry.tone === "error" ? "danger" : "info"}>
          {entry.text}
        </NoteBanner>
      );
  }
});
