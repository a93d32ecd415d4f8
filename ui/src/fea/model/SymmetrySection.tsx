// The Model tab's symmetry planes, each with its axis normal.

import { Plus, X } from "lucide-react";
import { asList } from "../../base/json";
import { Button, IconButton } from "../../ui/Button";
import { ListItem, Select } from "../../ui/Choice";
import { Section, typedNumber, useSettings } from "../settingFields";
import { placeholderNumber } from "../settingMeta";
import { NOTHING, type StudyDraft } from "../studyDraft";
import { MODEL_TEXTS, type Rec } from "./modelFields";

const AXIS_NORMALS: [string, number[]][] = [
  ["+X", [1, 0, 0]],
  ["-X", [-1, 0, 0]],
  ["+Y", [0, 1, 0]],
  ["-Y", [0, -1, 0]],
  ["+Z", [0, 0, 1]],
  ["-Z", [0, 0, -1]],
];

/** The axis a normal is, or +Y when it is none. */
export function normalName(normal: unknown): string {
  const v = asList(normal).map(Number);
  return AXIS_NORMALS.find(([, n]) => n.every((c, i) => c === v[i]))?.[0] ?? "+Y";
}

export function SymmetrySection() {
  const planes = useSettings((s) => s.draft.symmetry);
  const update = useSettings((s) => s.update);
  const set = (next: Rec[]) => update((d: StudyDraft) => ({ ...d, symmetry: next }));
  return (
    <Section id="symmetry" title={MODEL_TEXTS.symmetry}>
      {planes.map((plane, i) => (
        <div key={i} className="flex flex-wrap items-center gap-1">
          {[0, 1, 2].map((axis) => (
            <input
              key={axis}
              aria-label={"Plane " + (i + 1) + " origin " + "xyz"[axis] + " (mm)"}
              className="zorvi-field h-7 w-16 px-1 text-xs tabular-nums"
              defaultValue={placeholderNumber(Number(asList(plane.origin)[axis] ?? 0))}
              onBlur={(event) => {
                const v = typedNumber(event.target.value);
                const origin = [0, 1, 2].map((a) => Number(asList(plane.origin)[a] ?? 0));
                origin[axis] = v === NOTHING || !Number.isFinite(v) ? 0 : v;
                set(planes.map((p, k) => (k === i ? { ...p, origin } : p)));
              }}
            />
          ))}
          <Select
            aria-label={"Plane " + (i + 1) + " normal"}
            size="sm"
            selectedKey={normalName(plane.normal)}
            onSelectionChange={(choice) =>
              set(
                planes.map((p, k) =>
                  k === i ? { ...p, normal: AXIS_NORMALS.find(([n]) => n === choice)?.[1] ?? [0, 1, 0] } : p,
                ),
              )
            }
          >
            {AXIS_NORMALS.map(([name]) => (
              <ListItem key={name} id={name} textValue={name}>
                {name}
              </ListItem>
            ))}
          </Select>
          <IconButton
            icon={<X size={12} />}
            label={"Remove plane " + (i + 1)}
            size="sq-xs"
            intent="ghost"
            onPress={() => set(planes.filter((_, k) => k !== i))}
          />
        </div>
      ))}
      <Button
        size="xs"
        intent="outline"
        onPress={() => set([...planes, { origin: [0, 0, 0], normal: [0, 1, 0] }])}
      >
        <Plus size={12} aria-hidden /> {MODEL_TEXTS.addPlane}
      </Button>
    </Section>
  );
}
