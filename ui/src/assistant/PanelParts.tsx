// Small parts several views of the assistant's panel share: the provider warning,
// collapsible sections, pictures by digest and anchor buttons, and the texts they write.
import { useEffect, useState, type ReactNode } from "react";
import { Button } from "../ui/Button";
import { NoteBanner } from "../ui/Feedback";
import { assistantState, useAssistantStore } from "./assistantStore";
import { anchorText, PANEL_TEXTS, providerWarning } from "./panelRules";
import { STATUS_LABELS, type SessionStatus } from "./sessionRules";
import { sessions } from "./sessions";

export const isSubmit = (e: { key: string; ctrlKey: boolean; metaKey: boolean }) =>
  e.key === "Enter" && (e.ctrlKey || e.metaKey);

export function statusLabel(status: unknown): string {
  return STATUS_LABELS[status as SessionStatus] ?? String(status ?? "");
}

export function ProviderWarningView({ provider }: { provider?: string }) {
  const supported = useAssistantStore((s) => s.supported);
  const status = useAssistantStore((s) => (provider ? (s.providerStatus[provider] ?? null) : s.provider));
  const warning = providerWarning(supported, status);
  if (!warning) return null;
  return (
    <NoteBanner intent="warning" className="mx-3 my-2">
      <p>{warning.text}</p>
      {warning.retry || warning.settings ? (
        <div className="mt-1 flex gap-2">
          {warning.retry ? (
            <Button size="xs" onPress={() => void sessions.loadProvider(true, status?.provider)}>
              {PANEL_TEXTS.retry}
            </Button>
          ) : null}
          {warning.settings ? (
            <Button size="xs" intent="ghost" onPress={() => assistantState().set({ view: "settings" })}>
              {PANEL_TEXTS.settings}
            </Button>
          ) : null}
        </div>
      ) : null}
    </NoteBanner>
  );
}

export function Collapsible({
  title,
  children,
  open,
}: {
  title: ReactNode;
  children: ReactNode;
  open?: boolean;
}) {
  return (
    <details open={open} className="flex flex-col">
      <summary className="zorvi-caption cursor-pointer text-fg-muted">{title}</summary>
      <div className="pl-3">{children}</div>
    </details>
  );
}

export function DigestImage({
  sessionId,
  sha,
  alt,
  enlarges,
}: {
  sessionId: string;
  sha: string;
  alt: string;
  enlarges?: boolean;
}) {
  const url = useAssistantStore((s) => s.images[sha]);
  const [failed, setFailed] = useState(false);
  const [large, setLarge] = useState(false);
  useEffect(() => {
    if (!url) void sessions.loadImage(sessionId, sha).then((u) => setFailed(u === null));
  }, [sessionId, sha, url]);
  if (url && enlarges)
    return (
      <button type="button" aria-pressed={large} onClick={() => setLarge((l) => !l)} className="text-left">
        <img src={url} alt={alt} className={(large ? "" : "max-h-40 ") + "max-w-full rounded-control"} />
      </button>
    );
  if (url) return <img src={url} alt={alt} className="max-h-40 max-w-full rounded-control" />;
  return (
    <span className="zorvi-caption text-fg-subtle">
      {failed ? "Picture unavailable" : "Loading picture…"}
    </span>
  );
}

export function Anchors({ anchors, label }: { anchors: unknown[]; label?: string }) {
  if (anchors.length === 0) return null;
  return (
    <div aria-label={label} className="flex flex-wrap gap-1">
      {anchors.map((a, i) => (
        <button
          key={i}
          type="button"
          className="zorvi-caption rounded-control border border-hairline px-1"
          onMouseEnter={() => sessions.highlightAnchors([a], "emphasis")}
          onMouseLeave={() => sessions.highlightAnchors([], null)}
          onClick={(e) => {
            e.stopPropagation();
            sessions.highlightAnchors([a], "highlight");
          }}
        >
          {anchorText(a)}
        </button>
      ))}
    </div>
  );
}
