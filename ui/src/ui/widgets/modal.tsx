// Modal dialogs: header, body and footer; alert dialogs ask a question.
import type { ReactNode } from "react";
import { X } from "lucide-react";
import { Dialog as AriaDialog, Heading, Modal, ModalOverlay } from "react-aria-components";
import { IconButton } from "../Button";
import { tv } from "../cx";

const modal = tv({
  base: "flex max-h-[calc(100vh-32px)] w-full flex-col rounded-surface bg-card text-fg shadow-overlay outline-none",
  variants: {
    size: {
      sm: "max-w-sm",
      md: "max-w-md",
      lg: "max-w-lg",
      xl: "max-w-xl",
      "2xl": "max-w-2xl",
      "3xl": "max-w-3xl",
    },
  },
  defaultVariants: { size: "md" },
});

export type DialogSize = "sm" | "md" | "lg" | "xl" | "2xl" | "3xl";

export interface ModalDialogProps {
  title: ReactNode;
  /** Accessible name when the title is not plain text. */
  label?: string;
  isOpen: boolean;
  onOpenChange?: (open: boolean) => void;
  size?: DialogSize;
  /** Alert dialogs ask a question: no close button, not dismissed by a click outside. */
  alert?: boolean;
  dismissable?: boolean;
  closeButton?: boolean;
  footer?: ReactNode;
  testId?: string;
  children?: ReactNode;
  className?: string;
}

/**
 * A control that is disabled while it has focus (a button busy with its own press) drops the focus
 * to the page, out of the dialog, where Escape and Tab no longer reach it: it goes back to the dialog.
 */
function keepFocusInside(event: FocusEvent) {
  const inner = event.currentTarget as HTMLElement;
  if (event.relatedTarget !== null) return;
  const dialog = inner.closest<HTMLElement>("[role=dialog], [role=alertdialog]");
  requestAnimationFrame(() => {
    if (dialog?.isConnected && document.activeElement === document.body) dialog.focus();
  });
}

/**
 * Listens on the element itself: the focus a disabled control drops may leave while the page's
 * own event delegation does not deliver it (the control is being updated as it blurs).
 */
function keepingFocus(inner: HTMLDivElement | null) {
  if (!inner) return;
  inner.addEventListener("focusout", keepFocusInside);
  return () => inner.removeEventListener("focusout", keepFocusInside);
}

export function ModalDialog({
  title,
  label,
  isOpen,
  onOpenChange,
  size,
  alert = false,
  dismissable = !alert,
  closeButton = !alert,
  footer,
  testId,
  children,
  className,
}: ModalDialogProps) {
  return (
    <ModalOverlay
      isOpen={isOpen}
      onOpenChange={onOpenChange}
      isDismissable={dismissable}
      isKeyboardDismissDisabled={!dismissable && alert}
      className="fixed inset-0 z-50 flex items-center justify-center bg-overlay p-4"
    >
      <Modal className={modal({ size, className })}>
        <AriaDialog
          role={alert ? "alertdialog" : "dialog"}
          aria-label={label}
          data-testid={testId}
          className="flex min-h-0 flex-col outline-none"
        >
          {({ close }) => (
            <div className="flex min-h-0 flex-1 flex-col" ref={keepingFocus}>
              <header className="flex items-center gap-2 px-4 pt-3.5 pb-2">
                <Heading slot="title" className="zorvi-title flex-1">
                  {title}
                </Heading>
                {closeButton ? (
                  <IconButton icon={<X size={16} />} label="Close" size="sq-sm" onPress={close} />
                ) : null}
              </header>
              <div className="zorvi-body zorvi-scrollbar min-h-0 flex-1 overflow-auto px-4 pb-3 text-fg-muted">
                {children}
              </div>
              {footer ? (
                <footer className="flex justify-end gap-2 border-t border-hairline px-4 py-3">
                  {footer}
                </footer>
              ) : null}
            </div>
          )}
        </AriaDialog>
      </Modal>
    </ModalOverlay>
  );
}
