// What is drawn over everything: dialogs by request kind, the save question
// of closing tabs, the menus, and the toasts of the main store.
import { useEffect, useRef } from "react";
import { QUESTION_TEXTS, useTabsStore } from "../session";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { ModalDialog } from "../ui/Dialog";
import { useToast } from "../ui/services";
import { VIEWPORT_DIALOGS, dialogIdentity } from "./MainColumn";
import { dialogSlot, Slot } from "../registry/slots";
import { toastContent } from "../ui/toasts";

function FrameDialog() {
  const dialog = useMainStore((s) => s.dialog);
  if (!dialog || VIEWPORT_DIALOGS.includes(dialog.kind)) return null;
  return <Slot key={dialogIdentity(dialog)} name={dialogSlot(dialog.kind)} />;
}

function SaveQuestion() {
  const question = useTabsStore((s) => s.question);
  return (
    <ModalDialog
      alert
      // Escape dismisses the question, which answers "cancel".
      dismissable
      isOpen={question !== null}
      onOpenChange={(open) => !open && question?.answer("cancel")}
      title={QUESTION_TEXTS.heading(question?.title ?? null)}
      size="sm"
      footer={
        <>
          <Button intent="ghost" onPress={() => question?.answer("cancel")}>
            {QUESTION_TEXTS.cancel}
          </Button>
          <Button intent="outline" onPress={() => question?.answer("discard")}>
            {QUESTION_TEXTS.discard}
          </Button>
          <Button autoFocus onPress={() => question?.answer("save")}>
            {QUESTION_TEXTS.save}
          </Button>
        </>
      }
    >
      <p>{QUESTION_TEXTS.body}</p>
    </ModalDialog>
  );
}

/** Mirrors the main store's toasts into the toast presenter; the store times them out. */
function StoreToasts() {
  const toasts = useMainStore((s) => s.toasts);
  const service = useToast();
  const shown = useRef(new Map<number, string>());
  useEffect(() => {
    const ids = new Set(toasts.map((t) => t.id));
    for (const [id, key] of shown.current) {
      if (!ids.has(id)) {
        shown.current.delete(id);
        service.close(key);
      }
    }
    for (const toast of toasts) {
      if (shown.current.has(toast.id)) continue;
      const content = toastContent(toast);
      const key = service.add({
        ...content,
        timeout: 0,
        onClose: () => {
          if (shown.current.delete(toast.id)) mainState().dismissToast(toast.id);
        },
      });
      shown.current.set(toast.id, key);
    }
  }, [toasts, service]);
  return null;
}

export function Overlays() {
  return (
    <>
      <FrameDialog />
      <SaveQuestion />
      <Slot name="dialogs" />
      <Slot name="menus" />
      <StoreToasts />
    </>
  );
}
