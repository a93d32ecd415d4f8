// A session's proposal ready for review in the chat: its ops, summary and renders, and the
// decisions on it.
import { asRecord, asText } from "../base/json";
import { Markdown } from "../markdown/Markdown";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { assistantState } from "./assistantStore";
import { PANEL_TEXTS } from "./panelRules";
import type { SessionRecord } from "./sessionRules";
import { sessions } from "./sessions";
import { Collapsible, DigestImage } from "./PanelParts";
import { plural } from "../base/words";

function Renders({ session, renders }: { session: SessionRecord; renders: Record<string, unknown> }) {
  return (
    <div className="flex gap-2">
      {(["before", "after"] as const).map((k) => (
        <figure key={k} className="flex flex-col gap-0.5">
          <figcaption className="zorvi-caption">{k === "before" ? "Before" : "After"}</figcaption>
          {typeof renders[k] === "string" ? (
            <DigestImage sessionId={session.id} sha={renders[k] as string} alt={k} />
          ) : (
            <span className="zorvi-caption text-fg-subtle">no render</span>
          )}
        </figure>
      ))}
    </div>
  );
}

export function ReviewCard({
  summary,
  session,
  latest,
}: {
  summary: unknown;
  session: SessionRecord;
  latest: boolean;
}) {
  const s = asRecord(summary);
  const docId = useMainStore((st) => st.docId);
  const count = typeof s.op_count === "number" ? s.op_count : 0;
  const other =
    typeof s.doc_id === "string" && s.doc_id !== docId && s.doc_name ? " in " + asText(s.doc_name) : "";
  const names = Object.entries(asRecord(s.op_names)).map(([n, c]) =>
    Number(c) > 1 ? n + " ×" + String(c) : n,
  );
  const open = latest && session.status === "review";
  return (
    <div className="flex flex-col gap-1 rounded-control border border-success/40 p-2">
      <p className="zorvi-label text-fg">Ready for review</p>
      <p className="zorvi-caption">
        {plural(count, "op") + " on " + asText(s.branch || session.branch) + other}
      </p>
      {s.text ? (
        <Collapsible title="Summary">
          <Markdown text={asText(s.text)} />
        </Collapsible>
      ) : null}
      {names.length ? <p className="zorvi-caption">{names.join(", ")}</p> : null}
      <Renders session={session} renders={asRecord(s.renders)} />
      {open ? (
        <div className="flex flex-wrap gap-2">
          <Button size="xs" intent="primary" onPress={() => void sessions.reviewDecision(session, true)}>
            Accept
          </Button>
          <Button size="xs" intent="ghost" onPress={() => void sessions.reviewDecision(session, false)}>
            Reject
          </Button>
          <Button
            size="xs"
            intent="ghost"
            onPress={() => {
              const drafts = assistantState().drafts;
              if (!drafts[session.id]?.trim())
                assistantState().set({ drafts: { ...drafts, [session.id]: PANEL_TEXTS.pleaseChange } });
              requestAnimationFrame(() => document.getElementById("assistant-message")?.focus());
            }}
          >
            Ask for changes
          </Button>
          <Button size="xs" intent="ghost" onPress={() => void sessions.openChangeSet(session)}>
            Open change set
          </Button>
        </div>
      ) : latest && session.status !== "review" ? (
        <p className="zorvi-caption text-fg-muted">Change set closed.</p>
      ) : null}
    </div>
  );
}
