// A session's follow toggle, for the assistant's board and chat: pressing it
// follows the session live, or stops following it.
import { ToggleButton } from "../ui/Button";
import { useAssistantStore } from "./assistantStore";
import { followToggle } from "./followRules";
import { follow } from "./followInstance";
import { followable, type SessionRecord } from "./sessionRules";

export function FollowToggle({ session, compact = false }: { session: SessionRecord; compact?: boolean }) {
  const followedId = useAssistantStore((s) => s.follow?.sessionId ?? null);
  const toggle = followToggle({ ...session, followable: followable(session) }, followedId, compact);
  if (!toggle) return null;
  return (
    <span title={toggle.tip} data-follow-ignore>
      <ToggleButton
        size="xs"
        intent="outline"
        aria-label={toggle.label}
        isSelected={toggle.selected}
        onChange={() => follow.toggle(session)}
      >
        {toggle.text}
      </ToggleButton>
    </span>
  );
}
