// The Solution tab's output: increments and frame fields written, monitors, and what a run
// that stops early keeps.

import { Plus, X } from "lucide-react";
import { asList, isRecord } from "../../base/json";
import { Button, IconButton } from "../../ui/Button";
import { Checkbox, ListItem, Select } from "../../ui/Choice";
import { FocusTarget, Line, Section, typedNumber, useSettings } from "../settingFields";
import { placeholderNumber } from "../settingMeta";
import { hasContact } from "../studyChecks";
import { draftValue, effectiveValue, NOTHING } from "../studyDraft";
import { SOLUTION_TEXTS, spec, useNonlinear, type Rec } from "./solutionFields";

const FRAME_FIELDS: [string, string][] = [
  ["von_mises", "von Mises stress"],
  ["equivalent_plastic_strain", "plastic strain"],
  ["contact_pressure", "contact pressure"],
];

function Monitors() {
  const monitors = useSettings((s) => draftValue(s.draft, "solver.transient.monitors"));
  const patch = useSettings((s) => s.patch);
  const list = asList(monitors).filter(isRecord);
  const set = (next: Rec[]) => patch("solver.transient.monitors", next.length === 0 ? NOTHING : next);
  return (
    <FocusTarget settingKey="solver.transient.monitors">
      <Line label={SOLUTION_TEXTS.monitors}>
        <div className="flex flex-col gap-1">
          {list.map((m, i) => (
            <div key={i} className="flex items-center gap-1">
              <input
                aria-label={"Monitor " + (i + 1) + " name"}
                className="zorvi-field h-7 w-24 px-2 text-xs"
                defaultValue={String(m.name ?? "")}
                onBlur={(event) =>
                  set(list.map((x, k) => (k === i ? { ...x, name: event.target.value } : x)))
                }
              />
              {[0, 1, 2].map((axis) => (
                <input
                  key={axis}
                  aria-label={"Monitor " + (i + 1) + " " + "xyz"[axis] + " (mm)"}
                  className="zorvi-field h-7 w-14 px-1 text-xs tabular-nums"
                  defaultValue={placeholderNumber(Number(asList(m.point)[axis] ?? 0))}
                  onBlur={(event) => {
                    const v = typedNumber(event.target.value);
                    const point = [0, 1, 2].map((a) => Number(asList(m.point)[a] ?? 0));
                    point[axis] = v === NOTHING || !Number.isFinite(v) ? 0 : v;
                    set(list.map((x, k) => (k === i ? { ...x, point } : x)));
                  }}
                />
              ))}
              <IconButton
                icon={<X size={12} />}
                label={"Remove monitor " + (i + 1)}
                size="sq-xs"
                intent="ghost"
                onPress={() => set(list.filter((_, k) => k !== i))}
              />
            </div>
          ))}
          <Button
            size="xs"
            intent="outline"
            onPress={() =>
              set([...list, { name: SOLUTION_TEXTS.monitorName(list.length + 1), point: [0, 0, 0] }])
            }
          >
            <Plus size={12} aria-hidden /> {SOLUTION_TEXTS.addMonitor}
          </Button>
        </div>
      </Line>
    </FocusTarget>
  );
}

export function OutputSection() {
  const analysis = useSettings((s) => s.draft.analysis);
  const nonlinear = useNonlinear();
  const increments = useSettings((s) => effectiveValue(s.root, s.draft, "solver.output.increments"));
  const fields = useSettings((s) =>
    JSON.stringify(effectiveValue(s.root, s.draft, "solver.output.fields") ?? ["von_mises"]),
  );
  const plastic = useSettings((s) => draftValue(s.draft, "solver.plasticity") === true);
  const contact = useSettings((s) => hasContact(s.draft));
  const patch = useSettings((s) => s.patch);
  const transient = analysis === "transient";
  const framesWritten =
    transient || (increments !== undefined && increments !== null && increments !== "none");
  const offered = FRAME_FIELDS.filter(
    ([id]) =>
      id === "von_mises" ||
      (id === "equivalent_plastic_strain" && plastic && !transient) ||
      (id === "contact_pressure" && contact),
  );
  const chosen: string[] = JSON.parse(fields);
  const mode = increments === "all" ? "all" : typeof increments === "number" ? "every" : "none";
  return (
    <Section
      id="output"
      title={SOLUTION_TEXTS.output}
      settings={transient ? [spec("solver.transient.frames", "Frames")] : []}
    >
      {transient ? <Monitors /> : null}
      {!transient ? (
        <FocusTarget settingKey="solver.output.increments">
          <Line label={SOLUTION_TEXTS.increments}>
            <div className="flex items-center gap-1">
              <Select
                aria-label={SOLUTION_TEXTS.increments}
                size="sm"
                selectedKey={mode}
                onSelectionChange={(choice) =>
                  patch(
                    "solver.output.increments",
                    choice === "none" ? NOTHING : choice === "all" ? "all" : 2,
                  )
                }
              >
                {[
                  ["none", "end state"],
                  ["all", "every increment"],
                  ["every", "every N-th"],
                ].map(([id, label]) => (
                  <ListItem key={id} id={id} textValue={label}>
                    {label}
                  </ListItem>
                ))}
              </Select>
              {mode === "every" ? (
                <input
                  aria-label="N"
                  className="zorvi-field h-7 w-16 px-2 text-xs tabular-nums"
                  defaultValue={String(increments)}
                  onBlur={(event) => {
                    const v = typedNumber(event.target.value);
                    const n =
                      v === NOTHING || !Number.isFinite(v) ? 2 : Math.min(10_000, Math.max(1, Math.round(v)));
                    patch("solver.output.increments", n);
                  }}
                />
              ) : null}
            </div>
          </Line>
        </FocusTarget>
      ) : null}
      {framesWritten && offered.length > 1 ? (
        <FocusTarget settingKey="solver.output.fields">
          <Line label={SOLUTION_TEXTS.frameFields}>
            <div className="flex flex-wrap gap-2">
              {offered.map(([id, label]) => (
                <Checkbox
                  key={id}
                  isSelected={chosen.includes(id)}
                  onChange={(on) => {
                    const next = FRAME_FIELDS.map(([f]) => f).filter((f) =>
                      f === id ? on : chosen.includes(f),
                    );
                    patch(
                      "solver.output.fields",
                      JSON.stringify(next) === JSON.stringify(["von_mises"]) ? NOTHING : next,
                    );
                  }}
                >
                  <span className="zorvi-caption">{label}</span>
                </Checkbox>
              ))}
            </div>
          </Line>
        </FocusTarget>
      ) : null}
      {nonlinear && !transient ? (
        <p className="zorvi-caption text-fg-subtle">{SOLUTION_TEXTS.partial}</p>
      ) : null}
    </Section>
  );
}
