// The header's assistant toggle: how many sessions of the document wait for
// the user, in its name and, when any, as a warning badge.
import { useFrameStore, useMainStore } from "../store";
import { CommandToggle } from "../ui/CommandControls";
import { Badge } from "../ui/Feedback";
import { useAssistantStore } from "./assistantStore";
import { PANEL_TEXTS, poweredBy, toggleTip, waitingCount } from "./panelTexts";

export function AssistantToggle({ icon }: { icon?: React.ReactNode }) {
  const open = useFrameStore((s) => s.panels.assistant);
  const docId = useMainStore((s) => s.docId);
  const n = useAssistantStore((s) => waitingCount(Object.values(s.sessions), docId));
  const by = useAssistantStore((s) => {
    const id = s.settings?.default_provider ?? s.provider?.provider;
    return typeof id === "string" ? poweredBy(id, s.provider?.model ?? null) : null;
  });
  // The count is in the toggle's name; the badge only shows it.
  return (
    <span className="relative inline-flex">
      <CommandToggle
        id="panel.assistant"
        selected={open}
        icon={icon}
        label={PANEL_TEXTS.toggle(n)}
        tip={toggleTip(by)}
      />
      {n > 0 ? (
        <Badge
          intent="warning"
          className="pointer-events-none absolute -top-1 -right-1 px-1 py-0 text-[9px] leading-3"
        >
          {n}
        </Badge>
      ) : null}
    </span>
  );
}
