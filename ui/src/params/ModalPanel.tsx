// A movable, resizable panel over a backdrop that takes the pointer: the
// parameter and configuration tables open in it. Escape that no field used
// closes it.
import { useEffect, useRef, type ReactNode } from "react";
import { FloatingPanel } from "../ui/FloatingPanel";

export function ModalPanel({
  title,
  label,
  layoutKey,
  closeLabel,
  onClose,
  testId,
  className,
  footer,
  children,
}: {
  title: ReactNode;
  label: string;
  layoutKey: string;
  closeLabel: string;
  onClose: () => void;
  testId?: string;
  className?: string;
  footer?: ReactNode;
  children: ReactNode;
}) {
  // Fields that use Escape (restoring their text) stop it before it gets here.
  const close = useRef(onClose);
  useEffect(() => {
    close.current = onClose;
  }, [onClose]);
  useEffect(() => {
    const escape = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      event.preventDefault();
      close.current();
    };
    window.addEventListener("keydown", escape);
    return () => window.removeEventListener("keydown", escape);
  }, []);
  return (
    <div className="fixed inset-0 z-50 bg-overlay">
      <FloatingPanel
        title={title}
        label={label}
        layoutKey={layoutKey}
        placement="center"
        overAll
        onClose={onClose}
        closeLabel={closeLabel}
        testId={testId}
        className={className}
        footer={footer}
      >
        {children}
      </FloatingPanel>
    </div>
  );
}
