// The chat of one session: its header and controls, the transcript, and the message box.
import { useEffect, useMemo, useRef, useState } from "react";
import { asList, isRecord, asText } from "../base/json";
import { useSelectionStore } from "../selection";
import { Button } from "../ui/Button";
import { Badge, NoteBanner, Spinner } from "../ui/Feedback";
import { FIELD } from "../ui/plainFields";
import { pasteLook, textBoxClass } from "../ui/textFields";
import { assistantState, useAssistantStore } from "./assistantStore";
import { wireAttachments } from "./attachments";
import { FollowToggle } from "./FollowToggle";
import { PANEL_TEXTS, workingLine } from "./panelRules";
import { formatCost, processState, PROVIDERS, type SessionRecord } from "./sessionRules";
import { sessions } from "./sessions";
import { groupEntries, type TranscriptEntry } from "./transcript";
import { useAttachments, AttachmentList, AttachButton, DropArea, pastedFiles } from "./AttachmentViews";
import { openNewSessionForm } from "./Board";
import { ModelControls } from "./ModelControls";
import { isSubmit, statusLabel, Collapsible, Anchors } from "./PanelParts";
import { PermissionPrompt } from "./PermissionPrompt";
import { NO_ENTRIES, EntryView } from "./TranscriptEntries";
import { plural } from "../base/words";

/** Re-renders every second while something counts time. */
function useNow(active: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!active) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [active]);
  return now;
}

function Transcript({ session }: { session: SessionRecord }) {
  const t = useAssistantStore((s) => s.transcripts[session.id]);
  const showThinking = useAssistantStore((s) => s.showThinking);
  const running = session.status === "running" || session.status === "starting";
  const now = useNow(running);
  const log = useRef<HTMLDivElement>(null);
  const atEnd = useRef(true);
  const entries = useMemo(() => t?.entries ?? [], [t]);
  const { top, children } = useMemo(() => groupEntries(entries), [entries]);
  const shown = showThinking ? top : top.filter((e) => e.kind !== "thinking");
  const lastReview = [...top].reverse().find((e) => e.kind === "review")?.key;
  const withEntry = new Set(entries.filter((e) => e.kind === "permission").map((e) => e.key));
  const pendingOnly = asList(session.pending)
    .filter(isRecord)
    .filter((p) => !withEntry.has("perm:" + asText(p.request_id)));
  useEffect(() => {
    const el = log.current;
    if (el && atEnd.current) el.scrollTop = el.scrollHeight;
  });
  return (
    <div
      ref={log}
      role="log"
      aria-live="polite"
      aria-label="Transcript"
      className="flex min-h-0 flex-1 flex-col gap-2 overflow-auto px-3 py-2"
      onScroll={(e) => {
        const el = e.currentTarget;
        atEnd.current = el.scrollHeight - el.scrollTop - el.clientHeight <= 40;
      }}
    >
      {t?.fetching != null && !t.loaded ? (
        <p className="zorvi-caption text-fg-subtle">{PANEL_TEXTS.loading}</p>
      ) : null}
      {t && t.fetching == null && !t.loaded ? (
        <div className="flex items-center gap-2">
          <span className="zorvi-caption">{PANEL_TEXTS.loadFailed}</span>
          <Button size="xs" onPress={() => void sessions.fetchTranscript(session.id)}>
            {PANEL_TEXTS.retry}
          </Button>
        </div>
      ) : null}
      {shown.map((e) => (
        <EntryView
          key={e.key}
          entry={e}
          session={session}
          children={children.get(e.key) ?? NO_ENTRIES}
          now={now}
          latestReview={e.key === lastReview}
        />
      ))}
      {pendingOnly.map((p) => (
        <PermissionPrompt
          key={asText(p.request_id)}
          entry={{
            kind: "permission",
            key: "perm:" + asText(p.request_id),
            ts: 0,
            request: p,
            decision: null,
            cancelled: false,
          }}
          session={session}
          open
        />
      ))}
      {running ? (
        <div className="zorvi-caption flex items-center gap-1 text-fg-muted">
          <Spinner size={12} />
          <span data-testid="working-line">{workingLine(entries, session, now)}</span>
        </div>
      ) : null}
    </div>
  );
}

function lastUserText(entries: readonly TranscriptEntry[]): string {
  for (let i = entries.length - 1; i >= 0; i--) {
    const e = entries[i];
    if (e.kind === "user") return e.text;
  }
  return "";
}

function MessageBox({ session }: { session: SessionRecord }) {
  const draft = useAssistantStore((s) => s.drafts[session.id] ?? "");
  const attach = useAssistantStore((s) => s.attach[session.id] !== false);
  const selected = useSelectionStore((s) => s.selection.length);
  const files = useAttachments(session.id);
  const [busy, setBusy] = useState(false);
  const external = Boolean(session.agent);
  const setDraft = (text: string) =>
    assistantState().set((s) => ({ drafts: { ...s.drafts, [session.id]: text } }));
  const setAttach = (on: boolean) =>
    assistantState().set((s) => ({ attach: { ...s.attach, [session.id]: on } }));
  const send = async () => {
    if (busy || (!draft.trim() && files.list.length === 0)) return;
    setBusy(true);
    try {
      const ok = await sessions.sendMessage(
        session.id,
        draft,
        attach && selected > 0 ? { attach: true, screenshot: true } : undefined,
        wireAttachments(files.list),
      );
      if (ok) {
        setDraft("");
        files.clear();
      }
    } finally {
      setBusy(false);
    }
  };
  return (
    <div aria-label="Message" role="group" className="flex flex-col gap-1 border-t border-hairline px-3 py-2">
      {selected > 0 && attach ? (
        <div className="flex items-center gap-1">
          <span title="The current selection, a screenshot and the involved parameters go with the message">
            <Badge intent="info">{"Selection: " + plural(selected, "item")}</Badge>
          </span>
          <button type="button" aria-label="Remove selection from message" onClick={() => setAttach(false)}>
            ×
          </button>
        </div>
      ) : selected > 0 ? (
        <Button size="xs" intent="ghost" onPress={() => setAttach(true)}>
          {"+ Attach selection (" + selected + ")"}
        </Button>
      ) : null}
      {external ? null : <AttachmentList list={files.list} remove={files.remove} />}
      <textarea
        id="assistant-message"
        aria-label="Message to the assistant"
        className={textBoxClass(FIELD + " h-auto py-1", draft)}
        rows={2}
        placeholder={session.status === "review" ? "Ask for changes…" : "Reply or give a follow-up…"}
        value={draft}
        onChange={(e) => setDraft(e.target.value)}
        onPaste={(e) => {
          pasteLook(e);
          const pasted = pastedFiles(e);
          if (pasted.length && !external) {
            e.preventDefault();
            void files.add(pasted);
          }
        }}
        onKeyDown={(e) => {
          if (isSubmit(e)) {
            e.preventDefault();
            void send();
          }
        }}
      />
      <div className="flex items-center gap-2">
        {external ? null : <AttachButton add={files.add} />}
        <span className="zorvi-caption flex-1 text-fg-subtle">{PANEL_TEXTS.submitHint}</span>
        <Button
          size="xs"
          intent="primary"
          isDisabled={busy || (!draft.trim() && files.list.length === 0)}
          onPress={() => void send()}
        >
          Send
        </Button>
      </div>
    </div>
  );
}

function SessionSettings({ session }: { session: SessionRecord }) {
  const provider = session.provider ?? "claude-code";
  return (
    <Collapsible title="Session settings">
      <div className="flex flex-col gap-1 py-1">
        <ModelControls
          provider={provider}
          model={asText(session.model_override) || null}
          effort={asText(session.effort) || null}
          onModel={(model) => void sessions.updateSession(session.id, { model })}
          onEffort={(effort) => void sessions.updateSession(session.id, { effort })}
        />
        <label
          className="zorvi-body-s flex items-center gap-2"
          title="Ask before every tool call this session makes, not just the ones that normally need it"
        >
          <input
            type="checkbox"
            checked={session.approve_all === true}
            onChange={(e) => void sessions.updateSession(session.id, { approve_all: e.target.checked })}
          />
          Ask before every tool
        </label>
        <p className="zorvi-caption text-fg-subtle">
          Changes apply from the next message; a turn already running finishes with the settings it started
          with.
        </p>
      </div>
    </Collapsible>
  );
}

export function Chat({ session }: { session: SessionRecord }) {
  const t = useAssistantStore((s) => s.transcripts[session.id]);
  const viewing = useAssistantStore((s) => s.branchView?.sessionId === session.id);
  const files = useAttachments(session.id);
  const state = processState(session);
  const title = session.title || session.id;
  const entries = t?.entries ?? [];
  const lastEnd = [...entries].reverse().find((e) => e.kind === "turn_end");
  const cost = typeof session.cost_usd === "number" ? session.cost_usd : null;
  const turns = typeof session.turns === "number" ? session.turns : null;
  const model = asText(session.model) || asText(session.model_override);
  const override = asText(session.model_override);
  const short = PROVIDERS.find((p) => p.id === session.provider)?.short;
  const send = (text: string) => void sessions.sendMessage(session.id, text);
  const plain = !session.agent;
  return (
    <DropArea
      add={files.add}
      enabled={!session.agent}
      label={"Chat " + title}
      className="flex min-h-0 flex-1 flex-col"
    >
      <div className="flex flex-col gap-1 border-b border-hairline px-3 py-2">
        <div className="flex items-center gap-2">
          <Button size="xs" intent="ghost" onPress={() => sessions.openBoard()}>
            Sessions
          </Button>
          <span className="zorvi-label min-w-0 flex-1 truncate text-fg">{title}</span>
          <Badge>{statusLabel(session.status)}</Badge>
        </div>
        <div className="zorvi-caption flex flex-wrap gap-2 text-fg-subtle">
          {session.branch ? <span title="Proposal branch">{session.branch}</span> : null}
          {session.mode === "ask" ? <span>Ask (answer only)</span> : null}
          {cost !== null ? <span>{formatCost(cost)}</span> : null}
          {turns !== null ? <span>{plural(turns, "turn")}</span> : null}
          {short ? <span>{short}</span> : null}
          {model ? <span>{model}</span> : null}
          {session.config_pending ? (
            <span title="Changed settings apply from the next message">
              {override && override === asText(session.model)
                ? "new settings from the next message"
                : "next message: " + (override || "default")}
            </span>
          ) : null}
        </div>
        <div className="flex flex-wrap items-center gap-1">
          <FollowToggle session={session} />
          {session.branch ? (
            <>
              <span title="Show this session's branch in the viewport (read-only)">
                <Button
                  size="xs"
                  intent={viewing ? "primary" : "ghost"}
                  onPress={() => sessions.toggleBranchView(session)}
                >
                  {viewing ? "Viewing branch" : "View branch"}
                </Button>
              </span>
              <span title="Overlay the volume this session added (green) and removed (red), highlight the changed faces">
                <Button
                  size="xs"
                  intent="ghost"
                  onPress={() => void sessions.viewSessionBranch(session, true)}
                >
                  Visual diff
                </Button>
              </span>
            </>
          ) : null}
          {state === "stopping" ? (
            <Badge>Stopping…</Badge>
          ) : (
            <>
              {state === "running" ? (
                <span title="Stop the current turn">
                  <Button size="xs" intent="ghost" onPress={() => void sessions.interruptSession(session.id)}>
                    Interrupt
                  </Button>
                </span>
              ) : null}
              {session.process !== "stopped" ? (
                <span title="End the assistant process (the next message resumes it)">
                  <Button size="xs" intent="ghost" onPress={() => void sessions.stopSession(session.id)}>
                    Stop
                  </Button>
                </span>
              ) : null}
            </>
          )}
          {session.status === "needs_you" && lastEnd?.kind === "turn_end" && lastEnd.interrupted ? (
            <Button size="xs" onPress={() => send(PANEL_TEXTS.continueText)}>
              Continue
            </Button>
          ) : null}
          {session.status === "failed" ? (
            <span title="Send the last message again">
              <Button size="xs" onPress={() => send(lastUserText(entries) || PANEL_TEXTS.retryFiles)}>
                {PANEL_TEXTS.retry}
              </Button>
            </span>
          ) : null}
          <span title="Hide from the board">
            <Button size="xs" intent="ghost" onPress={() => void sessions.archiveSession(session.id)}>
              Archive
            </Button>
          </span>
          <span title="Start another session (free prompt, optional selection)">
            <Button size="xs" intent="ghost" onPress={openNewSessionForm}>
              {PANEL_TEXTS.newSession}
            </Button>
          </span>
        </div>
        <Anchors anchors={asList(session.anchors)} label="Session anchors" />
        {plain ? <SessionSettings session={session} /> : null}
        {session.status === "failed" && session.error ? (
          <div title={session.error.code}>
            <NoteBanner intent="danger">
              <p>{session.error.message}</p>
              <Collapsible title="Log">
                <pre className="zorvi-caption whitespace-pre-wrap">
                  {(session.error.log_tail ?? []).join("\n")}
                </pre>
              </Collapsible>
            </NoteBanner>
          </div>
        ) : null}
      </div>
      <Transcript session={session} />
      <MessageBox session={session} />
    </DropArea>
  );
}
