// Modal dialogs (header, body, footer), the alert dialog for questions, and
// the confirm service built on it.
import { useCallback, useMemo, useRef, useState, type ReactNode } from "react";
import { Button } from "./Button";
import { cx } from "./cx";
import { lateWidget } from "./lateWidgets";
import { ConfirmContext, type ConfirmOptions } from "./services";

export type { DialogSize, ModalDialogProps } from "./widgets/modal";

/** Drawn from the widgets' chunk, asked for once a dialog is first open. */
export const ModalDialog = lateWidget("ModalDialog", (props) => props.isOpen === true);

/** Serves `useConfirm`: one question at a time, answered true by the confirm button. */
export function ConfirmProvider({ children }: { children: ReactNode }) {
  const [question, setQuestion] = useState<ConfirmOptions | null>(null);
  const resolver = useRef<((answer: boolean) => void) | null>(null);

  const answer = useCallback((value: boolean) => {
    resolver.current?.(value);
    resolver.current = null;
    setQuestion(null);
  }, []);

  const confirm = useCallback((options: ConfirmOptions) => {
    resolver.current?.(false);
    setQuestion(options);
    return new Promise<boolean>((resolve) => {
      resolver.current = resolve;
    });
  }, []);

  const value = useMemo(() => confirm, [confirm]);
  return (
    <ConfirmContext.Provider value={value}>
      {children}
      <ModalDialog
        alert
        isOpen={question !== null}
        onOpenChange={(open) => !open && answer(false)}
        title={question?.title ?? ""}
        size="sm"
        footer={
          <>
            <Button intent="ghost" onPress={() => answer(false)}>
              {question?.cancelLabel ?? "Cancel"}
            </Button>
            <Button intent={question?.intent ?? "primary"} autoFocus onPress={() => answer(true)}>
              {question?.confirmLabel ?? "Confirm"}
            </Button>
          </>
        }
      >
        {question?.message ? <p className={cx("whitespace-pre-line")}>{question.message}</p> : null}
      </ModalDialog>
    </ConfirmContext.Provider>
  );
}
