// The topology study's objective with its constraints: each constraint's kind,
// bound, load case, and for a displacement where it is measured and along what.

import { Plus } from "lucide-react";
import { Button } from "../../ui/Button";
import { ListItem, Select } from "../../ui/Choice";
import { TargetsField } from "../editFields";
import { FocusTarget, Line, Section, useSettings } from "../settingFields";
import { useStudyInfo } from "../studyInfo";
import { CONSTRAINTS, OBJECTIVES, constraintEntry, objectiveEntry, type ConstraintKind } from "./catalogue";
import { DirectionInput, KeyProblem, NumberInput } from "./fields";
import {
  addedConstraint,
  caseName,
  constraintMax,
  constraintsOf,
  constraintStep,
  isPerCase,
  loadCasesOf,
  objectiveOf,
  withConstraintKind,
} from "./record";
import { Entry, spec, TOPOLOGY_DIALOG_TEXTS as T, useTopology, type Rec } from "./sectionParts";

const loadName = (load: Rec) =>
  typeof load.name === "string" && load.name !== "" ? load.name : String(load.id);

const PICKED = "";

// A choice of one record by id, or none (null) under its own label.
function IdOrNoneSelect({
  label,
  none,
  choices,
  value,
  onChange,
}: {
  label: string;
  none: string;
  choices: { id: string; name: string }[];
  value: unknown;
  onChange: (id: string | null) => void;
}) {
  return (
    <Select
      aria-label={label}
      size="sm"
      selectedKey={typeof value === "string" ? value : PICKED}
      onSelectionChange={(id) => onChange(id === PICKED ? null : String(id))}
    >
      {[{ id: PICKED, name: none }, ...choices].map((c) => (
        <ListItem key={c.id} id={c.id} textValue={c.name}>
          {c.name}
        </ListItem>
      ))}
    </Select>
  );
}

function ConstraintEntry({ index, constraint }: { index: number; constraint: Rec }) {
  const { facts } = useStudyInfo();
  const [topology, setTopology] = useTopology();
  const n = index + 1;
  const entry = constraintEntry(constraint.kind);
  const write = (next: Rec | null) =>
    setTopology((t) => {
      const list = constraintsOf(t);
      return {
        ...t,
        constraints:
          next === null ? list.filter((_, k) => k !== index) : list.map((c, k) => (k === index ? next : c)),
      };
    });
  const cases = loadCasesOf(topology);
  const remoteForces = facts.loads.filter(
    (l) =>
      l.kind === "remote_force" &&
      (l.coupling === undefined || l.coupling === null || l.coupling === "distributed"),
  );
  return (
    <Entry>
      <div className="flex items-center gap-1">
        <Select
          aria-label={"Constraint " + n}
          size="sm"
          className="flex-1"
          selectedKey={String(constraint.kind)}
          onSelectionChange={(kind) => write(withConstraintKind(constraint, kind as ConstraintKind))}
        >
          {CONSTRAINTS.map((c) => (
            <ListItem key={c.kind} id={c.kind} textValue={c.label}>
              {c.label}
            </ListItem>
          ))}
        </Select>
        <span className="zorvi-caption text-fg-muted">{entry ? entry.bound + " " + entry.unit : ""}</span>
        <NumberInput
          label={"Value of constraint " + n}
          value={constraint.value}
          step={constraintStep(constraint.kind)}
          min={0}
          max={constraintMax(constraint.kind)}
          onChange={(value) => write({ ...constraint, value: value ?? 0 })}
        />
        <Button size="xs" intent="ghost" onPress={() => write(null)}>
          {T.remove}
        </Button>
      </div>
      {entry ? <span className="zorvi-caption text-fg-subtle">{entry.hint}</span> : null}
      {isPerCase(constraint.kind) ? (
        <Line label={T.loadCase}>
          <IdOrNoneSelect
            label={T.loadCase + " of constraint " + n}
            none={T.everyCase}
            choices={cases.map((c, i) => ({ id: String(c.id), name: caseName(c, i) }))}
            value={constraint.load_case}
            onChange={(load_case) => write({ ...constraint, load_case })}
          />
        </Line>
      ) : null}
      {constraint.kind === "displacement" ? (
        <>
          <Line label={T.at}>
            <IdOrNoneSelect
              label={T.at + " of constraint " + n}
              none={T.pickedTargets}
              choices={remoteForces.map((l) => ({ id: String(l.id), name: T.remoteForce(loadName(l)) }))}
              value={constraint.load}
              onChange={(load) => write({ ...constraint, load })}
            />
          </Line>
          {typeof constraint.load === "string" ? null : (
            <TargetsField
              id={"fea-topology-displacement-" + index}
              label={T.pickedTargets}
              what={T.pickHint}
              on="geometry"
              value={constraint.targets}
              onChange={(targets) => write({ ...constraint, targets })}
            />
          )}
          <Line label={T.direction}>
            <DirectionInput
              label={T.direction + " of constraint " + n}
              value={constraint.direction ?? [0, 0, -1]}
              onChange={(direction) => write({ ...constraint, direction })}
            />
          </Line>
        </>
      ) : null}
    </Entry>
  );
}

function ObjectiveHint() {
  const kind = useSettings((s) => objectiveOf(s.draft.topology).kind);
  return <p className="zorvi-caption text-fg-subtle">{objectiveEntry(kind).hint}</p>;
}

export function ObjectiveSection() {
  const [topology, setTopology] = useTopology();
  const frequency = objectiveOf(topology).kind === "frequency";
  const constraints = constraintsOf(topology);
  return (
    <Section
      id="topology_objective"
      title={T.objective}
      settings={[
        spec("topology.objective.kind", "Objective", {
          kind: "select",
          options: OBJECTIVES.map((o) => [o.kind, o.label] as const),
        }),
        ...(frequency ? [spec("topology.objective.modes", "Modes (lowest)")] : []),
      ]}
    >
      <ObjectiveHint />
      <FocusTarget settingKey="topology.constraints">
        <div className="flex flex-col gap-1">
          {constraints.map((c, i) => (
            <ConstraintEntry key={i} index={i} constraint={c} />
          ))}
          <Button
            size="xs"
            intent="outline"
            onPress={() =>
              setTopology((t) => ({
                ...t,
                constraints: [...constraintsOf(t), addedConstraint(constraintsOf(t))],
              }))
            }
          >
            <Plus size={12} aria-hidden /> {T.addConstraint}
          </Button>
          <KeyProblem settingKey="topology.constraints" />
        </div>
      </FocusTarget>
    </Section>
  );
}
