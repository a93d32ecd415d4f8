// The floating panel of the mirror, Move/Copy, pattern and include tools: the tool's values with
// their previews, Cancel and OK. A view over the modifier's edit record.

import type { ReactNode } from "react";
import { previewExpression, type ExprScope } from "../../expr";
import { Button } from "../../ui/Button";
import { Checkbox, Segment, SegmentedChoice } from "../../ui/Choice";
import { FloatingPanel } from "../../ui/FloatingPanel";
import type { IncludeCandidate, ModifyEdit } from "./modifier";
import { MODIFY_TOOLS } from "./ops";

export const MODIFY_PANEL_KEY = "sketch.modify";

export type ModifyPanelProps = {
  edit: ModifyEdit;
  scope: ExprScope;
  selected: number;
  candidates: readonly IncludeCandidate[];
  onEdit(patch: Record<string, unknown>): void;
  onEnter(): void;
  onCancel(): void;
  onOk(): void;
  /** "All curves" of the include source. */
  onAllCurves(): void;
};

function ValueRow(p: {
  label: string;
  value: string;
  kind: "length" | "angle" | "scalar";
  scope: ExprScope;
  onChange(text: string): void;
  onEnter(): void;
}) {
  const preview = previewExpression(p.value, p.kind, p.scope);
  return (
    <label className="flex items-center gap-1">
      <span className="w-28 text-fg-muted">{p.label}</span>
      <input
        aria-label={p.label}
        className="w-28 rounded-mark border border-control bg-field px-1 font-mono"
        value={p.value}
        onChange={(e) => p.onChange(e.target.value)}
        onKeyDown={(e) => {
          if (e.key !== "Enter") return;
          e.preventDefault();
          p.onEnter();
        }}
      />
      {preview.bad ? (
        <span className="text-danger" title={preview.preview}>
          !
        </span>
      ) : (
        <span className="text-fg-subtle">{preview.preview}</span>
      )}
    </label>
  );
}

function Choice<K extends string>(p: {
  label: string;
  value: K;
  options: [K, string][];
  onChange(k: K): void;
}) {
  return (
    <SegmentedChoice
      aria-label={p.label}
      selectedKeys={[p.value]}
      onSelectionChange={(keys) => {
        const [key] = [...keys];
        if (key !== undefined) p.onChange(String(key) as K);
      }}
    >
      {p.options.map(([key, text]) => (
        <Segment key={key} id={key} size="sm">
          {text}
        </Segment>
      ))}
    </SegmentedChoice>
  );
}

export function ModifyPanel(p: ModifyPanelProps) {
  const { edit } = p;
  const row = (label: string, key: string, kind: "length" | "angle" | "scalar") => (
    <ValueRow
      key={key}
      label={label}
      value={String((edit as unknown as Record<string, unknown>)[key] ?? "")}
      kind={kind}
      scope={p.scope}
      onChange={(text) => p.onEdit({ [key]: text })}
      onEnter={p.onEnter}
    />
  );
  let body: ReactNode;
  let okEnabled = true;
  switch (edit.tool) {
    case "mirror":
      okEnabled = p.selected > 0 && edit.axis !== null;
      body = (
        <Choice
          label="Mirror field"
          value={edit.field}
          options={[
            ["objects", "Objects: " + (p.selected > 0 ? p.selected + " selected" : "none")],
            ["axis", "Mirror line: " + (edit.axis ?? "pick a line")],
          ]}
          onChange={(field) => p.onEdit({ field })}
        />
      );
      break;
    case "transform":
      okEnabled = p.selected > 0;
      body = (
        <>
          <Choice
            label="Transform"
            value={edit.mode}
            options={[
              ["move", "Move"],
              ["rotate", "Rotate"],
              ["scale", "Scale"],
            ]}
            onChange={(mode) => p.onEdit({ mode })}
          />
          <p className="text-fg-muted">
            {p.selected > 0 ? p.selected + " selected" : "Select geometry in the view"}
          </p>
          {edit.mode === "move"
            ? [row("X distance", "dx", "length"), row("Y distance", "dy", "length")]
            : null}
          {edit.mode === "rotate" ? row("Angle", "angle", "angle") : null}
          {edit.mode === "scale" ? row("Scale factor", "factor", "scalar") : null}
          {edit.mode !== "move" ? [row("Center X", "cx", "length"), row("Center Y", "cy", "length")] : null}
          <Checkbox isSelected={edit.duplicate} onChange={(duplicate) => p.onEdit({ duplicate })}>
            Create copy
          </Checkbox>
        </>
      );
      break;
    case "pattern":
      body = (
        <>
          <Choice
            label="Pattern type"
            value={edit.kind}
            options={[
              ["rectangular", "Rectangular"],
              ["circular", "Circular"],
            ]}
            onChange={(kind) => p.onEdit({ kind })}
          />
          <p className="text-fg-muted">
            {p.selected > 0 ? p.selected + " selected" : "Select the objects in the view"}
          </p>
          {row("Count", "count", "scalar")}
          {edit.kind === "rectangular" ? (
            <>
              {row("Spacing", "spacing", "length")}
              {row("Direction", "angle", "angle")}
              <Checkbox isSelected={edit.two} onChange={(two) => p.onEdit({ two })}>
                Second direction (+90°)
              </Checkbox>
              {edit.two ? [row("Count 2", "count2", "scalar"), row("Spacing 2", "spacing2", "length")] : null}
            </>
          ) : (
            <>
              {row("Angle", "total", "angle")}
              {row("Center X", "cx", "length")}
              {row("Center Y", "cy", "length")}
              <p className="text-fg-subtle">Click empty space in the view to place the centre</p>
            </>
          )}
        </>
      );
      break;
    case "include": {
      okEnabled = edit.source !== null && edit.ids.length > 0;
      body =
        p.candidates.length === 0 ? (
          <p className="text-fg-muted">No earlier sketch to include from</p>
        ) : (
          <>
            <select
              aria-label="Source sketch"
              value={edit.source ?? ""}
              onChange={(e) => p.onEdit({ source: e.target.value, ids: [] })}
            >
              {p.candidates.map((c) => (
                <option key={c.id} value={c.id} disabled={!c.samePlane}>
                  {c.samePlane ? c.name : c.name + " (other plane)"}
                </option>
              ))}
            </select>
            <p className="text-fg-muted">
              {edit.ids.length > 0 ? edit.ids.length + " picked" : "Click geometry of the source sketch"}
            </p>
            <Button size="sm" intent="outline" onPress={p.onAllCurves}>
              All curves
            </Button>
          </>
        );
      break;
    }
    default:
      return null;
  }
  return (
    <FloatingPanel
      title={MODIFY_TOOLS[edit.tool].label}
      layoutKey={MODIFY_PANEL_KEY}
      footer={
        <div className="flex justify-end gap-1">
          <Button size="sm" intent="ghost" onPress={p.onCancel}>
            Cancel
          </Button>
          <Button size="sm" isDisabled={!okEnabled} onPress={p.onOk}>
            OK
          </Button>
        </div>
      }
    >
      <div className="flex flex-col gap-1">{body}</div>
    </FloatingPanel>
  );
}
