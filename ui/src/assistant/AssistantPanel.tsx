// The assistant's side panel: the board of the document's sessions with the
// new-session form, the chat of one session, and the assistant settings. It
// shows what the sessions module keeps and calls its operations.
import { useEffect } from "react";
import { useShallow } from "zustand/react/shallow";
import { asRecord, asText } from "../base/json";
import { frameState } from "../store";
import { SidePanel } from "../ui/SidePanel";
import { assistantState, useAssistantStore, type ProviderStatus } from "./assistantStore";
import { PANEL_TEXTS } from "./panelRules";
import { poweredBy, type SessionRecord } from "./sessionRules";
import { sessions } from "./sessions";
import { Board } from "./Board";
import { Chat } from "./Chat";
import { ProviderWarningView } from "./PanelParts";
import { SettingsView } from "./SettingsView";

export function toggleAssistantPanel(): void {
  frameState().togglePanel("assistant");
}

function panelPoweredBy(
  session: SessionRecord | null,
  provider: ProviderStatus | null,
  settings: unknown,
): string | null {
  if (session) return poweredBy(session.provider, asText(session.model) || null);
  const id = asText(asRecord(settings).default_provider) || provider?.provider;
  if (!id && !provider) return null;
  return poweredBy(id, provider?.model ?? null);
}

export function AssistantPanel() {
  const [view, activeId, supported, provider, settings] = useAssistantStore(
    useShallow((s) => [s.view, s.activeId, s.supported, s.provider, s.settings]),
  );
  const session = useAssistantStore((s) => (activeId ? (s.sessions[activeId] ?? null) : null));
  useEffect(() => {
    const s = assistantState();
    s.set({ open: true });
    // Without the assistant on this server, the panel asks nothing more.
    if (s.supported !== false) {
      if (!s.provider) void sessions.loadProvider(false);
      if (!s.settings) void sessions.loadSettings();
    }
    return () => assistantState().set({ open: false });
  }, []);
  const chat = view === "chat" && session !== null;
  const by = panelPoweredBy(chat ? session : null, provider, settings);
  return (
    <SidePanel
      id="assistant"
      label={PANEL_TEXTS.label}
      closeLabel={PANEL_TEXTS.close}
      onClose={toggleAssistantPanel}
      defaultWidth={380}
      title={
        <div className="flex min-w-0 items-baseline gap-2">
          <h2 className="zorvi-title text-fg">{PANEL_TEXTS.brand}</h2>
          {by ? <span className="zorvi-caption truncate text-fg-subtle">{by}</span> : null}
        </div>
      }
    >
      {/* A server without the assistant is told so, and nothing that would ask it is offered. */}
      {supported === false ? (
        <ProviderWarningView />
      ) : chat ? (
        <Chat session={session} />
      ) : view === "settings" ? (
        <SettingsView />
      ) : (
        <Board />
      )}
    </SidePanel>
  );
}
