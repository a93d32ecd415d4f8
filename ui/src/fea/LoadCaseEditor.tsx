// The load cases' editor of the study dialog: a name and the member loads and
// supports per case, a weight where the study combines the cases' results.

import { asList } from "../base/json";
import { Button } from "../ui/Button";
import { Checkbox } from "../ui/Choice";
import { conditionKind } from "./catalogue";
import { LOAD_CASE_TEXTS as T, nextLoadCase } from "./loadCases";
import { NumberInput } from "./topology/fields";

type Rec = Record<string, unknown>;

const MAX_WEIGHT = 1e6;

const loadName = (load: Rec) =>
  typeof load.name === "string" && load.name !== "" ? load.name : String(load.id);

export function LoadCaseEditor({
  cases,
  loads,
  onChange,
  onRemove = (index) => onChange(cases.filter((_, k) => k !== index)),
  onAdd = () => onChange([...cases, nextLoadCase(cases, loads)]),
  weighted = false,
  placeholder,
}: {
  cases: readonly Rec[];
  loads: readonly Rec[];
  onChange: (cases: Rec[]) => void;
  /** Removing a case where other settings name it. */
  onRemove?: (index: number) => void;
  /** Appending a case where cases carry more than `nextLoadCase` gives. */
  onAdd?: () => void;
  weighted?: boolean;
  /** What an unnamed case's name field shows. */
  placeholder?: (index: number) => string;
}) {
  if (loads.length === 0) return <p className="zorvi-caption text-fg-subtle">{T.noLoads}</p>;
  const change = (i: number, patch: Rec) => onChange(cases.map((x, k) => (k === i ? { ...x, ...patch } : x)));
  return (
    <div className="flex flex-col gap-1">
      {cases.length === 0 ? <p className="zorvi-caption text-fg-subtle">{T.oneCase}</p> : null}
      {cases.map((c, i) => {
        const members = asList(c.loads).map(String);
        return (
          <div
            key={String(c.id ?? i)}
            className="flex flex-col gap-1 rounded-control border border-hairline p-1.5"
          >
            <div className="flex items-center gap-1">
              <input
                aria-label={"Name of load case " + (i + 1)}
                className="zorvi-field h-7 flex-1 px-2 text-xs"
                value={String(c.name ?? "")}
                placeholder={placeholder?.(i)}
                onChange={(event) => change(i, { name: event.target.value })}
              />
              {weighted ? (
                <NumberInput
                  label={T.weight + " of load case " + (i + 1)}
                  value={c.weight ?? 1}
                  min={0}
                  max={MAX_WEIGHT}
                  className="w-16"
                  onChange={(v) => change(i, { weight: v !== null && v >= 0 ? Math.min(v, MAX_WEIGHT) : 1 })}
                />
              ) : null}
              <Button size="xs" intent="ghost" onPress={() => onRemove(i)}>
                {T.remove}
              </Button>
            </div>
            <div className="flex flex-wrap gap-x-3 gap-y-1">
              {loads.map((l) => {
                const id = String(l.id);
                return (
                  <Checkbox
                    key={id}
                    isSelected={members.includes(id)}
                    onChange={(on) =>
                      change(i, { loads: on ? [...members, id] : members.filter((m) => m !== id) })
                    }
                  >
                    <span className="zorvi-caption">
                      {loadName(l) +
                        " (" +
                        (conditionKind(String(l.kind))?.label ?? String(l.kind)).toLowerCase() +
                        ")"}
                    </span>
                  </Checkbox>
                );
              })}
            </div>
          </div>
        );
      })}
      <Button size="xs" intent="outline" onPress={onAdd}>
        {cases.length === 0 ? T.split : T.addCase}
      </Button>
    </div>
  );
}
