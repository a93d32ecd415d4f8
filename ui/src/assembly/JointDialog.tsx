// The joint dialog: type, the two origins picked in the viewport, the axis,
// the value, limits and rest of each degree of freedom, the options and the
// name; every change is previewed by the session, OK commits the joint.
import { useEffect } from "react";
import { useShallow } from "zustand/react/shallow";
import {
  type BodyInfo,
  type PickRef,
  deactivateActiveInput,
  registryState,
  useInputRegistry,
} from "../selection";
import { mainState } from "../store";
import { Button } from "../ui/Button";
import { FloatingPanel } from "../ui/FloatingPanel";
import { cx } from "../ui/cx";
import { assemblySession } from "./assemblySession";
import { useAssemblyStore } from "./assemblyStore";
import {
  degreeTexts,
  withDegreeTexts,
  type DegreeTexts,
  type DraftOrigin,
  type JointDraft,
} from "./jointDraft";
import type { PickedKind } from "./jointFrames";
import { JOINT_DIALOG_TEXTS, storedJoint } from "./jointDialogModel";
import { currentValueText } from "./jointMarkers";
import { degreesOf, isFixedType, JOINT_TYPES, type JointAxis, type JointType } from "./jointTypes";

export const JOINT_FIELD_TEXTS = {
  type: "Type",
  originA: "Origin A",
  originB: "Origin B",
  stays: "stays (base)",
  moves: "moves onto A",
  pickHint: "a face, edge or vertex",
  axis: "Axis",
  axisPlanar: "Z (plane normal)",
  axisNormal: "Z (normal / edge direction)",
  free: "free (drag)",
  none: "none",
  rest: "0",
  flip: "Flip (faces mate)",
  asBuilt: "As built (keep placement)",
  suppressed: "Suppressed",
  name: "Name",
  nameEditing: "unchanged",
  nameNew: "automatic",
  preview: "Preview: ",
  storedOrigin: "stored origin",
  cancel: "Cancel",
  ok: "OK",
  close: "Close joint dialog",
} as const;

export const PICKER_IDS = { a: "joint-origin-a", b: "joint-origin-b" } as const;

const FIELD =
  "zorvi-body-s h-7 min-w-0 rounded-mark border border-control bg-field px-1.5 text-fg outline-none focus:border-focus";

/** How a picked origin reads: its kind and role. */
export function originText(origin: DraftOrigin | null): string {
  if (!origin) return "";
  if (origin.stored) return JOINT_FIELD_TEXTS.storedOrigin;
  return origin.kind + " " + origin.name.slice(origin.name.indexOf("/") + 1);
}

export const axisOptions = (type: JointType): { value: JointAxis; label: string }[] => [
  { value: "Z", label: type === "planar" ? JOINT_FIELD_TEXTS.axisPlanar : JOINT_FIELD_TEXTS.axisNormal },
  { value: "X", label: "X" },
  { value: "Y", label: "Y" },
];

/** Bodies of occurrences are offered for origins. */
function onOccurrence(info: BodyInfo): boolean {
  const meta = (mainState().qovr?.bodies ?? []).find((b) => b.meta.id === info.id)?.meta;
  return typeof meta?.occurrence_id === "string" && meta.kind === undefined;
}

/** Turns a pick into an origin, when the body belongs to an occurrence. */
function originOf(pick: PickRef): DraftOrigin | null {
  if (pick.kind !== "face" && pick.kind !== "edge" && pick.kind !== "vertex") return null;
  const body = (mainState().qovr?.bodies ?? []).find((b) => b.meta.id === pick.bodyId);
  const occurrence = body?.meta.occurrence_id;
  if (typeof occurrence !== "string" || body?.meta.kind !== undefined) return null;
  return { occurrenceId: occurrence, bodyId: pick.bodyId, kind: pick.kind as PickedKind, name: pick.name };
}

const refOf = (origin: DraftOrigin | null): PickRef[] =>
  origin && !origin.stored ? [{ bodyId: origin.bodyId, kind: origin.kind, name: origin.name }] : [];

/** The two origin pickers in the input registry; A is armed when a new joint opens. */
function useOriginPickers(a: DraftOrigin | null, b: DraftOrigin | null, armA: boolean) {
  useEffect(() => {
    const registry = registryState();
    for (const which of ["a", "b"] as const) {
      registry.register({
        id: PICKER_IDS[which],
        kinds: ["face", "edge", "vertex"],
        refs: [],
        acceptsBody: onOccurrence,
        single: true,
        onPick: (pick) => {
          const origin = pick ? originOf(pick) : null;
          if (!origin) return;
          const next = assemblySession().joints.pick(which, origin);
          registryState().activate(next === "b" ? PICKER_IDS.b : null);
        },
      });
    }
    if (armA) registry.activate(PICKER_IDS.a);
    return () => {
      registryState().unregister(PICKER_IDS.a);
      registryState().unregister(PICKER_IDS.b);
    };
  }, [armA]);
  useEffect(() => registryState().update(PICKER_IDS.a, { refs: refOf(a) }), [a]);
  useEffect(() => registryState().update(PICKER_IDS.b, { refs: refOf(b) }), [b]);
}

function OriginField({ which, origin }: { which: "a" | "b"; origin: DraftOrigin | null }) {
  const armed = useInputRegistry((s) => s.active === PICKER_IDS[which]);
  const label = which === "a" ? JOINT_FIELD_TEXTS.originA : JOINT_FIELD_TEXTS.originB;
  return (
    <div className="flex flex-col gap-0.5">
      <span className="zorvi-caption text-fg-muted">
        {label + " · " + (which === "a" ? JOINT_FIELD_TEXTS.stays : JOINT_FIELD_TEXTS.moves)}
      </span>
      <button
        type="button"
        aria-label={label}
        aria-pressed={armed}
        data-origin={which}
        onClick={() => registryState().activate(armed ? null : PICKER_IDS[which])}
        className={cx(FIELD, "text-left", armed && "border-focus", !origin && "text-fg-subtle")}
      >
        {origin ? originText(origin) : JOINT_FIELD_TEXTS.pickHint}
      </button>
    </div>
  );
}

function TextInput({
  label,
  value,
  placeholder,
  onChange,
  className,
}: {
  label: string;
  value: string;
  placeholder?: string;
  onChange: (text: string) => void;
  className?: string;
}) {
  return (
    <input
      aria-label={label}
      spellCheck={false}
      className={cx(FIELD, className)}
      value={value}
      placeholder={placeholder}
      onChange={(event) => onChange(event.target.value)}
    />
  );
}

function DegreeRows({ draft, change }: { draft: JointDraft; change: (d: JointDraft) => void }) {
  const degrees = degreesOf(draft.type);
  const several = degrees.length > 1;
  return (
    <>
      {degrees.map((degree, index) => {
        const texts = degreeTexts(draft, index, degree.name);
        const set = (part: Partial<DegreeTexts>) => change(withDegreeTexts(draft, index, degree.name, part));
        const prefix = several ? degree.label + " " : "";
        return (
          <fieldset key={degree.name} className="grid grid-cols-4 gap-1">
            <legend className="zorvi-caption text-fg-muted">{degree.label}</legend>
            <TextInput
              label={several ? degree.label : "Value"}
              value={texts.value}
              placeholder={JOINT_FIELD_TEXTS.free}
              onChange={(value) => set({ value })}
            />
            <TextInput
              label={prefix + "Min"}
              value={texts.min}
              placeholder={JOINT_FIELD_TEXTS.none}
              onChange={(min) => set({ min })}
            />
            <TextInput
              label={prefix + "Max"}
              value={texts.max}
              placeholder={JOINT_FIELD_TEXTS.none}
              onChange={(max) => set({ max })}
            />
            {degree.fields.rest ? (
              <TextInput
                label={prefix + "Rest"}
                value={texts.rest}
                placeholder={JOINT_FIELD_TEXTS.rest}
                onChange={(rest) => set({ rest })}
              />
            ) : null}
          </fieldset>
        );
      })}
    </>
  );
}

/** The values the preview shows for the joint being edited, or for the joint it previews. */
function usePreviewText(editing: string | null): string {
  const { status, preview } = useAssemblyStore(useShallow((s) => ({ status: s.status, preview: s.preview })));
  const id = preview?.previewJoint ?? editing;
  if (!preview || id === null) return "";
  const entry = status?.joints.find((j) => j.id === id);
  const type = entry?.type ?? storedJoint(id)?.motion?.type;
  if (!type) return "";
  return currentValueText({ id, type, value: preview.values[id] ?? null }, preview);
}

export function JointDialog() {
  const dialog = useAssemblyStore((s) => s.dialog);
  useOriginPickers(dialog?.draft.a ?? null, dialog?.draft.b ?? null, dialog !== null && !dialog.editing);
  const previewText = usePreviewText(dialog?.editing ?? null);
  if (!dialog) return null;
  const { draft, editing, errors, busy } = dialog;
  const session = assemblySession();
  const change = (next: JointDraft) => session.joints.change(next);
  const stored = editing !== null ? storedJoint(editing) : null;
  const title =
    editing !== null
      ? JOINT_DIALOG_TEXTS.editTitle(stored?.name || editing)
      : draft.asBuilt
        ? JOINT_DIALOG_TEXTS.asBuiltTitle
        : JOINT_DIALOG_TEXTS.title;
  const close = () => session.joints.close();
  const commit = () => void session.joints.commit();
  const ready = draft.a !== null && draft.b !== null;
  return (
    <FloatingPanel
      title={title}
      layoutKey="joint"
      placement="top-right"
      onClose={close}
      closeLabel={JOINT_FIELD_TEXTS.close}
      testId="joint-dialog"
      footer={
        <>
          <Button intent="ghost" onPress={close}>
            {JOINT_FIELD_TEXTS.cancel}
          </Button>
          <Button isDisabled={busy || !ready} onPress={commit}>
            {JOINT_FIELD_TEXTS.ok}
          </Button>
        </>
      }
    >
      <div
        className="flex flex-col gap-2 p-2"
        onKeyDown={(event) => {
          if (event.key === "Enter" && (event.target as HTMLElement).tagName === "INPUT") {
            event.preventDefault();
            if (ready) commit();
          } else if (event.key === "Escape") {
            event.preventDefault();
            event.stopPropagation();
            // An armed origin picker is let go first.
            if (!deactivateActiveInput()) close();
          }
        }}
      >
        <label className="flex flex-col gap-0.5">
          <span className="zorvi-caption text-fg-muted">{JOINT_FIELD_TEXTS.type}</span>
          <select
            aria-label={JOINT_FIELD_TEXTS.type}
            className={FIELD}
            value={draft.type}
            onChange={(event) => change({ ...draft, type: event.target.value as JointType })}
          >
            {JOINT_TYPES.map((t) => (
              <option key={t.type} value={t.type}>
                {t.title}
              </option>
            ))}
          </select>
        </label>
        <OriginField which="a" origin={draft.a} />
        <OriginField which="b" origin={draft.b} />
        {!isFixedType(draft.type) ? (
          <label className="flex flex-col gap-0.5">
            <span className="zorvi-caption text-fg-muted">{JOINT_FIELD_TEXTS.axis}</span>
            <select
              aria-label={JOINT_FIELD_TEXTS.axis}
              className={FIELD}
              value={draft.axis}
              onChange={(event) => change({ ...draft, axis: event.target.value as JointAxis })}
            >
              {axisOptions(draft.type).map((o) => (
                <option key={o.value} value={o.value}>
                  {o.label}
                </option>
              ))}
            </select>
          </label>
        ) : null}
        <DegreeRows draft={draft} change={change} />
        {(
          [
            ["flip", JOINT_FIELD_TEXTS.flip],
            ["asBuilt", JOINT_FIELD_TEXTS.asBuilt],
            ["suppressed", JOINT_FIELD_TEXTS.suppressed],
          ] as const
        ).map(([key, label]) => (
          <label key={key} className="zorvi-body-s flex items-center gap-2">
            <input
              type="checkbox"
              className="size-3.5 accent-[var(--q-signal)]"
              checked={draft[key]}
              onChange={(event) => change({ ...draft, [key]: event.target.checked })}
            />
            {label}
          </label>
        ))}
        <label className="flex flex-col gap-0.5">
          <span className="zorvi-caption text-fg-muted">{JOINT_FIELD_TEXTS.name}</span>
          <TextInput
            label={JOINT_FIELD_TEXTS.name}
            value={draft.name}
            placeholder={editing !== null ? JOINT_FIELD_TEXTS.nameEditing : JOINT_FIELD_TEXTS.nameNew}
            onChange={(name) => change({ ...draft, name })}
          />
        </label>
        {previewText ? (
          <p className="zorvi-caption text-fg-muted">{JOINT_FIELD_TEXTS.preview + previewText}</p>
        ) : null}
        {errors.length > 0 ? (
          <p role="alert" className="zorvi-body-s whitespace-pre-wrap text-danger">
            {errors.join("\n")}
          </p>
        ) : null}
      </div>
    </FloatingPanel>
  );
}
