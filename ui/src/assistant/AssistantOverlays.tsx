// Over the viewport: the branch view's banner (or the follow banner while
// following) and the prompt of a document the assistant wants to show.
import { Button } from "../ui/Button";
import { useMainStore } from "../store";
import { useAssistantStore } from "./assistantStore";
import { closeBranchView } from "./branchView";
import { activation, useActivationStore } from "./docActivation";
import { branchBanner, followBanner, VIEW_TEXTS } from "./followRules";
import { follow } from "./followInstance";

const BANNER =
  "pointer-events-auto zorvi-body-s flex items-center gap-2 rounded-control bg-elevated px-3 py-1.5 text-fg shadow-float";

function BranchBanner() {
  const view = useAssistantStore((s) => s.branchView);
  const following = useAssistantStore((s) => s.follow);
  const title = useAssistantStore((s) =>
    view?.sessionId ? (s.sessions[view.sessionId]?.title ?? null) : null,
  );
  const followTitle = useAssistantStore((s) =>
    following ? (s.sessions[following.sessionId]?.title ?? null) : null,
  );
  if (following) {
    const loading = Boolean(view && !view.qovr && !view.error);
    return (
      <div role="status" aria-label={VIEW_TEXTS.followLabel} data-follow-ignore className={BANNER}>
        <span>{followBanner({ ...following, title: followTitle, loading })}</span>
        {following.paused ? (
          <Button size="xs" intent="secondary" onPress={() => follow.resume()}>
            Resume
          </Button>
        ) : (
          <Button size="xs" intent="secondary" onPress={() => follow.pause()}>
            Pause
          </Button>
        )}
        <Button size="xs" intent="ghost" onPress={() => follow.stop()}>
          Stop
        </Button>
      </div>
    );
  }
  if (!view) return null;
  return (
    <div role="status" aria-label={VIEW_TEXTS.bannerLabel} className={BANNER}>
      <span>{branchBanner({ ...view, sessionTitle: title })}</span>
      <Button size="xs" intent="secondary" onPress={closeBranchView}>
        {VIEW_TEXTS.back}
      </Button>
    </div>
  );
}

function ActivationPrompt() {
  const current = useActivationStore((s) => s.current);
  useMainStore((s) => s.docId);
  if (!current) return null;
  return (
    <div data-testid="doc-activation" role="status" className={BANNER}>
      {current.pending ? (
        <>
          <span>{VIEW_TEXTS.wantsToShow(current.name)}</span>
          <Button size="xs" onPress={activation.show}>
            Show
          </Button>
          <Button size="xs" intent="ghost" onPress={activation.dismiss}>
            Not now
          </Button>
        </>
      ) : (
        <>
          <span>{VIEW_TEXTS.opened(current.name)}</span>
          <Button size="xs" intent="secondary" onPress={() => void activation.back()}>
            {VIEW_TEXTS.backTo(current.previous?.name ?? null)}
          </Button>
          <Button size="xs" intent="ghost" onPress={activation.dismiss}>
            OK
          </Button>
        </>
      )}
    </div>
  );
}

export function AssistantOverlays() {
  return (
    <div className="pointer-events-none absolute inset-x-0 top-2 z-20 flex flex-col items-center gap-2">
      <BranchBanner />
      <ActivationPrompt />
    </div>
  );
}
