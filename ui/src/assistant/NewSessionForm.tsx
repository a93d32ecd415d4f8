// The form that starts a session: its prompt, provider, model, selection and attachments.
import { useState } from "react";
import { useSelectionStore } from "../selection";
import { Button } from "../ui/Button";
import { FIELD } from "../ui/plainFields";
import { pasteLook, textBoxClass } from "../ui/textFields";
import { assistantState, DRAFT_KEY, useAssistantStore } from "./assistantStore";
import { wireAttachments } from "./attachments";
import { PANEL_TEXTS } from "./panelRules";
import { PROVIDERS } from "./sessionRules";
import { sessions } from "./sessions";
import { useAttachments, AttachmentList, AttachButton, DropArea, pastedFiles } from "./AttachmentViews";
import { ModelControls } from "./ModelControls";
import { isSubmit, ProviderWarningView } from "./PanelParts";
import { asText } from "../base/json";

export function NewSessionForm() {
  const composer = useAssistantStore((s) => s.composer);
  const settings = useAssistantStore((s) => s.settings);
  const selected = useSelectionStore((s) => s.selection.length);
  const files = useAttachments(DRAFT_KEY);
  const [busy, setBusy] = useState(false);
  if (!composer) return null;
  const draft = composer as {
    prompt?: string;
    attach?: boolean;
    screenshot?: boolean;
    provider?: string;
    model?: string | null;
    effort?: string | null;
  };
  const update = (change: Record<string, unknown>) =>
    assistantState().set((s) => ({ composer: s.composer ? { ...s.composer, ...change } : s.composer }));
  const close = () => {
    files.clear();
    assistantState().set({ composer: null });
  };
  const provider = draft.provider ?? (settings ? asText(settings.default_provider) || "claude-code" : null);
  const attach = draft.attach !== false;
  const prompt = draft.prompt ?? "";
  const canStart = !busy && (prompt.trim() !== "" || files.list.length > 0);
  const start = async () => {
    if (!canStart) return;
    setBusy(true);
    try {
      const record = await sessions.createSession({
        prompt,
        attachments: wireAttachments(files.list),
        context:
          attach && selected > 0 ? { attach: true, screenshot: draft.screenshot !== false } : undefined,
        ...(settings && provider ? { provider } : {}),
        model: draft.model ?? undefined,
        effort: draft.effort ?? undefined,
      });
      if (record) close();
    } finally {
      setBusy(false);
    }
  };
  return (
    <DropArea add={files.add} enabled label={PANEL_TEXTS.newSession} className="border-b border-hairline">
      <div
        className="flex flex-col gap-2 px-3 py-2"
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.stopPropagation();
            close();
          }
        }}
      >
        <textarea
          aria-label="Prompt"
          className={textBoxClass(FIELD + " h-auto py-1", prompt)}
          rows={3}
          autoFocus
          placeholder={PANEL_TEXTS.promptPlaceholder}
          value={prompt}
          onChange={(e) => update({ prompt: e.target.value })}
          onPaste={(e) => {
            pasteLook(e);
            const pasted = pastedFiles(e);
            if (pasted.length) {
              e.preventDefault();
              void files.add(pasted);
            }
          }}
          onKeyDown={(e) => {
            if (isSubmit(e)) {
              e.preventDefault();
              void start();
            }
          }}
        />
        {settings && provider ? (
          <>
            <select
              className={FIELD}
              aria-label="Provider"
              value={provider}
              onChange={(e) => {
                update({ provider: e.target.value, model: null });
                void sessions.loadProvider(false, e.target.value);
              }}
            >
              {PROVIDERS.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.label}
                </option>
              ))}
            </select>
            <ProviderWarningView provider={provider} />
            <ModelControls
              provider={provider}
              model={draft.model ?? null}
              effort={draft.effort ?? null}
              onModel={(model) => update({ model })}
              onEffort={(effort) => update({ effort })}
            />
          </>
        ) : null}
        <label className="zorvi-body-s flex items-center gap-2">
          <input
            type="checkbox"
            checked={attach && selected > 0}
            disabled={selected === 0}
            onChange={(e) => update({ attach: e.target.checked })}
          />
          {"Attach selection" + (selected > 0 ? " (" + selected + ")" : " (nothing selected)")}
        </label>
        <label className="zorvi-body-s flex items-center gap-2">
          <input
            type="checkbox"
            checked={draft.screenshot !== false}
            disabled={!attach || selected === 0}
            onChange={(e) => update({ screenshot: e.target.checked })}
          />
          Screenshot
        </label>
        <AttachmentList list={files.list} remove={files.remove} />
        <div className="flex items-center gap-2">
          <AttachButton add={files.add} />
          <span className="zorvi-caption flex-1 text-fg-subtle">{PANEL_TEXTS.submitHint}</span>
          <Button size="xs" intent="ghost" onPress={close}>
            {PANEL_TEXTS.cancel}
          </Button>
          <Button size="xs" intent="primary" isDisabled={!canStart} onPress={() => void start()}>
            {busy ? PANEL_TEXTS.starting : PANEL_TEXTS.start}
          </Button>
        </div>
      </div>
    </DropArea>
  );
}
