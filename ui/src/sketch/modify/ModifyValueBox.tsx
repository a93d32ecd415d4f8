// The modify tools' inline value box beside the corner, the offset side or the text placement:
// the tool's fields with their evaluated previews, Enter to apply, Escape to cancel.

import { useEffect, useLayoutEffect, useRef } from "react";
import { previewExpression, type ExprScope } from "../../expr";
import { Button } from "../../ui/Button";
import type { ModifyEdit } from "./modifier";

type Field = { key: string; label: string; kind: "length" | "angle" | "text"; placeholder?: string };

const FIELDS: Partial<Record<ModifyEdit["tool"], Field[]>> = {
  offset: [{ key: "text", label: "Offset distance", kind: "length" }],
  fillet: [{ key: "text", label: "Fillet radius", kind: "length" }],
  chamfer: [
    { key: "text", label: "Chamfer distance", kind: "length" },
    { key: "text2", label: "Chamfer distance 2", kind: "length", placeholder: "= distance" },
  ],
  text: [
    { key: "text", label: "Text", kind: "text", placeholder: "Text" },
    { key: "size", label: "Text size", kind: "length" },
    { key: "angle", label: "Text angle", kind: "angle" },
  ],
};

/** The value box's fields for a tool, or none when the tool has no inline box. */
export function valueBoxFields(tool: ModifyEdit["tool"]): Field[] {
  return FIELDS[tool] ?? [];
}

/** The box sits 40 px right of and 30 px above its anchor. */
export const VALUE_BOX_OFFSET: [number, number] = [40, -30];

export type ModifyValueBoxProps = {
  edit: ModifyEdit;
  /** The anchor (corner, offset side or text placement) in overlay pixels. */
  at: [number, number];
  scope: ExprScope;
  onEdit(patch: Record<string, string>): void;
  onEnter(): void;
  onEscape(): void;
};

export function ModifyValueBox({ edit, at, scope, onEdit, onEnter, onEscape }: ModifyValueBoxProps) {
  const fields = valueBoxFields(edit.tool);
  const first = useRef<HTMLInputElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const placement = at.join(",");
  // Beside its anchor; near the viewport's edge it moves to the anchor's other side.
  useLayoutEffect(() => {
    const el = box.current;
    const area = el?.offsetParent;
    if (!el || !area) return;
    const fit = (anchor: number, offset: number, size: number, room: number) => {
      const want = anchor + offset;
      if (want >= 0 && want + size <= room) return want;
      const other = offset > 0 ? anchor - offset - size : anchor - offset;
      return Math.max(0, Math.min(other, room - size));
    };
    el.style.left = fit(at[0], VALUE_BOX_OFFSET[0], el.offsetWidth, area.clientWidth) + "px";
    el.style.top = fit(at[1], VALUE_BOX_OFFSET[1], el.offsetHeight, area.clientHeight) + "px";
  });
  useEffect(() => {
    // After the press that placed the box: its mousedown would otherwise focus the canvas again.
    // Without scrolling: the viewport region clips the box rather than sliding under it.
    const timer = setTimeout(() => {
      first.current?.focus({ preventScroll: true });
      first.current?.select();
    }, 0);
    return () => clearTimeout(timer);
  }, [placement]);
  if (fields.length === 0) return null;
  const values = edit as unknown as Record<string, string>;
  return (
    <div
      ref={box}
      role="group"
      aria-label={fields[0].label + " input"}
      className="sketch-value-box absolute flex flex-col gap-1 rounded-control bg-raised p-1 shadow"
      style={{ left: at[0] + VALUE_BOX_OFFSET[0], top: at[1] + VALUE_BOX_OFFSET[1] }}
      onPointerDown={(e) => e.stopPropagation()}
    >
      {fields.map((f, i) => {
        const value = values[f.key] ?? "";
        const preview =
          f.kind === "text" || value.trim() === "" ? null : previewExpression(value, f.kind, scope);
        return (
          <label key={f.key} className="flex items-center gap-1">
            <span className="w-32 text-fg-muted">{f.label}</span>
            <input
              ref={i === 0 ? first : undefined}
              aria-label={f.label}
              className="w-28 rounded-mark border border-control bg-field px-1 font-mono"
              value={value}
              placeholder={f.placeholder}
              onChange={(e) => onEdit({ [f.key]: e.target.value })}
              onKeyDown={(e) => {
                if (e.key === "Enter") onEnter();
                else if (e.key === "Escape") onEscape();
                else return;
                e.preventDefault();
                e.stopPropagation();
              }}
            />
            {preview ? (
              <span className={preview.bad ? "text-danger" : "text-fg-subtle"}>{preview.preview}</span>
            ) : null}
          </label>
        );
      })}
      <Button size="sm" aria-label="Apply" onPress={onEnter}>
        OK
      </Button>
    </div>
  );
}
