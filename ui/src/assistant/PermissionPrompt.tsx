// A request of the assistant in the chat: a question to answer or skip, or a permission to
// allow once, always or deny, and what became of it.
import { useState } from "react";
import { asList, asText } from "../base/json";
import { Button } from "../ui/Button";
import { FIELD } from "../ui/plainFields";
import {
  alwaysAllow,
  answerState,
  permissionIntro,
  permissionOutcome,
  questionIntro,
  questionOutcome,
  questionsOf,
  toolTitle,
} from "./panelRules";
import type { SessionRecord } from "./sessionRules";
import { sessions } from "./sessions";
import type { PermissionEntry } from "./transcript";

function QuestionPrompt({
  entry,
  session,
  open,
}: {
  entry: PermissionEntry;
  session: SessionRecord;
  open: boolean;
}) {
  const questions = questionsOf(entry.request.question);
  const [answers, setAnswers] = useState<string[]>([]);
  const outcome = questionOutcome(entry, open);
  const state = answerState(questions, answers);
  const given = asList(entry.decision?.answers ?? []);
  const set = (i: number, text: string) =>
    setAnswers((a) => {
      const next = [...a];
      next[i] = text;
      return next;
    });
  const requestId = asText(entry.request.request_id);
  return (
    <div className="flex flex-col gap-2 rounded-control border border-hairline p-2">
      <p className="zorvi-body-s text-fg">{questionIntro(questions.length)}</p>
      {questions.map((q, i) => (
        <fieldset key={i} className="flex flex-col gap-1">
          {q.header ? <legend className="zorvi-label">{q.header}</legend> : null}
          <p className="zorvi-body-s">{q.text}</p>
          {outcome === null
            ? q.options.map((o) => (
                <label key={o.label} title={o.description} className="zorvi-body-s flex items-center gap-1">
                  <input
                    type={q.multiple ? "checkbox" : "radio"}
                    name={entry.key + ":" + i}
                    checked={(answers[i] ?? "").split(", ").includes(o.label)}
                    onChange={(e) => {
                      if (!q.multiple) return set(i, o.label);
                      const now = (answers[i] ?? "").split(", ").filter((x) => x && x !== o.label);
                      set(i, (e.target.checked ? [...now, o.label] : now).join(", "));
                    }}
                  />
                  {o.label}
                </label>
              ))
            : null}
          {outcome === null ? (
            <input
              className={FIELD}
              aria-label="Other…"
              placeholder="Other…"
              onChange={(e) => set(i, e.target.value)}
            />
          ) : given[i] !== undefined ? (
            <p className="zorvi-caption">{"→ " + String(given[i])}</p>
          ) : null}
        </fieldset>
      ))}
      {outcome === null ? (
        <div className="flex gap-2">
          <span title={state.tip}>
            <Button
              size="xs"
              intent="primary"
              isDisabled={!state.enabled}
              onPress={() => void sessions.answerPermission(session.id, requestId, true, false, answers)}
            >
              Answer
            </Button>
          </span>
          <span title="Do not answer: the assistant goes on without the answers">
            <Button
              size="xs"
              intent="ghost"
              onPress={() => void sessions.answerPermission(session.id, requestId, false)}
            >
              Skip
            </Button>
          </span>
        </div>
      ) : (
        <p className="zorvi-caption text-fg-muted">{outcome}</p>
      )}
    </div>
  );
}

export function PermissionPrompt({
  entry,
  session,
  open,
}: {
  entry: PermissionEntry;
  session: SessionRecord;
  open: boolean;
}) {
  if (entry.request.question) return <QuestionPrompt entry={entry} session={session} open={open} />;
  const r = entry.request;
  const t = toolTitle({ name: asText(r.tool_name), server: asText(r.server) || null, input: r.input });
  const always = alwaysAllow(r);
  const requestId = asText(r.request_id);
  return (
    <div className="flex flex-col gap-1 rounded-control border border-warn/40 p-2">
      <p className="zorvi-body-s text-fg">{permissionIntro(r)}</p>
      {t.detail ? <pre className="zorvi-caption whitespace-pre-wrap">{t.detail}</pre> : null}
      {r.blocked_path ? <p className="zorvi-caption">{"Path: " + asText(r.blocked_path)}</p> : null}
      {r.decision_reason ? <p className="zorvi-caption">{asText(r.decision_reason)}</p> : null}
      {entry.decision ? (
        <p className="zorvi-caption text-fg-muted">{permissionOutcome(entry.decision)}</p>
      ) : entry.cancelled || !open ? (
        <p className="zorvi-caption text-fg-muted">No longer open</p>
      ) : (
        <div className="flex flex-wrap gap-2">
          <Button
            size="xs"
            intent="primary"
            onPress={() => void sessions.answerPermission(session.id, requestId, true)}
          >
            Allow
          </Button>
          <span title={always.hint}>
            <Button
              size="xs"
              isDisabled={always.disabled}
              onPress={() => void sessions.answerPermission(session.id, requestId, true, true)}
            >
              {always.text}
            </Button>
          </span>
          <Button
            size="xs"
            intent="ghost"
            onPress={() => void sessions.answerPermission(session.id, requestId, false)}
          >
            Deny
          </Button>
        </div>
      )}
    </div>
  );
}
