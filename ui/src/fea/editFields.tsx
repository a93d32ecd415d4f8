// The fields the simulation's editing dialogs share: numbers that may be
// empty, three-component vectors, segmented and listed choices, picked
// targets, the study's bodies, a bolt's preload and the Cancel/OK footer.

import { useEffect, useMemo, useState, type ReactNode } from "react";
import { asList, isRecord, isFiniteNumber } from "../base/json";
import { bodyRows } from "../browser/bodyRows";
import { parseTable, TABLE_COLUMNS, tableText } from "../materials/curves";
import { SelectionInputWidget } from "../forms/SelectionField";
import type { TopoRef } from "../schema";
import { useSelectionInput } from "../selection/useSelectionInput";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Checkbox, ListItem, Segment, SegmentedChoice, Select } from "../ui/Choice";
import { Label, NumberField, TextField } from "../ui/Field";
import { withPreloadMode, type PreloadMode } from "./editRules";
import { useFeaStore } from "./feaStore";
import { feaTopoCodec } from "./picks";
import { wearCoefficients, type WearCoefficients } from "./wear";

/** A number field whose empty state is null. */
export function NumField({
  label,
  value,
  onChange,
  placeholder,
  suffix,
  min,
  max,
  step,
  description,
}: {
  label: string;
  value: unknown;
  onChange: (value: number | null) => void;
  placeholder?: string;
  suffix?: string;
  min?: number;
  max?: number;
  step?: number;
  description?: ReactNode;
}) {
  return (
    <NumberField
      label={label}
      size="sm"
      steppers={false}
      value={isFiniteNumber(value) ? value : NaN}
      onChange={(v) => onChange(Number.isFinite(v) ? v : null)}
      placeholder={placeholder}
      suffix={suffix}
      minValue={min}
      maxValue={max}
      step={step}
      formatOptions={{ maximumFractionDigits: 12, useGrouping: false }}
      description={description}
    />
  );
}

const AXES = ["X", "Y", "Z"] as const;

/** Three components; an unset vector shows empty and a typed component fills the rest with 0. */
export function VecField({
  label,
  value,
  onChange,
  suffix,
}: {
  label: string;
  value: unknown;
  onChange: (value: [number, number, number]) => void;
  suffix?: string;
}) {
  const vector = Array.isArray(value) && value.length === 3 ? (value as unknown[]) : null;
  return (
    <fieldset className="flex flex-col gap-1">
      <legend className="zorvi-eyebrow">
        {label}
        {suffix ? <span className="ml-1 normal-case text-fg-subtle">{suffix}</span> : null}
      </legend>
      <div className="grid grid-cols-3 gap-1">
        {AXES.map((axis, i) => (
          <NumField
            key={axis}
            label={axis}
            value={vector?.[i]}
            onChange={(v) => {
              const next = AXES.map((_, j) =>
                vector && isFiniteNumber(vector[j]) ? (vector[j] as number) : 0,
              ) as [number, number, number];
              next[i] = v ?? 0;
              onChange(next);
            }}
          />
        ))}
      </div>
    </fieldset>
  );
}

/** One of a few options as a row of segments. */
export function Choose<T extends string>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: T;
  options: readonly { id: T; label: string }[];
  onChange: (value: T) => void;
}) {
  return (
    <div className="flex flex-col gap-1">
      <Label>{label}</Label>
      <SegmentedChoice
        aria-label={label}
        selectedKeys={[value]}
        onSelectionChange={(keys) => {
          const [key] = [...keys];
          if (key !== undefined) onChange(String(key) as T);
        }}
      >
        {options.map((o) => (
          <Segment key={o.id} id={o.id} size="xs">
            {o.label}
          </Segment>
        ))}
      </SegmentedChoice>
    </div>
  );
}

/** One of a list of options in a drop-down. */
export function Pick<T extends string>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: T | null;
  options: readonly { id: string; label: string }[];
  onChange: (id: T) => void;
}) {
  return (
    <Select
      label={label}
      size="sm"
      selectedKey={value}
      onSelectionChange={(key) => onChange(String(key) as T)}
    >
      {options.map((o) => (
        <ListItem key={o.id} id={o.id} textValue={o.label}>
          {o.label}
        </ListItem>
      ))}
    </Select>
  );
}

type Rec = Record<string, unknown>;

/** The record's own name; empty shows the placeholder and the dialog names it by its kind. */
export function NameField({
  record,
  set,
  placeholder,
}: {
  record: Rec;
  set: (r: Rec) => void;
  placeholder: string;
}) {
  return (
    <TextField
      label="Name"
      size="sm"
      placeholder={placeholder}
      value={typeof record.name === "string" ? record.name : ""}
      onChange={(name) => set({ ...record, name })}
    />
  );
}

export const SUPPRESSED_HINT = "leave out of the solve";

export function Suppressed({ record, set }: { record: Rec; set: (r: Rec) => void }) {
  return (
    <Checkbox
      isSelected={record.suppressed === true}
      onChange={(suppressed) => set({ ...record, suppressed })}
    >
      Suppressed <span className="text-fg-subtle">{SUPPRESSED_HINT}</span>
    </Checkbox>
  );
}

/**
 * How a bolt is preloaded and the force or the torque with its thread and
 * head friction that go with the mode; `mode` is the one shown.
 */
export function PreloadFields({
  record,
  set,
  mode,
  options,
}: {
  record: Rec;
  set: (next: Rec) => void;
  mode: PreloadMode;
  options: readonly { id: PreloadMode; label: string }[];
}) {
  return (
    <>
      <Choose
        label="Preload"
        value={mode}
        options={options}
        onChange={(m: PreloadMode) => set(withPreloadMode(record, m))}
      />
      {mode === "force" ? (
        <NumField
          label="Force"
          suffix="N"
          value={record.magnitude}
          onChange={(magnitude) => set({ ...record, magnitude })}
        />
      ) : null}
      {mode === "torque" ? (
        <>
          <NumField
            label="Torque"
            suffix="N m"
            value={record.torque}
            onChange={(torque) => set({ ...record, torque })}
          />
          <NumField
            label="μG"
            placeholder="(empty: 0.12)"
            min={0}
            max={1}
            value={record.thread_friction}
            onChange={(v) => set({ ...record, thread_friction: v })}
          />
          <NumField
            label="μK"
            placeholder="(empty: 0.12)"
            min={0}
            max={1}
            value={record.head_friction}
            onChange={(v) => set({ ...record, head_friction: v })}
          />
        </>
      ) : null}
    </>
  );
}

/** Cancel, the dialog's further actions, then OK. */
export function CancelOkButtons({
  onCancel,
  okDisabled,
  onOk,
  children,
}: {
  onCancel: () => void;
  okDisabled: boolean;
  onOk: () => void;
  children?: ReactNode;
}) {
  return (
    <>
      <Button intent="ghost" size="sm" onPress={onCancel}>
        Cancel
      </Button>
      {children}
      <Button size="sm" isDisabled={okDisabled} onPress={onOk}>
        OK
      </Button>
    </>
  );
}

export const AMPLITUDE_TEXTS = {
  label: "Amplitude",
  columns: "t (s), factor",
} as const;

/**
 * A table of time and factor typed as lines. The record takes what was typed
 * once it reads as a table; until then the problem is reported so that the
 * dialog can hold back OK rather than save the last good table.
 */
export function AmplitudeField({
  value,
  hint,
  onChange,
  onProblem,
}: {
  value: unknown;
  hint: string;
  onChange: (points: [number, number][]) => void;
  onProblem: (problem: string | null) => void;
}) {
  const [text, setText] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const stored = tableText(asList(value) as number[][]);
  return (
    <div className="flex flex-col gap-1">
      <Label>{AMPLITUDE_TEXTS.label}</Label>
      <textarea
        aria-label={AMPLITUDE_TEXTS.columns}
        rows={3}
        placeholder={AMPLITUDE_TEXTS.columns}
        className="zorvi-field min-h-14 w-full px-2 py-1 font-mono text-xs"
        value={text ?? stored}
        onChange={(event) => {
          const typed = event.target.value;
          const { points, error } = parseTable(typed, { columns: TABLE_COLUMNS.amplitude });
          setText(typed);
          setProblem(error);
          onProblem(error === null ? null : AMPLITUDE_TEXTS.label + ": " + error);
          if (points !== null) onChange(points);
        }}
      />
      <span className="zorvi-caption text-fg-subtle">{hint}</span>
      {problem ? (
        <span className="zorvi-caption text-danger">{AMPLITUDE_TEXTS.label + ": " + problem}</span>
      ) : null}
    </div>
  );
}

const PICK_KINDS = {
  faces: ["face"],
  edges: ["edge"],
  geometry: ["face", "edge", "vertex"],
  faceOrEdge: ["face", "edge"],
} as const;

/** Faces, edges or vertices picked in the viewport. */
export function TargetsField({
  id,
  label,
  what,
  on,
  value,
  onChange,
  autoActivate,
}: {
  id: string;
  label: string;
  what: string;
  on: keyof typeof PICK_KINDS;
  value: unknown;
  onChange: (targets: TopoRef[]) => void;
  autoActivate?: boolean;
}) {
  const values = useMemo(() => asList(value) as TopoRef[], [value]);
  const input = useSelectionInput<TopoRef>({
    id,
    kinds: [...PICK_KINDS[on]],
    values,
    codec: feaTopoCodec,
    multiple: true,
    autoActivate: autoActivate ?? false,
    onChange: (next) => onChange(next),
  });
  return (
    <div className="flex flex-col gap-1">
      <Label>{label}</Label>
      <SelectionInputWidget input={input} label={label} what={what} />
    </div>
  );
}

export interface StudyBody {
  id: string;
  label: string;
}

/** The study's bodies: from its status, else the displayed solid bodies. */
export function useStudyBodies(studyId: string): StudyBody[] {
  const status = useFeaStore((s) => s.status[studyId]);
  const document = useMainStore((s) => s.document);
  const qovr = useMainStore((s) => s.qovr);
  return useMemo(() => {
    const listed = asList(status?.bodies).filter(isRecord);
    if (listed.length > 0) return listed.map((b) => ({ id: String(b.id), label: String(b.label ?? b.id) }));
    return bodyRows(
      (qovr?.bodies ?? []).map((b) => b.meta),
      document,
    ).map((row) => ({ id: row.id, label: row.name }));
  }, [status, document, qovr]);
}

/** A tick per body of the study. */
export function BodiesField({
  studyId,
  value,
  onChange,
}: {
  studyId: string;
  value: unknown;
  onChange: (bodies: string[]) => void;
}) {
  const bodies = useStudyBodies(studyId);
  const chosen = asList(value).map(String);
  return (
    <fieldset className="flex flex-col gap-1">
      <legend className="zorvi-eyebrow">Bodies</legend>
      {bodies.length === 0 ? <span className="zorvi-caption text-fg-subtle">every body</span> : null}
      {bodies.map((b) => (
        <Checkbox
          key={b.id}
          isSelected={chosen.includes(b.id)}
          onChange={(on) => onChange(on ? [...chosen, b.id] : chosen.filter((id) => id !== b.id))}
        >
          {b.label}
        </Checkbox>
      ))}
    </fieldset>
  );
}

/** The recommended wear coefficients once the backend has answered (null before, or when it cannot). */
export function useWearCoefficients(): WearCoefficients | null {
  const [answer, setAnswer] = useState<WearCoefficients | null>(null);
  useEffect(() => {
    let live = true;
    wearCoefficients().then(
      (a) => live && setAnswer(a),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return answer;
}
