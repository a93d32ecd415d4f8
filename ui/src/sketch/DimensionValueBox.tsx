// The dimension value box: the expression with its evaluated preview, the radius / diameter
// switch for radial drafts, "Driven", and OK. A thin view over the session's dimension input.

import { useEffect, useRef } from "react";
import type { ExpressionPreview } from "../expr";
import { Button } from "../ui/Button";
import { Checkbox } from "../ui/Choice";
import { radialSwitchLabel } from "./dimensionTool";

export const VALUE_BOX_TEXTS = {
  label: "Dimension value",
  input: "Dimension expression",
  radial: "Radius / diameter",
  driven: "Driven",
  ok: "OK",
  apply: "Apply dimension",
} as const;

export type DimensionValueBoxProps = {
  /** Where the box is centred, in overlay pixels. */
  at: [number, number];
  /** The dimension type (radius and diameter offer the switch). */
  type: string;
  text: string;
  driven: boolean;
  /** Changes whenever the box opens for another target, which takes the focus and selects the text. */
  target: string;
  preview: ExpressionPreview | null;
  onText(text: string): void;
  onDriven(driven: boolean): void;
  onToggleRadial(): void;
  onCommit(): void;
  onClose(): void;
};

export function DimensionValueBox(p: DimensionValueBoxProps) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    // The press that opened the box is still being handled: its mouse down would focus the
    // canvas after us, so the focus is taken once that press is done.
    const timer = setTimeout(() => {
      input.current?.focus({ preventScroll: true });
      input.current?.select();
    }, 0);
    return () => clearTimeout(timer);
  }, [p.target]);
  const radial = p.type === "radius" || p.type === "diameter";
  return (
    <div
      role="group"
      aria-label={VALUE_BOX_TEXTS.label}
      className="sketch-value-box absolute flex -translate-x-1/2 -translate-y-1/2 items-center gap-1 rounded-control bg-raised p-1 shadow"
      style={{ left: p.at[0], top: p.at[1] }}
      onPointerDown={(e) => e.stopPropagation()}
    >
      {radial ? (
        <Button
          size="sm"
          intent="ghost"
          aria-label={radialSwitchLabel(p.type)}
          className="font-mono"
          onPress={p.onToggleRadial}
        >
          <span title={VALUE_BOX_TEXTS.radial}>{p.type === "radius" ? "R" : "⌀"}</span>
        </Button>
      ) : null}
      <input
        ref={input}
        aria-label={VALUE_BOX_TEXTS.input}
        className="w-36 rounded-mark border border-control bg-field px-1 font-mono"
        value={p.text}
        disabled={p.driven}
        onChange={(e) => p.onText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            p.onCommit();
          } else if (e.key === "Escape") {
            e.preventDefault();
            p.onClose();
          }
          e.stopPropagation();
        }}
      />
      <Checkbox isSelected={p.driven} onChange={p.onDriven}>
        {VALUE_BOX_TEXTS.driven}
      </Checkbox>
      {p.preview && !p.driven ? (
        <span className={p.preview.bad ? "text-danger" : "text-fg-muted"}>{p.preview.preview}</span>
      ) : null}
      <Button size="sm" aria-label={VALUE_BOX_TEXTS.apply} onPress={p.onCommit}>
        {VALUE_BOX_TEXTS.ok}
      </Button>
    </div>
  );
}
