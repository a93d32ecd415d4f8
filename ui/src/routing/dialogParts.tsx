// What the route dialogs share: the floating panel they stand in, its Cancel / OK
// footer, a labelled text box, a pick button armed in the viewport, and the
// specs of a route kind with their spec and size choice.

import { useEffect, useRef, useState, type ReactNode } from "react";
import { registryState, useInputRegistry, type PickRef } from "../selection";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { FloatingPanel } from "../ui/FloatingPanel";
import { Choice, FIELD, Labelled } from "../ui/plainFields";
import type { Route, RouteKind } from "./routeModel";
import { specsFor, type Spec } from "./routingActions";
import { routingState } from "./routingStore";
import { ROUTING_TEXTS } from "./routingTexts";

export const close = () => routingState().set({ dialog: null });

export function TextBox({
  label,
  value,
  onChange,
  placeholder,
  error,
}: {
  label: string;
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  error?: string | null;
}) {
  return (
    <Labelled label={label}>
      <input
        aria-label={label}
        aria-invalid={error ? true : undefined}
        className={FIELD}
        value={value}
        placeholder={placeholder}
        onChange={(e) => onChange(e.target.value)}
      />
      {error ? <span className="zorvi-caption text-danger">{error}</span> : null}
    </Labelled>
  );
}

/** Cancel and OK (or another word for OK) under a dialog; OK waits for its ops. */
export function Footer({
  ok = "OK",
  disabled,
  onOk,
}: {
  ok?: string;
  disabled?: boolean;
  onOk: () => Promise<unknown>;
}) {
  const [busy, setBusy] = useState(false);
  return (
    <div className="flex justify-end gap-2">
      <Button size="sm" intent="outline" onPress={close}>
        Cancel
      </Button>
      <Button
        size="sm"
        intent="primary"
        isDisabled={disabled || busy}
        onPress={() => {
          setBusy(true);
          void onOk().finally(() => setBusy(false));
        }}
      >
        {ok}
      </Button>
    </div>
  );
}

export function RoutePanel({
  title,
  layoutKey,
  testId,
  footer,
  children,
}: {
  title: string;
  layoutKey: string;
  testId: string;
  footer: ReactNode;
  children: ReactNode;
}) {
  return (
    <FloatingPanel
      title={title}
      layoutKey={layoutKey}
      // The route panel holds the top right corner.
      placement="top"
      onClose={close}
      testId={testId}
      className="w-[360px]"
      footer={footer}
    >
      <div className="flex flex-col gap-2">{children}</div>
    </FloatingPanel>
  );
}

/** A pick input for one anchor (or curve): a button arms it, and the picked value shows beside it. */
export function PickButton({
  id,
  label,
  kinds,
  armed,
  value,
  onPick,
}: {
  id: string;
  label: string;
  kinds: string[];
  armed: boolean;
  value: string | null;
  onPick: (pick: PickRef) => void;
}) {
  const latest = useRef(onPick);
  useEffect(() => {
    latest.current = onPick;
  });
  useEffect(() => {
    registryState().register({
      id,
      kinds,
      refs: [],
      single: true,
      onPick: (pick) => {
        if (!pick) return;
        latest.current(pick);
        if (registryState().active === id) registryState().activate(null);
      },
    });
    if (armed) registryState().activate(id);
    return () => registryState().unregister(id);
    // Registered once per dialog; `armed` only says whether it starts armed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id]);
  const active = useInputRegistry((s) => s.active === id);
  return (
    <Button
      size="sm"
      intent={active ? "primary" : "outline"}
      aria-label={label}
      aria-pressed={active}
      onPress={() => registryState().activate(active ? null : id)}
    >
      {value ?? "—"}
    </Button>
  );
}

/** The specs of a kind for a dialog: null while loading, empty when they failed. */
export function useSpecs(kind: RouteKind): Spec[] | null {
  const docId = useMainStore((s) => s.docId);
  const [specs, setSpecs] = useState<{ kind: RouteKind; list: Spec[] } | null>(null);
  useEffect(() => {
    let live = true;
    specsFor(docId, kind).then(
      (list) => live && setSpecs({ kind, list }),
      () => live && setSpecs({ kind, list: [] }),
    );
    return () => {
      live = false;
    };
  }, [docId, kind]);
  return specs?.kind === kind ? specs.list : null;
}

export function SpecChoice({
  specs,
  spec,
  size,
  onChange,
}: {
  specs: Spec[] | null;
  spec: string;
  size: string;
  onChange: (spec: string, size: string) => void;
}) {
  const chosen = specs?.find((s) => s.id === spec);
  return (
    <div className="flex gap-2">
      <Labelled label="Spec">
        <Choice
          label="Spec"
          className="min-w-40"
          value={spec}
          options={
            specs === null
              ? [["", ROUTING_TEXTS.loadingSpecs] as const]
              : [
                  ...(spec === "" || !chosen ? [["", ""] as const] : []),
                  ...specs.map((s) => [s.id, s.title] as const),
                ]
          }
          onChange={(id) => onChange(id, specs?.find((s) => s.id === id)?.sizes[0] ?? "")}
        />
      </Labelled>
      <Labelled label="Size">
        <Choice
          label="Size"
          className="min-w-24"
          value={size}
          options={[
            ...(chosen?.sizes.includes(size) ? [] : [[size, size] as const]),
            ...(chosen?.sizes ?? []).map((s) => [s, s] as const),
          ]}
          onChange={(s) => onChange(spec, s)}
        />
      </Labelled>
    </div>
  );
}

export const segmentLabel = (route: Route, id: string) => {
  const s = route.segments.find((x) => x.id === id);
  return s ? s.id + " (" + s.a + " → " + s.b + ")" : id;
};
