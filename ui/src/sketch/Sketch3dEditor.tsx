// The 3D sketch's section of the feature dialog: the drawing tools and working plane, the DOF
// the preview reports, the points with their coordinates, and what the selected points make.

import { useEffect, useRef } from "react";
import { registryState, useInputRegistry, type PickRef } from "../selection";
import { Button, ToggleButton } from "../ui/Button";
import { Checkbox, Segment, SegmentedChoice } from "../ui/Choice";
import { NumberField } from "../ui/Field";
import { useCurrentViewport } from "../viewport";
import { notOwnBody, vertexWorld } from "./Sketch3dOverlay";
import {
  addPoint,
  addPointButton,
  deletePoints,
  dofText,
  fromSelection,
  fromSelectionEnabled,
  SKETCH3D_TEXTS,
  toolHint,
  withSolvedPositions,
  type FromSelection,
  type Sketch3dInputs,
  type Sketch3dSolve,
  type Sketch3dTool,
  type WorkingPlane,
} from "./sketch3d";
import { useSketch3dStore, type Sketch3dState, type Sketch3dStore } from "./sketch3dStore";

const TOOLS: [Sketch3dTool, string][] = [
  ["point", "Point"],
  ["line", "Line"],
  ["arc", "Arc"],
  ["spline", "Spline"],
];
const PLANES: [WorkingPlane, string][] = [
  ["view", "View"],
  ["XY", "XY"],
  ["XZ", "XZ"],
  ["YZ", "YZ"],
];
const FROM_SELECTION: [FromSelection, string][] = [
  ["line", "Line"],
  ["arc", "Arc"],
  ["spline", "Spline"],
  ["coincident", "Coincident"],
  ["distance", "Distance"],
  ["fix", "Fix"],
];

export const PLACE_INPUT = "sketch3d:place";

export type Sketch3dEditorProps = {
  featureId: string;
  inputs: Sketch3dInputs;
  onChange(inputs: Sketch3dInputs): void;
  /** What the last preview solved; no solved positions when the backend could not solve. */
  solve: Sketch3dSolve;
};

export function Sketch3dEditor(props: Sketch3dEditorProps) {
  const store = useSketch3dStore();
  // The editor's state lives as long as the editor.
  useEffect(() => () => useSketch3dStore.getState().reset(), []);
  return <Sketch3dEditorView {...props} state={store} set={store.set} chooseTool={store.chooseTool} />;
}

/** The editor over explicit state, so it renders the same on the server and in tests. */
/** "Place a point on a model point": a picked model vertex adds a point fixed onto it. */
function PlaceOnModel({
  featureId,
  inputs,
  onChange,
}: Pick<Sketch3dEditorProps, "featureId" | "inputs" | "onChange">) {
  const viewport = useCurrentViewport();
  const armed = useInputRegistry((s) => s.active === PLACE_INPUT);
  const latest = useRef({ inputs, onChange });
  useEffect(() => {
    latest.current = { inputs, onChange };
  });
  useEffect(() => {
    if (!viewport) return;
    const onPick = (pick: PickRef | null) => {
      if (pick?.kind !== "vertex") return;
      const at = vertexWorld(viewport, pick);
      if (!at) return;
      const next = addPoint(latest.current.inputs, at, { kind: "vertex", to: at }).inputs;
      latest.current = { ...latest.current, inputs: next };
      latest.current.onChange(next);
    };
    registryState().register({
      id: PLACE_INPUT,
      kinds: ["point"],
      refs: [],
      onPick,
      acceptsBody: notOwnBody(featureId),
    });
    return () => registryState().unregister(PLACE_INPUT);
  }, [viewport, featureId]);
  return (
    <ToggleButton
      size="sm"
      intent="outline"
      isSelected={armed}
      isDisabled={!viewport}
      onChange={(on) => registryState().activate(on ? PLACE_INPUT : null)}
    >
      {SKETCH3D_TEXTS.placeOnModel}
    </ToggleButton>
  );
}

export function Sketch3dEditorView({
  featureId,
  inputs,
  onChange,
  solve,
  state,
  set,
  chooseTool,
}: Sketch3dEditorProps & {
  state: Pick<Sketch3dState, "selected" | "tool" | "plane">;
  set: Sketch3dStore["set"];
  chooseTool: Sketch3dStore["chooseTool"];
}) {
  const { selected, tool, plane } = state;
  const hasSolved = Object.keys(solve.solved).length > 0;
  const toggle = (id: string, on: boolean) =>
    set({ selected: on ? [...selected.filter((s) => s !== id), id] : selected.filter((s) => s !== id) });
  const setCoordinate = (id: string, axis: "x" | "y" | "z", value: number) => {
    if (!Number.isFinite(value)) return;
    onChange({ ...inputs, points: inputs.points.map((p) => (p.id === id ? { ...p, [axis]: value } : p)) });
  };
  return (
    <section className="flex flex-col gap-2" aria-label="3D sketch">
      <p className="text-fg-muted">{SKETCH3D_TEXTS.draw}</p>
      <SegmentedChoice
        aria-label={SKETCH3D_TEXTS.toolGroup}
        selectionMode="single"
        disallowEmptySelection={false}
        selectedKeys={tool ? [tool] : []}
        onSelectionChange={(keys) => {
          const [key] = [...keys];
          chooseTool((key ?? tool) as Sketch3dTool);
        }}
      >
        {TOOLS.map(([id, label]) => (
          <Segment key={id} id={id} size="sm">
            {label}
          </Segment>
        ))}
      </SegmentedChoice>
      <div className="flex items-center gap-2">
        <span>{SKETCH3D_TEXTS.plane}</span>
        <SegmentedChoice
          aria-label={SKETCH3D_TEXTS.planeGroup}
          selectedKeys={[plane]}
          onSelectionChange={(keys) => {
            const [key] = [...keys];
            if (key !== undefined) set({ plane: String(key) as WorkingPlane });
          }}
        >
          {PLANES.map(([id, label]) => (
            <Segment key={id} id={id} size="sm">
              {label}
            </Segment>
          ))}
        </SegmentedChoice>
      </div>
      <p className="text-fg-subtle">{toolHint(tool)}</p>
      {solve.dof !== null ? (
        <p className={solve.dof === 0 ? "text-success" : undefined}>{dofText(solve.dof, solve.free)}</p>
      ) : null}
      <h4>{SKETCH3D_TEXTS.points}</h4>
      <PlaceOnModel featureId={featureId} inputs={inputs} onChange={onChange} />
      <div className="flex flex-wrap gap-1">
        <Button size="sm" intent="secondary" onPress={() => onChange(addPointButton(inputs))}>
          {SKETCH3D_TEXTS.addPoint}
        </Button>
        <Button
          size="sm"
          intent="secondary"
          isDisabled={!hasSolved}
          onPress={() => onChange(withSolvedPositions(inputs, solve.solved))}
        >
          {SKETCH3D_TEXTS.useSolved}
        </Button>
        <Button
          size="sm"
          intent="secondary"
          isDisabled={selected.length === 0}
          onPress={() => {
            onChange(deletePoints(inputs, selected));
            set({ selected: [] });
          }}
        >
          {SKETCH3D_TEXTS.deleteSelected}
        </Button>
      </div>
      {inputs.points.length === 0 ? <p className="text-fg-muted">{SKETCH3D_TEXTS.empty}</p> : null}
      {inputs.points.map((p) => {
        const order = selected.indexOf(p.id);
        return (
          <div key={p.id} className="grid grid-cols-[5rem_repeat(3,minmax(0,1fr))] items-center gap-1">
            <Checkbox
              className="whitespace-nowrap"
              isSelected={order >= 0}
              onChange={(on) => toggle(p.id, on)}
            >
              {p.id + (order >= 0 ? " (" + (order + 1) + ")" : "")}
            </Checkbox>
            {(["x", "y", "z"] as const).map((axis) => (
              <NumberField
                key={axis}
                aria-label={p.id + " " + axis}
                size="xs"
                className="min-w-0"
                steppers={false}
                value={p[axis]}
                onChange={(v) => setCoordinate(p.id, axis, v)}
              />
            ))}
          </div>
        );
      })}
      <h4>{SKETCH3D_TEXTS.fromSelected}</h4>
      <div className="flex flex-wrap gap-1">
        {FROM_SELECTION.map(([action, label]) => (
          <Button
            key={action}
            size="sm"
            intent="outline"
            isDisabled={!fromSelectionEnabled(action, selected.length)}
            onPress={() => {
              onChange(fromSelection(inputs, action, selected));
              if (action === "line" || action === "arc" || action === "spline") set({ selected: [] });
            }}
          >
            {label}
          </Button>
        ))}
      </div>
    </section>
  );
}
