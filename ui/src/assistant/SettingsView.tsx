// The assistant settings: the default provider, the local model, the Claude API key and
// model, and each provider's state.
import { useEffect, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { asRecord, asText } from "../base/json";
import { Button } from "../ui/Button";
import { FIELD } from "../ui/plainFields";
import { assistantState, useAssistantStore } from "./assistantStore";
import { PANEL_TEXTS, providerStateLine, keyStatusText } from "./panelRules";
import { PROVIDERS, readKeyInfo } from "./sessionRules";
import { sessions } from "./sessions";

function StateLine({ provider }: { provider: string }) {
  const status = useAssistantStore((s) => s.providerStatus[provider]);
  const [checking, setChecking] = useState(false);
  return (
    <div className="zorvi-caption flex items-center gap-2">
      <span className="flex-1">{providerStateLine(status as Record<string, unknown> | undefined)}</span>
      <Button
        size="xs"
        intent="ghost"
        isDisabled={checking}
        onPress={async () => {
          setChecking(true);
          await sessions.loadProvider(true, provider);
          setChecking(false);
        }}
      >
        {checking ? "Checking…" : "Check"}
      </Button>
    </div>
  );
}

export function SettingsView() {
  const settings = useAssistantStore((s) => s.settings);
  const [showThinking, followNew] = useAssistantStore(useShallow((s) => [s.showThinking, s.followNew]));
  const [local, setLocal] = useState<Record<string, unknown> | null>(null);
  const [apiModel, setApiModel] = useState<string | null>(null);
  // The key is read from the field when saved and never held in the page's state: a
  // controlled field would also write it into the DOM as the field's value attribute.
  const keyField = useRef<HTMLInputElement>(null);
  const [keyTyped, setKeyTyped] = useState(false);
  const [models, setModels] = useState<string[]>([]);
  useEffect(() => {
    if (assistantState().supported === false) return;
    void sessions.loadSettings();
    for (const p of PROVIDERS) void sessions.loadProvider(false, p.id);
  }, []);
  const back = (
    <Button size="xs" intent="ghost" onPress={() => sessions.openBoard()}>
      Sessions
    </Button>
  );
  if (!settings)
    return (
      <div className="flex flex-col gap-2 px-3 py-2">
        {back}
        <p className="zorvi-body-s">{PANEL_TEXTS.settingsUnavailable}</p>
      </div>
    );
  const savedLocal = asRecord(settings.local);
  const shownLocal = local ?? savedLocal;
  const api = asRecord(settings.claude_api);
  const keyInfo = readKeyInfo(api.key);
  const localChanged = local !== null && JSON.stringify(local) !== JSON.stringify(savedLocal);
  const modelChanged = apiModel !== null && apiModel.trim() !== asText(api.model);
  const save = async () => {
    const change: Record<string, unknown> = {
      local: shownLocal,
      claude_api: { model: apiModel?.trim() || asText(api.model) },
    };
    if (await sessions.configure(change)) {
      setLocal(null);
      setApiModel(null);
    }
  };
  const setLocalField = (k: string, v: unknown) => setLocal({ ...shownLocal, [k]: v });
  return (
    <section aria-label="Assistant settings" className="flex flex-col gap-3 px-3 py-2">
      {back}
      <label className="zorvi-caption flex flex-col gap-0.5">
        Default provider
        <select
          className={FIELD}
          value={asText(settings.default_provider) || "claude-code"}
          onChange={(e) => void sessions.configure({ default_provider: e.target.value })}
        >
          {PROVIDERS.map((p) => (
            <option key={p.id} value={p.id}>
              {p.label}
            </option>
          ))}
        </select>
        <span className="text-fg-subtle">
          New sessions use this provider unless you pick another one when you start them.
        </span>
      </label>
      <label className="zorvi-body-s flex items-center gap-2">
        <input
          type="checkbox"
          checked={showThinking}
          onChange={(e) => assistantState().setShowThinking(e.target.checked)}
        />
        {"Show the assistant's thinking in the chat (collapsed)"}
      </label>
      <label className="zorvi-body-s flex items-center gap-2">
        <input
          type="checkbox"
          checked={followNew}
          onChange={(e) => assistantState().setFollowNew(e.target.checked)}
        />
        Follow new sessions live in the viewport
      </label>
      <fieldset className="flex flex-col gap-1">
        <legend className="zorvi-label">Local model (Ollama / LM Studio)</legend>
        <label className="zorvi-caption flex flex-col gap-0.5">
          Server URL
          <input
            className={FIELD}
            placeholder="http://127.0.0.1:11434/v1"
            value={asText(shownLocal.base_url)}
            onChange={(e) => setLocalField("base_url", e.target.value)}
          />
          <span className="text-fg-subtle">
            OpenAI-compatible endpoint: Ollama http://127.0.0.1:11434/v1, LM Studio http://127.0.0.1:1234/v1.
            The assistant needs a context of at least 16k tokens (tools and instructions take about 6k): start
            Ollama with OLLAMA_CONTEXT_LENGTH=32768, or set the context length of the model in LM Studio.
          </span>
        </label>
        <label className="zorvi-caption flex flex-col gap-0.5">
          Model
          <select
            className={FIELD}
            value={asText(shownLocal.model)}
            onChange={(e) => setLocalField("model", e.target.value || null)}
          >
            <option value="">First model the server lists</option>
            {[...new Set([...models, ...(asText(shownLocal.model) ? [asText(shownLocal.model)] : [])])].map(
              (m) => (
                <option key={m} value={m}>
                  {m}
                </option>
              ),
            )}
          </select>
        </label>
        <Button
          size="xs"
          onPress={async () => {
            if (localChanged || modelChanged) await save();
            setModels(await sessions.listModels("local"));
          }}
        >
          Load models
        </Button>
        <label className="zorvi-body-s flex items-center gap-2">
          <input
            type="checkbox"
            checked={shownLocal.vision === true}
            onChange={(e) => setLocalField("vision", e.target.checked)}
          />
          The model reads images (screenshots, renders)
        </label>
        <StateLine provider="local" />
      </fieldset>
      <fieldset className="flex flex-col gap-1">
        <legend className="zorvi-label">Claude API</legend>
        <p className="zorvi-caption">{keyStatusText(keyInfo)}</p>
        <label className="zorvi-caption flex flex-col gap-0.5">
          Anthropic API key
          <input
            className={FIELD}
            type="password"
            autoComplete="off"
            placeholder={keyInfo.set ? "Enter a new key to replace it" : "sk-ant-…"}
            ref={keyField}
            onInput={(e) => setKeyTyped(e.currentTarget.value.trim() !== "")}
          />
          <span className="text-fg-subtle">
            {
              "Your own key from the Anthropic Console. Talvo never shows it again and never uses the Claude app's login."
            }
          </span>
        </label>
        <div className="flex gap-2">
          <Button
            size="xs"
            isDisabled={!keyTyped}
            onPress={() => {
              const field = keyField.current;
              const key = field?.value.trim() ?? "";
              // Emptied at once, whether or not the backend takes it: to be typed again after a failure.
              if (field) field.value = "";
              setKeyTyped(false);
              if (key) void sessions.setKey(key);
            }}
          >
            Save key
          </Button>
          {keyInfo.set ? (
            <Button size="xs" intent="ghost" onPress={() => void sessions.setKey(null)}>
              Remove key
            </Button>
          ) : null}
        </div>
        <label className="zorvi-caption flex flex-col gap-0.5">
          Claude model
          <input
            className={FIELD}
            placeholder="claude-opus-5"
            value={apiModel ?? asText(api.model)}
            onChange={(e) => setApiModel(e.target.value)}
          />
        </label>
        <StateLine provider="claude-api" />
      </fieldset>
      <fieldset className="flex flex-col gap-1">
        <legend className="zorvi-label">Claude (signed-in Claude app)</legend>
        <p className="zorvi-caption">
          Uses the Claude command line app you are signed in to on this computer.
        </p>
        <StateLine provider="claude-code" />
      </fieldset>
      <Button
        size="xs"
        intent="primary"
        isDisabled={!localChanged && !modelChanged}
        onPress={() => void save()}
      >
        Save settings
      </Button>
    </section>
  );
}
