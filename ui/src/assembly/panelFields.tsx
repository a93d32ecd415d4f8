// The fields the assembly panels share: expressions with their value below,
// vectors, choices and switches, the component picker, the chooser of saved
// records, and the live request's notes.
import { X } from "lucide-react";
import { useEffect, useId, useMemo, useRef, useState, type ReactNode } from "react";
import { documentScope, previewExpression } from "../expr";
import { type BodyInfo, type PickRef, registryState, useInputRegistry } from "../selection";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { ErrorAlert, NoteBanner } from "../ui/Feedback";
import { cx } from "../ui/cx";
import { FIELD, Labelled } from "../ui/plainFields";
import { pathLabel } from "./interferenceTexts";
import type { LiveState } from "./liveRequest";
import type { Vec3 } from "./matrix";
import { useAssemblyPanelStore } from "./panelStore";

export const FIELD_TEXTS = {
  pick: "Pick",
  picking: "Picking…",
  none: "none",
  newRecord: "new",
  save: "Save",
  delete: "Delete",
  close: "Close",
} as const;

/** An expression with its value, in the document's units and the active component's scope, or its error in red. */
export function ExprField({
  label,
  value,
  kind,
  placeholder,
  onChange,
}: {
  label: string;
  value: string;
  kind: string;
  placeholder?: string;
  onChange: (text: string) => void;
}) {
  const doc = useMainStore((s) => s.document);
  const active = useMainStore((s) => s.activeComponent);
  const preview = useMemo(() => {
    if (value.trim() === "") return null;
    return previewExpression(value, kind, documentScope(doc ?? {}, active));
  }, [value, kind, doc, active]);
  return (
    <Labelled label={label}>
      <input
        aria-label={label}
        className={FIELD}
        value={value}
        placeholder={placeholder}
        onChange={(event) => onChange(event.target.value)}
      />
      {preview ? (
        <span className={cx("zorvi-caption", preview.bad ? "text-danger" : "text-fg-muted")}>
          {preview.preview}
        </span>
      ) : null}
    </Labelled>
  );
}

const AXES = ["x", "y", "z"] as const;

/** Three number boxes; a change is taken only when all three are finite numbers. */
export function VectorField({
  label,
  value,
  onChange,
}: {
  label: string;
  value: Vec3;
  onChange: (v: Vec3) => void;
}) {
  const shown = value.map(String);
  const [texts, setTexts] = useState(shown);
  const [was, setWas] = useState(shown.join(","));
  if (was !== shown.join(",")) {
    setWas(shown.join(","));
    setTexts(shown);
  }
  const edit = (axis: number, text: string) => {
    const next = texts.map((t, i) => (i === axis ? text : t));
    setTexts(next);
    const numbers = next.map((t) => (t.trim() === "" ? NaN : Number(t)));
    if (numbers.every(Number.isFinite)) onChange(numbers as Vec3);
  };
  return (
    <div className="flex flex-col gap-0.5" role="group" aria-label={label}>
      <span className="zorvi-caption text-fg-subtle">{label}</span>
      <div className="grid grid-cols-3 gap-1">
        {AXES.map((axis, i) => (
          <input
            key={axis}
            aria-label={label + " " + axis}
            inputMode="decimal"
            className={cx(FIELD, "min-w-0")}
            value={texts[i]}
            onChange={(event) => edit(i, event.target.value)}
          />
        ))}
      </div>
    </div>
  );
}

export function Choice<V extends string>({
  label,
  value,
  options,
  onChange,
  disabled,
}: {
  label: string;
  value: V;
  options: readonly { value: V; label: string }[];
  onChange: (value: V) => void;
  disabled?: boolean;
}) {
  return (
    <Labelled label={label}>
      <select
        aria-label={label}
        className={FIELD}
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value as V)}
      >
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </select>
    </Labelled>
  );
}

export function Switch({
  label,
  on,
  onChange,
  disabled,
}: {
  label: string;
  on: boolean;
  onChange: (on: boolean) => void;
  disabled?: boolean;
}) {
  return (
    <label className="zorvi-body-s flex items-center gap-2">
      <input
        type="checkbox"
        className="size-3.5 accent-[var(--q-signal)]"
        checked={on}
        disabled={disabled}
        onChange={(event) => onChange(event.target.checked)}
      />
      {label}
    </label>
  );
}

/** A number typed in a box; taken when it is a finite number, left as typed otherwise. */
export function NumberField({
  label,
  value,
  onChange,
  step,
  min,
  max,
  hidden,
}: {
  label: string;
  value: number;
  onChange: (value: number) => void;
  step?: number;
  min?: number;
  max?: number;
  hidden?: boolean;
}) {
  const [text, setText] = useState(String(value));
  const [was, setWas] = useState(value);
  if (was !== value) {
    setWas(value);
    setText(String(value));
  }
  const input = (
    <input
      aria-label={label}
      type="number"
      step={step}
      min={min}
      max={max}
      className={cx(FIELD, "min-w-0")}
      value={text}
      onChange={(event) => {
        setText(event.target.value);
        const n = event.target.value.trim() === "" ? NaN : Number(event.target.value);
        if (Number.isFinite(n)) onChange(n);
      }}
    />
  );
  return hidden ? input : <Labelled label={label}>{input}</Labelled>;
}

/** A slider with its label before it and its value shown after it. */
export function SliderField({
  label,
  value,
  min,
  max,
  step,
  shown,
  onChange,
}: {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  shown: string;
  onChange: (value: number) => void;
}) {
  return (
    <label className="zorvi-body-s flex items-center gap-2">
      <span className="text-fg-subtle">{label}</span>
      <input
        type="range"
        aria-label={label}
        className="min-w-0 flex-1"
        min={min}
        max={max}
        step={step}
        value={value}
        onChange={(event) => onChange(Number(event.target.value))}
      />
      <span className="zorvi-caption w-12 text-right text-fg-muted">{shown}</span>
    </label>
  );
}

// ---- component picker ---------------------------------------------------------------------------------------

const metaOf = (bodyId: string) => (mainState().qovr?.bodies ?? []).find((b) => b.meta.id === bodyId)?.meta;

/** Bodies of occurrences that are model bodies. */
const componentBody = (info: BodyInfo): boolean => {
  const meta = metaOf(info.id);
  return typeof meta?.occurrence_id === "string" && meta.kind === undefined;
};

/** The occurrence path a pick stands for: the body's, or its first segment for top-level components. */
export function pickedPath(pick: PickRef, topLevel: boolean): string | null {
  const meta = metaOf(pick.bodyId);
  const path = meta?.kind === undefined ? meta?.occurrence_id : undefined;
  if (typeof path !== "string" || path === "") return null;
  return topLevel ? path.split("/")[0] : path;
}

/** The model bodies at or under occurrence paths, as picks to highlight. */
export function bodiesUnder(paths: readonly string[]): PickRef[] {
  if (paths.length === 0) return [];
  return (mainState().qovr?.bodies ?? [])
    .map((b) => b.meta)
    .filter(
      (m) =>
        m.kind === undefined &&
        typeof m.occurrence_id === "string" &&
        paths.some((p) => m.occurrence_id === p || m.occurrence_id!.startsWith(p + "/")),
    )
    .map((m) => ({ bodyId: m.id, kind: "body" as const, name: m.id }));
}

/** Components picked in the viewport: each pick adds its occurrence path, or takes it away when there. */
export function ComponentPicker({
  label,
  paths,
  onChange,
  topLevel = false,
  autoActivate = false,
  emptyText = FIELD_TEXTS.none,
}: {
  label: string;
  paths: readonly string[];
  onChange: (paths: string[]) => void;
  topLevel?: boolean;
  autoActivate?: boolean;
  emptyText?: string;
}) {
  const id = "assembly-components-" + useId();
  const armed = useInputRegistry((s) => s.active === id);
  const doc = useMainStore((s) => s.document);
  const mesh = useMainStore((s) => s.qovr);
  // Picks can come before the new paths come back through a render.
  const current = useRef({ paths, onChange });
  useEffect(() => {
    current.current = { paths, onChange };
  });
  useEffect(() => {
    registryState().register({
      id,
      kinds: ["body"],
      refs: [],
      acceptsBody: componentBody,
      onPick: (pick) => {
        const path = pick ? pickedPath(pick, topLevel) : null;
        if (path === null) return;
        const { paths: now, onChange: change } = current.current;
        const next = now.includes(path) ? now.filter((p) => p !== path) : [...now, path];
        current.current = { paths: next, onChange: change };
        change(next);
      },
    });
    if (autoActivate) registryState().activate(id);
    return () => registryState().unregister(id);
  }, [id, topLevel, autoActivate]);
  useEffect(() => registryState().update(id, { refs: bodiesUnder(paths) }), [id, paths, mesh]);
  const label_ = (path: string) => (doc ? pathLabel(doc, path) : path);
  return (
    <div className="flex flex-col gap-0.5" role="group" aria-label={label}>
      <span className="zorvi-caption text-fg-subtle">{label}</span>
      <div className="flex flex-wrap items-center gap-1">
        {paths.length === 0 ? <span className="zorvi-body-s text-fg-muted">{emptyText}</span> : null}
        {paths.map((path) => (
          <span
            key={path}
            data-component-chip={path}
            className="zorvi-body-s flex items-center gap-0.5 rounded-mark bg-raised px-1"
            onMouseEnter={() => registryState().setEmphasis(bodiesUnder([path]))}
            onMouseLeave={() => registryState().setEmphasis([])}
          >
            {label_(path)}
            <button
              type="button"
              aria-label={"Remove " + label_(path)}
              className="text-fg-subtle hover:text-danger"
              onClick={() => {
                registryState().setEmphasis([]);
                onChange(paths.filter((p) => p !== path));
              }}
            >
              <X size={11} aria-hidden />
            </button>
          </span>
        ))}
        <button
          type="button"
          aria-pressed={armed}
          aria-label={label + ": " + FIELD_TEXTS.pick}
          className={cx(FIELD, "h-6 px-1.5", armed && "border-focus")}
          onClick={() => registryState().activate(armed ? null : id)}
        >
          {armed ? FIELD_TEXTS.picking : FIELD_TEXTS.pick}
        </button>
      </div>
    </div>
  );
}

// ---- saved records and notes ---------------------------------------------------------------------------------

/** The chooser of the document's saved records with a "new" entry, Save, Delete and Close. */
export function SavedChooser({
  label,
  records,
  chosen,
  onChoose,
  canSave,
  onSave,
  onDelete,
  onClose,
}: {
  label: string;
  records: { id: string; name: string }[];
  chosen: string;
  onChoose: (id: string) => void;
  canSave: boolean;
  onSave: () => void;
  onDelete: () => void;
  onClose: () => void;
}) {
  return (
    <div className="flex items-end gap-1">
      <div className="min-w-0 flex-1">
        <Choice
          label={label}
          value={chosen}
          options={[
            { value: "", label: FIELD_TEXTS.newRecord },
            ...records.map((r) => ({ value: r.id, label: r.name })),
          ]}
          onChange={onChoose}
        />
      </div>
      <Button size="sm" isDisabled={!canSave} onPress={onSave}>
        {FIELD_TEXTS.save}
      </Button>
      {chosen !== "" ? (
        <Button size="sm" intent="ghost" onPress={onDelete}>
          {FIELD_TEXTS.delete}
        </Button>
      ) : null}
      <Button size="sm" intent="ghost" onPress={onClose}>
        {FIELD_TEXTS.close}
      </Button>
    </div>
  );
}

export const recordChoices = (records: readonly Record<string, unknown>[]) =>
  records.map((r) => ({ id: String(r.id ?? ""), name: String(r.name || r.id || "") }));

/** The live request's error (danger) and warnings (joined by "; "). */
export function LiveNotes({ live, warnings }: { live: LiveState<unknown>; warnings?: readonly string[] }) {
  return (
    <>
      {live.error !== null ? <ErrorAlert>{live.error}</ErrorAlert> : null}
      {warnings && warnings.length > 0 ? (
        <NoteBanner intent="warning">{warnings.join("; ")}</NoteBanner>
      ) : null}
    </>
  );
}

export function PanelBody({ children, busy }: { children: ReactNode; busy?: boolean }) {
  return (
    <div className="flex max-h-[70vh] w-80 flex-col gap-2 overflow-y-auto p-2" aria-busy={busy || undefined}>
      {children}
    </div>
  );
}

/**
 * Keeps a panel's model on the stored record the panel was opened to edit (a new one when it
 * names none), from the document's list `field`, and stops the model when the panel closes.
 */
export function useEditedRecord(
  model: { start(stored: Record<string, unknown> | null): void; stop(): void },
  field: "motion_links" | "contact_sets",
): void {
  const editing = useAssemblyPanelStore((s) => s.editing);
  useEffect(() => {
    const stored = (mainState().document?.[field] ?? []).find((r) => r.id === editing) ?? null;
    model.start(stored as Record<string, unknown> | null);
    return () => model.stop();
  }, [model, field, editing]);
}
