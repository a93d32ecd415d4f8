// The selection input widget (a toggle button that arms picking, and a chip
// per value) and the generated form's selection field built on it.

import { useMemo } from "react";
import { X } from "lucide-react";
import type { SelectionSpec } from "./fieldSpec";
import { useFormContext } from "./FormContext";
import type { AxisRef, PlaneRef, ProfileRef } from "../schema";
import { Button, ToggleButton } from "../ui/Button";
import { Menu, MenuItem, MenuPopover, MenuSection, MenuTrigger } from "../ui/Menu";
import { cx } from "../ui/cx";
import {
  formInputId,
  formSelectionModel,
  ORIGIN_AXES,
  ORIGIN_PLANES,
  SELECTION_TEXTS,
} from "./selectionFieldModel";
import { selectionButtonText, type Point3 } from "../selection";
import { useSelectionInput, type SelectionInputHandle } from "../selection/useSelectionInput";

export function SelectionInputWidget<V>({
  input,
  label,
  what,
  extra,
}: {
  input: SelectionInputHandle<V>;
  label: string;
  what: string;
  extra?: React.ReactNode;
}) {
  return (
    <div className={cx("flex flex-col gap-1", input.active && "armed")} data-input-id={input.id}>
      <div className="flex gap-1">
        <ToggleButton
          intent="outline"
          size="sm"
          className="min-w-0 flex-1 justify-start truncate"
          aria-label={label}
          isSelected={input.active}
          onChange={() => input.toggleActive()}
        >
          {selectionButtonText(input.active, input.chips.length, what)}
        </ToggleButton>
        {extra}
      </div>
      {input.chips.length > 0 ? (
        <ul aria-label={SELECTION_TEXTS.listName(label)} className="flex flex-wrap gap-1">
          {input.chips.map((chip, i) => (
            <li
              key={chip.key}
              className="zorvi-caption flex items-center gap-1 rounded-mark border border-hairline py-0.5 pr-0.5 pl-1.5 text-fg-muted"
              onPointerEnter={() => input.hoverChip(i)}
              onPointerLeave={() => input.hoverChip(null)}
            >
              <span className="truncate">{chip.label}</span>
              <Button
                intent="ghost"
                size="sq-xs"
                aria-label={SELECTION_TEXTS.remove(chip.label)}
                onPress={() => input.remove(i)}
              >
                <X size={12} aria-hidden />
              </Button>
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}

function MenuButton({ text, name, children }: { text: string; name: string; children: React.ReactNode }) {
  return (
    <MenuTrigger>
      <Button intent="outline" size="sm" aria-label={name}>
        {text}
      </Button>
      <MenuPopover>
        <Menu>{children}</Menu>
      </MenuPopover>
    </MenuTrigger>
  );
}

/** A generated form's selection field: picks from the viewport, plus menus for what cannot be clicked. */
export function FormSelectionField({
  spec,
  value,
  onChange,
  onChangeWith,
  pathKey,
  name,
  label,
}: {
  spec: SelectionSpec;
  value: unknown;
  onChange: (value: unknown) => void;
  onChangeWith?: (value: unknown, extra: Record<string, unknown>) => void;
  pathKey: string;
  name: string;
  label: string;
}) {
  const ctx = useFormContext();
  const refTypes = spec.refTypes;
  const candidate = useMemo(
    () => (id: string) => (ctx.featureCandidate ? ctx.featureCandidate(id, refTypes ?? []) : true),
    [ctx, refTypes],
  );
  const model = useMemo(() => formSelectionModel(spec, name, candidate), [spec, name, candidate]);
  const values = useMemo(() => model.toValues(value), [model, value]);
  const change = (next: unknown[], point: Point3 | null) => {
    const stored = model.fromValues(next);
    if (spec.pickPoint !== undefined && onChangeWith) onChangeWith(stored, { [spec.pickPoint]: point });
    else onChange(stored);
  };
  const input = useSelectionInput<unknown>({
    id: formInputId(pathKey),
    kinds: model.targets,
    values,
    codec: model.codec,
    multiple: model.multiple,
    onChange: change,
    ...(model.max !== undefined ? { max: model.max } : {}),
  });

  let extra: React.ReactNode = null;
  if (spec.target === "profile") {
    const sketches = ctx.refCandidates("sketch");
    const listed = new Set(values.map((v) => (v as ProfileRef).sketch_id));
    if (sketches.length > 0)
      extra = (
        <MenuButton text={SELECTION_TEXTS.addSketch} name={SELECTION_TEXTS.addSketchTo(label)}>
          {sketches.map((s) => (
            <MenuItem
              key={s.id}
              isDisabled={listed.has(s.id)}
              onAction={() => change([...values, { sketch_id: s.id, regions: [] }], null)}
            >
              {s.name}
            </MenuItem>
          ))}
        </MenuButton>
      );
  } else if (spec.target === "plane" || spec.target === "axis") {
    const plane = spec.target === "plane";
    const construction = [...ctx.refCandidates(plane ? "plane" : "axis")];
    extra = (
      <MenuButton
        text={plane ? SELECTION_TEXTS.choosePlane : SELECTION_TEXTS.chooseAxis}
        name={plane ? SELECTION_TEXTS.choosePlane : SELECTION_TEXTS.chooseAxis}
      >
        <MenuSection title={SELECTION_TEXTS.origin}>
          {(plane ? ORIGIN_PLANES : ORIGIN_AXES).map((n) => (
            <MenuItem
              key={n}
              onAction={() =>
                change(
                  [
                    plane
                      ? ({ kind: "standard", plane: n } as PlaneRef)
                      : ({ kind: "standard", axis: n } as AxisRef),
                  ],
                  null,
                )
              }
            >
              {plane ? SELECTION_TEXTS.planeName(n) : SELECTION_TEXTS.axisName(n)}
            </MenuItem>
          ))}
        </MenuSection>
        {construction.length > 0 ? (
          <MenuSection title={SELECTION_TEXTS.construction}>
            {construction.map((c) => (
              <MenuItem key={c.id} onAction={() => change([{ kind: "feature", feature_id: c.id }], null)}>
                {c.name}
              </MenuItem>
            ))}
          </MenuSection>
        ) : null}
      </MenuButton>
    );
  } else if (spec.target === "feature") {
    const features = ctx.refCandidates("feature").filter((c) => candidate(c.id));
    if (features.length > 0)
      extra = (
        <MenuButton text={SELECTION_TEXTS.addFeature} name={SELECTION_TEXTS.addFeatureTo(label)}>
          {features.map((f) => (
            <MenuItem
              key={f.id}
              isDisabled={values.includes(f.id)}
              onAction={() => change(spec.multiple ? [...values, f.id] : [f.id], null)}
            >
              {f.name}
            </MenuItem>
          ))}
        </MenuButton>
      );
  }

  return <SelectionInputWidget input={input} label={label} what={model.what} extra={extra} />;
}
