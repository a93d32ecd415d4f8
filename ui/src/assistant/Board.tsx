// The board of the active document's sessions: a column per status, a card per session, and
// the new-session form.
import { useMemo } from "react";
import { Settings } from "lucide-react";
import { asList } from "../base/json";
import { useMainStore } from "../store";
import { Button, IconButton } from "../ui/Button";
import { Badge } from "../ui/Feedback";
import { assistantState, useAssistantStore } from "./assistantStore";
import { FollowToggle } from "./FollowToggle";
import { cardStatus, cardTags, PANEL_TEXTS } from "./panelRules";
import { boardColumns, formatCost, type SessionRecord } from "./sessionRules";
import { sessions } from "./sessions";
import { NewSessionForm } from "./NewSessionForm";
import { statusLabel, ProviderWarningView, Anchors } from "./PanelParts";

function useDocSessions(): SessionRecord[] {
  const docId = useMainStore((s) => s.docId);
  const all = useAssistantStore((s) => s.sessions);
  return useMemo(
    () => Object.values(all).filter((s) => s.doc_id === docId || (docId !== null && s.docs?.includes(docId))),
    [all, docId],
  );
}

const dateTime = (seconds: number) =>
  new Date(seconds * 1000).toLocaleString("en-US", { dateStyle: "medium", timeStyle: "short" });

function ageText(seconds: number): string {
  const elapsed = Date.now() / 1000 - seconds;
  if (elapsed < 45) return "just now";
  if (elapsed < 3600) return Math.round(elapsed / 60) + " min ago";
  if (elapsed < 86_400) return Math.round(elapsed / 3600) + " h ago";
  return new Date(seconds * 1000).toLocaleDateString("en-US");
}

function SessionCard({ session }: { session: SessionRecord }) {
  const open = () => sessions.openChat(session.id);
  const cost = typeof session.cost_usd === "number" ? session.cost_usd : 0;
  const at = session.last_activity ?? session.updated_at;
  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={session.title || session.id}
      className="flex cursor-pointer flex-col gap-1 rounded-control border border-hairline p-2 hover:bg-raised"
      onClick={open}
      onKeyDown={(e) => {
        if (e.target !== e.currentTarget) return;
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          open();
        }
      }}
    >
      <div className="flex items-center gap-1">
        <span className="zorvi-label min-w-0 flex-1 truncate text-fg">{session.title || session.id}</span>
        <Badge>{cardStatus(session, statusLabel(session.status))}</Badge>
      </div>
      <div className="flex flex-wrap items-center gap-1">
        {cardTags(session).map((t) => (
          <Badge key={t} intent="info">
            {t}
          </Badge>
        ))}
      </div>
      <Anchors anchors={asList(session.anchors)} />
      <div className="zorvi-caption flex flex-wrap items-center gap-2 text-fg-subtle">
        {at ? <span title={dateTime(at)}>{ageText(at)}</span> : null}
        {cost > 0 ? <span title="Cost so far">{formatCost(cost)}</span> : null}
        {session.branch ? <span title="Proposal branch">{session.branch}</span> : null}
        <FollowToggle session={session} compact />
      </div>
    </div>
  );
}

const COUNT_INTENT: Record<string, "warning" | "success" | "danger" | undefined> = {
  "Needs you": "warning",
  Review: "success",
  Failed: "danger",
};

export const openNewSessionForm = () =>
  assistantState().set({ view: "board", composer: { prompt: "", attach: true, screenshot: true } });

export function Board() {
  const docId = useMainStore((s) => s.docId);
  const list = useDocSessions();
  const composer = useAssistantStore((s) => s.composer);
  const osNotify = useAssistantStore((s) => s.osNotify);
  const columns = boardColumns(list, docId).filter((c) => c.sessions.length > 0);
  return (
    <div className="flex flex-col">
      <div className="flex items-center gap-2 border-b border-hairline px-3 py-2">
        <label className="zorvi-body-s flex items-center gap-2" title={PANEL_TEXTS.notifyHint}>
          <input
            type="checkbox"
            checked={osNotify}
            onChange={(e) => void sessions.enableOsNotifications(e.target.checked)}
          />
          {PANEL_TEXTS.notify}
        </label>
        <div className="flex-1" />
        {composer ? null : (
          <Button size="xs" onPress={openNewSessionForm}>
            {PANEL_TEXTS.newSession}
          </Button>
        )}
        <IconButton
          size="sq-sm"
          icon={<Settings size={14} aria-hidden />}
          label={PANEL_TEXTS.settingsButton}
          tip={PANEL_TEXTS.settingsTip}
          onPress={() => assistantState().set({ view: "settings" })}
        />
      </div>
      <ProviderWarningView />
      <NewSessionForm />
      {columns.length === 0 && !composer ? (
        <p className="zorvi-body-s px-3 py-4 text-fg-subtle">{PANEL_TEXTS.empty}</p>
      ) : null}
      {columns.map((column) => (
        <section key={column.label} aria-label={column.label} className="flex flex-col gap-1 px-3 py-2">
          <h3 className="zorvi-label flex items-center gap-1 text-fg">
            {column.label}
            <Badge intent={COUNT_INTENT[column.label]}>{column.sessions.length}</Badge>
          </h3>
          {column.sessions.map((s) => (
            <SessionCard key={s.id} session={s} />
          ))}
        </section>
      ))}
    </div>
  );
}
