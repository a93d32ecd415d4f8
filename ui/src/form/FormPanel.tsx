// The "Edit Form" panel: the cage picks and the loop tool, move and scale,
// extrude, crease, parametric handles with their sliders, the loft's re-loft,
// symmetry, levels and display, and the form's status.

import { useEffect, useMemo, useState } from "react";
import { isRecord, asList } from "../base/json";
import type { Vec3 } from "../base/vec3";
import type { Feature, Parameter } from "../schema";
import type { Op } from "../session";
import { useSelectionStore } from "../selection";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { OptionChoice, OptionSelect, Slider, type Options } from "../ui/Choice";
import { NoteBanner } from "../ui/Feedback";
import { TextField } from "../ui/Field";
import { currentCage, inputsCage, parseCageName } from "./cage";
import { optimiseShape, touchingEdgeLengths } from "./optimiseShape";
import { CAGE_TEXTS, pickName, useCagePicks } from "./cagePicks";
import { r6, round6 } from "./gizmo";
import { formSession } from "./formSession";
import { formState, useFormStore } from "./formStore";
import {
  formHandles,
  freeHandleName,
  handleLine,
  handleParameters,
  paramSetOp,
  sliderSpec,
  sliderText,
} from "./handles";
import { ActionButton, Field, Section, useTypedPreview } from "./panelParts";
import { cageEditsText, formContinuityLine, formStatusLine, STATUS_TEXTS } from "./statusText";

export const LOOP_PREVIEW_MS = 80;

export const FORM_PANEL_TEXTS = {
  title: (name: string) => "Edit Form: " + name,
  finish: "Finish Form",
  optimise: (count: number) => "Optimise shape" + (count > 0 ? " (" + count + ")" : ""),
} as const;

const AXES = ["X", "Y", "Z"] as const;

function picked(featureId: string) {
  const s = formSession.selection();
  return s
    ? { feature_id: featureId, vertices: s.vertices, edges: s.edges, faces: s.faces }
    : { feature_id: featureId, vertices: [], edges: [], faces: [] };
}

export function SelectField<T extends string>(props: {
  label: string;
  value: T;
  options: Options<T>;
  onChange: (v: T) => void;
}) {
  return <OptionSelect {...props} aria-label={props.label} size="xs" />;
}

type Triple = [number, number, number];

/** One field an axis; a cleared field counts as `empty`. */
function AxisFields({
  label,
  value,
  step,
  empty,
  onChange,
}: {
  label: string;
  value: Triple;
  step: number;
  empty: number;
  onChange: (change: (old: Triple) => Triple) => void;
}) {
  return (
    <div className="grid grid-cols-3 gap-1">
      {AXES.map((a, i) => (
        <Field
          key={a}
          label={label + " " + a}
          value={value[i]}
          step={step}
          onChange={(v) => onChange((m) => m.map((x, k) => (k === i ? (v ?? empty) : x)) as Triple)}
        />
      ))}
    </div>
  );
}

function MoveSection({ featureId, freeform }: { featureId: string; freeform: boolean }) {
  const [move, setMove] = useState<Triple>([0, 0, 0]);
  const [scale, setScale] = useState<Triple>([1, 1, 1]);
  const falloff = useFormStore((s) => s.falloff);
  useFormStore((s) => s.selection);
  const idle = move.every((v) => v === 0) && (freeform || scale.every((v) => v === 1));
  const op: Op | null = idle
    ? null
    : freeform
      ? {
          op: "freeform.move",
          ...picked(featureId),
          translate: round6(move),
          rotate_axis: [0, 0, 1],
          rotate_angle: 0,
          scale: [1, 1, 1],
          falloff: r6(falloff),
        }
      : { op: "form.move", ...picked(featureId), translate: round6(move), scale: round6(scale) };
  const typed = useTypedPreview(op);
  const reset = () => {
    setMove([0, 0, 0]);
    setScale([1, 1, 1]);
  };
  return (
    <>
      <Section
        title="Move"
        hint={
          freeform
            ? "mm, component axes; or drag the gizmo"
            : "push / pull the selection (mm, component axes); or drag the gizmo"
        }
      >
        <AxisFields label="Move" value={move} step={0.1} empty={0} onChange={setMove} />
        {freeform ? null : (
          <>
            <p className="zorvi-body-s text-fg-muted">Scale: per axis, about the selection's centre</p>
            <AxisFields label="Scale" value={scale} step={0.05} empty={1} onChange={setScale} />
          </>
        )}
        <ActionButton label={freeform ? "Apply" : "Apply move"} op={op} typed={typed} onDone={reset} />
      </Section>
    </>
  );
}

function CreaseButtons({
  featureId,
  feature,
  sharpness,
}: {
  featureId: string;
  feature: Feature;
  sharpness?: number;
}) {
  const selection = useFormStore((s) => s.selection);
  const cage = currentCage(feature.inputs, formSession.cageBody(featureId));
  const edges = selection.flatMap((p) => {
    const e = parseCageName(p.name)?.element;
    return e?.kind === "edge" ? [e.pair] : [];
  });
  const freeform = sharpness !== undefined;
  const creasedAt = (pair: [number, number]) => {
    if (!freeform)
      return cage.creases.some(
        ([a, b]) => (a === pair[0] && b === pair[1]) || (a === pair[1] && b === pair[0]),
      );
    return asList(isRecord(feature.inputs.cage) ? feature.inputs.cage.creases : []).some((c) => {
      const [a, b, s] = asList(c) as number[];
      return ((a === pair[0] && b === pair[1]) || (a === pair[1] && b === pair[0])) && s === sharpness;
    });
  };
  const toCrease = edges.filter((e) => !creasedAt(e));
  const toUncrease = edges.filter(creasedAt);
  const op = (list: [number, number][], crease: boolean): Op | null =>
    list.length === 0
      ? null
      : freeform
        ? { op: "freeform.crease", feature_id: featureId, edges: list, crease, sharpness: r6(sharpness) }
        : { op: "form.crease", feature_id: featureId, edges: list, crease };
  return (
    <div className="flex gap-1">
      <ActionButton label="Crease" op={op(toCrease, true)} />
      <ActionButton label="Uncrease" op={op(toUncrease, false)} />
    </div>
  );
}

function HandleSliders({ feature }: { feature: Feature }) {
  const parameters = useMainStore((s) => s.document?.parameters) ?? [];
  const handles = formHandles(feature.inputs);
  const used = handleParameters(handles, parameters, feature.component ?? null);
  return (
    <>
      {used.map((p) => (
        <HandleSlider key={p.name + ":" + (p.component ?? "")} parameter={p} />
      ))}
      <ul className="flex flex-col gap-0.5">
        {handles.map((h) => (
          <li key={h.name} className="zorvi-body-s flex items-center gap-2">
            <span className="flex-1">{handleLine(h)}</span>
            <Button
              size="xs"
              intent="ghost"
              aria-label={"Remove handle " + h.name}
              onPress={() =>
                void formSession.apply({ op: "form.remove_handle", feature_id: feature.id, name: h.name })
              }
            >
              Remove
            </Button>
          </li>
        ))}
      </ul>
    </>
  );
}

function HandleSlider({ parameter }: { parameter: Parameter }) {
  const spec = sliderSpec(parameter);
  const [value, setValue] = useState<number | null>(null);
  const shown = value ?? spec.value;
  return (
    <div className="flex items-end gap-2">
      <Slider
        className="flex-1"
        label={"Handle parameter " + parameter.name}
        aria-label={"Handle parameter " + parameter.name}
        value={shown}
        minValue={spec.min}
        maxValue={spec.max}
        step={spec.step}
        onChange={(v) => {
          const n = Array.isArray(v) ? v[0] : v;
          setValue(n);
          formSession.preview(paramSetOp(parameter, n));
        }}
        onChangeEnd={(v) => {
          const n = Array.isArray(v) ? v[0] : v;
          setValue(null);
          void formSession.apply(paramSetOp(parameter, n));
        }}
      />
      <span className="zorvi-body-s tabular-nums">{sliderText(shown, spec.unit)}</span>
    </div>
  );
}

function MakeHandle({ featureId }: { featureId: string }) {
  const parameters = useMainStore((s) => s.document?.parameters) ?? [];
  const [mode, setMode] = useState<"translate" | "offset" | "scale" | "rotate">("offset");
  const [axis, setAxis] = useState<"X" | "Y" | "Z" | "N">("Z");
  const [name, setName] = useState("");
  const [amount, setAmount] = useState("");
  const [falloff, setFalloff] = useState<number | null>(0);
  const free = freeHandleName(parameters);
  const parameter = name.trim() || free;
  const axisVector = (): Vec3 => {
    if (axis === "N") return formSession.selection()?.normal ?? [0, 0, 1];
    return axis === "X" ? [1, 0, 0] : axis === "Y" ? [0, 1, 0] : [0, 0, 1];
  };
  const make = async () => {
    const op: Op = {
      op: "form.make_handle",
      ...picked(featureId),
      mode,
      parameter,
      falloff: r6(falloff ?? 0),
      ...(amount.trim() !== "" ? { amount: amount.trim() } : {}),
      ...(mode === "translate" ? { direction: round6(axisVector()) } : {}),
      ...(mode === "rotate" ? { axis: round6(axisVector()) } : {}),
    };
    if (await formSession.apply(op)) {
      setName("");
      setAmount("");
    }
  };
  return (
    <>
      <SelectField
        label="Handle mode"
        value={mode}
        options={[
          ["translate", "Translate"],
          ["offset", "Offset (normals)"],
          ["scale", "Scale"],
          ["rotate", "Rotate"],
        ]}
        onChange={setMode}
      />
      {mode === "translate" || mode === "rotate" ? (
        <SelectField
          label={mode === "translate" ? "Direction" : "Rotation axis"}
          value={axis}
          options={(["X", "Y", "Z", "N"] as const).map((a) => [a, a] as const)}
          onChange={setAxis}
        />
      ) : null}
      <TextField label="Handle parameter" size="xs" placeholder={free} value={name} onChange={setName} />
      <TextField
        label="Handle amount"
        size="xs"
        placeholder={"amount (" + parameter + ")"}
        value={amount}
        onChange={setAmount}
      />
      <Field label="Handle falloff" value={falloff} min={0} onChange={setFalloff} />
      <Button size="xs" intent="secondary" onPress={() => void make()}>
        Make handle
      </Button>
    </>
  );
}

/** The loop tool: hovering a cage edge previews the loop after 80 ms. */
function useLoopHover(featureId: string) {
  const tool = useFormStore((s) => s.tool);
  const position = useFormStore((s) => s.loopPosition);
  const hover = useSelectionStore((s) => s.hover);
  const edge = tool === "loop" && hover ? parseCageName(hover.name) : null;
  const pair =
    edge && edge.featureId === featureId && edge.element.kind === "edge" ? edge.element.pair : null;
  const key = pair ? pair.join("-") : null;
  useEffect(() => {
    if (key === null) return;
    const timer = setTimeout(
      () =>
        formSession.preview({
          op: "form.insert_edge_loop",
          feature_id: featureId,
          edge: key.split("-").map(Number),
          position: r6(position),
        }),
      LOOP_PREVIEW_MS,
    );
    return () => clearTimeout(timer);
  }, [key, featureId, position]);
}

export function FormPanelBody({ feature }: { feature: Feature }) {
  const featureId = feature.id;
  const state = useFormStore();
  useCagePicks(
    featureId,
    (edge) =>
      void formSession.apply({
        op: "form.insert_edge_loop",
        feature_id: featureId,
        edge,
        position: r6(formState().loopPosition),
      }),
  );
  useLoopHover(featureId);
  const selection = useMemo(() => formSession.selection(), [state.selection, feature]); // eslint-disable-line react-hooks/exhaustive-deps
  const [extrude, setExtrude] = useState<number | null>(5);
  const extrudeOp: Op | null =
    selection && selection.faces.length > 0 && extrude
      ? { op: "form.extrude", feature_id: featureId, faces: selection.faces, distance: r6(extrude) }
      : null;
  const extrudeTyped = useTypedPreview(extrudeOp);
  const loft = isRecord(feature.inputs.loft);
  const edits = asList(feature.inputs.edits).filter((e) => isRecord(e) && e.kind !== "handle").length;
  const status = formStatusLine(state.status);
  const continuity = formContinuityLine(state.status);
  const featureError = useMainStore((s) => s.featureStatuses[featureId]);
  const loftError =
    loft && isRecord(featureError) && typeof featureError.error === "string" ? featureError.error : null;
  const optimiseCount = selection?.vertexSet.length ?? 0;
  return (
    <div className="flex flex-col gap-2">
      <Section title="Cage">
        <p className="zorvi-body-s text-fg-muted" data-testid="cage-input">
          {state.tool === "loop"
            ? CAGE_TEXTS.loop + ": " + CAGE_TEXTS.loopAsk
            : CAGE_TEXTS.cage + ": " + CAGE_TEXTS.cageAsk}
        </p>
        {state.tool === "select" && state.selection.length > 0 ? (
          <p className="zorvi-body-s">{state.selection.map(pickName).join(", ")}</p>
        ) : null}
      </Section>
      {state.tool === "loop" ? (
        <Section title="Position" hint="where the loop crosses the picked edge (0..1)">
          <Field
            label="Loop position"
            value={state.loopPosition}
            min={0.05}
            max={0.95}
            step={0.05}
            onChange={(v) => v !== null && formState().set({ loopPosition: v })}
          />
        </Section>
      ) : null}
      <MoveSection featureId={featureId} freeform={false} />
      <Section title="Extrude" hint="selected faces out along their normals (mm)">
        <Field label="Extrude distance" value={extrude} onChange={setExtrude} />
        <ActionButton label="Extrude" op={extrudeOp} typed={extrudeTyped} />
      </Section>
      <Section title="Crease" hint="sharp edges of the limit surface">
        <CreaseButtons featureId={featureId} feature={feature} />
      </Section>
      <Section
        title="Handle"
        hint="a parametric handle on the selection: a parameter (created when new, a design variable) moves it at every recompute"
      >
        <MakeHandle featureId={featureId} />
      </Section>
      <Section
        title="Handles"
        hint="drag a slider: the form follows (preview), released: the parameter is set"
      >
        <HandleSliders feature={feature} />
      </Section>
      <Section
        title="Optimise"
        hint="free shape optimisation of the picked region against an FEA study (every vertex in it moves)"
      >
        <Button
          size="xs"
          intent="secondary"
          isDisabled={optimiseCount === 0}
          onPress={() =>
            selection &&
            optimiseShape({
              featureId,
              vertices: selection.vertexSet,
              edgeLengths: touchingEdgeLengths(inputsCage(feature.inputs), selection.vertexSet),
            })
          }
        >
          {FORM_PANEL_TEXTS.optimise(optimiseCount)}
        </Button>
      </Section>
      {loft ? (
        <Section
          title="Loft"
          hint="the cage is generated from the loft's sections at every recompute (same topology); the cage edits are layers on it and follow the sections"
        >
          <div className="flex gap-1">
            <Button
              size="xs"
              intent="secondary"
              onPress={() => {
                formSession.exit();
                mainState().openDialog({ kind: "feature", mode: "edit", featureId });
              }}
            >
              Edit Loft
            </Button>
            <Button size="xs" intent="secondary" onPress={() => void formSession.reloft()}>
              Re-loft
            </Button>
          </div>
          <p className="zorvi-body-s text-fg-muted">{cageEditsText(edits)}</p>
        </Section>
      ) : null}
      <Section title="Symmetry" hint="edits are mirrored about this plane of the component">
        <SelectField
          label="Symmetry"
          value={typeof feature.inputs.symmetry === "string" ? feature.inputs.symmetry : "none"}
          options={[
            ["none", "None"],
            ["x", "Mirror X (YZ plane)"],
            ["y", "Mirror Y (XZ plane)"],
            ["z", "Mirror Z (XY plane)"],
          ]}
          onChange={(symmetry) => void formSession.setInputs({ symmetry })}
        />
      </Section>
      <Section
        title="Levels"
        hint="subdivision steps before the B-spline conversion (accuracy near extraordinary vertices)"
      >
        <Field
          label="Levels"
          value={typeof feature.inputs.levels === "number" ? feature.inputs.levels : 2}
          min={1}
          max={4}
          step={1}
          onChange={(levels) => levels !== null && void formSession.setInputs({ levels })}
        />
      </Section>
      <Section title="Display">
        <OptionChoice
          label="Display"
          value={state.display}
          options={[
            ["smooth", "Smooth"],
            ["box", "Box"],
          ]}
          onChange={(display) => formState().set({ display })}
        />
      </Section>
      <Section title="Status">
        <p className="zorvi-body-s">{STATUS_TEXTS.selection(selection?.summary ?? "nothing")}</p>
        {status ? <p className="zorvi-body-s">{status}</p> : null}
        {continuity ? <p className="zorvi-body-s">{continuity}</p> : null}
        {loftError ? <NoteBanner intent="danger">{loftError}</NoteBanner> : null}
        {state.error ? (
          <NoteBanner intent="danger">
            <span data-testid="form-error">{state.error}</span>
          </NoteBanner>
        ) : null}
      </Section>
    </div>
  );
}

export { MoveSection, CreaseButtons };
