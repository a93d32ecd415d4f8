// Pieces of the form and freeform panels: sections with a hint, number
// fields that keep a typed value, a debounced preview of typed edits and
// action buttons that preview on hover.

import { useEffect, useRef, type ReactNode } from "react";
import { Button } from "../ui/Button";
import { NullableNumberField, type NullableNumberProps } from "../ui/Field";
import type { Op } from "../session";
import { formSession } from "./formSession";

export const TYPED_PREVIEW_MS = 150;

export function Section({ title, hint, children }: { title: string; hint?: string; children: ReactNode }) {
  return (
    <section
      className="flex flex-col gap-1.5 border-t border-hairline pt-2 first:border-0 first:pt-0"
      aria-label={title}
    >
      <h3 className="zorvi-label text-fg-subtle">{title}</h3>
      {hint ? <p className="zorvi-body-s text-fg-muted">{hint}</p> : null}
      {children}
    </section>
  );
}

export function Field(props: NullableNumberProps) {
  return <NullableNumberField {...props} aria-label={props.label} size="xs" steppers={false} />;
}

/**
 * Previews the op 150 ms after it last changed (nothing for null); answers
 * whether a typed edit is waiting or shown, which the hover preview respects.
 */
export function useTypedPreview(op: Op | null): { pending: () => boolean } {
  const key = op === null ? null : JSON.stringify(op);
  const shown = useRef<string | null>(null);
  useEffect(() => {
    if (key === null) {
      if (shown.current !== null) formSession.clearPreview();
      shown.current = null;
      return;
    }
    const timer = setTimeout(() => {
      shown.current = key;
      formSession.preview(JSON.parse(key) as Op);
    }, TYPED_PREVIEW_MS);
    return () => clearTimeout(timer);
  }, [key]);
  const pendingRef = useRef(false);
  useEffect(() => {
    pendingRef.current = key !== null;
  }, [key]);
  return { pending: () => pendingRef.current };
}

/** A button that applies its op, previewing it while hovered (cleared on leaving unless a typed edit is pending). */
export function ActionButton({
  label,
  op,
  typed,
  onDone,
  ariaLabel,
}: {
  label: string;
  op: Op | null;
  typed?: { pending: () => boolean };
  onDone?: () => void;
  ariaLabel?: string;
}) {
  return (
    <Button
      size="xs"
      intent="secondary"
      aria-label={ariaLabel}
      isDisabled={op === null}
      onHoverStart={() => op && formSession.preview(op)}
      onHoverEnd={() => {
        if (!typed?.pending()) formSession.clearPreview();
      }}
      onPress={async () => {
        if (op && (await formSession.apply(op))) onDone?.();
      }}
    >
      {label}
    </Button>
  );
}
