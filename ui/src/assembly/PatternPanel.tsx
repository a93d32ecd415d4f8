// Patterns and mirrors of components, previewed live as preview bodies; OK
// runs the operation and closes.
import { useEffect } from "react";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { MIRROR_MODES } from "./motionRecords";
import { patternModel } from "./panelModels";
import type { PatternKind } from "./patternModel";
import { panelState } from "./panelStore";
import { Choice, ComponentPicker, ExprField, LiveNotes, PanelBody, VectorField } from "./panelFields";

export const PATTERN_TEXTS = {
  components: "Components",
  type: "Type",
  linear: "Linear",
  circular: "Circular",
  count: "Count",
  direction: "Direction",
  spacing: "Spacing",
  axisPoint: "Axis point",
  axis: "Axis",
  angle: "Angle",
  planePoint: "Plane point",
  normal: "Normal",
  result: "Result",
  cancel: "Cancel",
  ok: "OK",
} as const;

const TYPES = [
  { value: "linear", label: PATTERN_TEXTS.linear },
  { value: "circular", label: PATTERN_TEXTS.circular },
] as const;

function PatternFields() {
  const pattern = patternModel.use((s) => s.pattern);
  const change = patternModel.changePattern.bind(patternModel);
  return (
    <>
      <ComponentPicker
        label={PATTERN_TEXTS.components}
        paths={pattern.occurrences}
        autoActivate
        onChange={(occurrences) => change({ occurrences })}
      />
      <Choice
        label={PATTERN_TEXTS.type}
        value={pattern.kind}
        options={TYPES}
        onChange={(kind) => change({ kind })}
      />
      <ExprField
        label={PATTERN_TEXTS.count}
        kind="count"
        value={pattern.count}
        onChange={(count) => change({ count })}
      />
      {pattern.kind === "linear" ? (
        <>
          <VectorField
            label={PATTERN_TEXTS.direction}
            value={pattern.direction}
            onChange={(direction) => change({ direction })}
          />
          <ExprField
            label={PATTERN_TEXTS.spacing}
            kind="length"
            value={pattern.spacing}
            onChange={(spacing) => change({ spacing })}
          />
        </>
      ) : (
        <>
          <VectorField
            label={PATTERN_TEXTS.axisPoint}
            value={pattern.axisOrigin}
            onChange={(axisOrigin) => change({ axisOrigin })}
          />
          <VectorField
            label={PATTERN_TEXTS.axis}
            value={pattern.axis}
            onChange={(axis) => change({ axis })}
          />
          <ExprField
            label={PATTERN_TEXTS.angle}
            kind="angle"
            value={pattern.angle}
            onChange={(angle) => change({ angle })}
          />
        </>
      )}
    </>
  );
}

function MirrorFields() {
  const mirror = patternModel.use((s) => s.mirror);
  const change = patternModel.changeMirror.bind(patternModel);
  return (
    <>
      <ComponentPicker
        label={PATTERN_TEXTS.components}
        paths={mirror.occurrences}
        autoActivate
        onChange={(occurrences) => change({ occurrences })}
      />
      <VectorField
        label={PATTERN_TEXTS.planePoint}
        value={mirror.origin}
        onChange={(origin) => change({ origin })}
      />
      <VectorField
        label={PATTERN_TEXTS.normal}
        value={mirror.normal}
        onChange={(normal) => change({ normal })}
      />
      <Choice
        label={PATTERN_TEXTS.result}
        value={mirror.mode}
        options={MIRROR_MODES}
        onChange={(mode) => change({ mode })}
      />
    </>
  );
}

function PatternOrMirror({ kind }: { kind: PatternKind }) {
  const live = patternModel.use((s) => s.live);
  const ready = patternModel.use(() => patternModel.canCommit());
  const doc = useMainStore((s) => s.document);
  useEffect(() => {
    patternModel.start(kind);
    return () => patternModel.stop();
  }, [kind]);
  useEffect(() => patternModel.refresh(), [doc]);
  const commit = async () => {
    if (await patternModel.commit()) panelState().close();
  };
  return (
    <PanelBody busy={live.busy}>
      {kind === "pattern" ? <PatternFields /> : <MirrorFields />}
      <LiveNotes live={live} />
      <div className="flex justify-end gap-2">
        <Button intent="ghost" onPress={() => panelState().close()}>
          {PATTERN_TEXTS.cancel}
        </Button>
        <Button isDisabled={!ready} onPress={() => void commit()}>
          {PATTERN_TEXTS.ok}
        </Button>
      </div>
    </PanelBody>
  );
}

export const PatternPanel = () => <PatternOrMirror kind="pattern" />;
export const MirrorPanel = () => <PatternOrMirror kind="mirror" />;
