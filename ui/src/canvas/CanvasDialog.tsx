// The Canvas dialog: choose a picture, place it on a plane with opacity, scale,
// rotation, flip and position, calibrate it by two picks and a known distance,
// and create or edit the `canvas` feature. The live draft goes to the canvas
// store, from which the viewport draws it and the markers take their picks.

import { useEffect, useMemo, useState, type KeyboardEvent } from "react";
import { errorText } from "../base/errors";
import { newFeatureId, type FeatureDialogRequest } from "../dialog/logic";
import { evaluateAs, featureScope, type ExprScope } from "../expr";
import { pickFile, uploadBlob } from "../files/exchange";
import { currentSession } from "../session";
import { STANDARD_FRAMES, type StandardPlane } from "../sketch/frames";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Checkbox } from "../ui/Choice";
import { NoteBanner, ErrorAlert } from "../ui/Feedback";
import { FloatingPanel } from "../ui/FloatingPanel";
import { Choice, FIELD, Labelled } from "../ui/plainFields";
import { currentViewport } from "../viewport";
import {
  applyCalibration,
  CANVAS_TEXTS as T,
  canvasScale,
  firstImagePlacement,
  IMAGE_FILTER,
  MIN_SCALE,
  pixelDistance,
  readCanvasInputs,
  scaleLocked,
  type CanvasFrame,
  type CanvasInputs,
  type Placement,
} from "./canvasRules";
import { canvasState, useCanvasStore } from "./canvasStore";
import { decodeBlob, loadPicture } from "./picture";

const PLANES: readonly StandardPlane[] = ["XY", "XZ", "YZ"];
const closeDialog = () => mainState().openDialog(null);

function lengthIn(scope: ExprScope) {
  return (text: string): number | null => {
    try {
      const mm = evaluateAs(text, scope, "length");
      return Number.isFinite(mm) ? mm : null;
    } catch {
      return null;
    }
  };
}

function degreesIn(scope: ExprScope, text: string): number | null {
  try {
    const radians = evaluateAs(text, scope, "angle");
    return Number.isFinite(radians) ? (radians * 180) / Math.PI : null;
  } catch {
    return null;
  }
}

const standardPlane = (plane: Record<string, unknown>): StandardPlane | null =>
  plane.kind === "standard" && PLANES.includes(plane.plane as StandardPlane)
    ? (plane.plane as StandardPlane)
    : null;

function NumberText({
  label,
  value,
  onChange,
  disabled,
}: {
  label: string;
  value: string;
  onChange(text: string): void;
  disabled?: boolean;
}) {
  return (
    <input
      aria-label={label}
      inputMode="decimal"
      disabled={disabled}
      className={FIELD + " w-24 tabular-nums"}
      value={value}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

export function CanvasDialog({ request }: { request: FeatureDialogRequest }) {
  const doc = useMainStore((s) => s.document);
  const activeComponent = useMainStore((s) => s.activeComponent);
  const existing =
    request.mode === "edit" ? (doc?.features ?? []).find((f) => f.id === request.featureId) : undefined;
  const [featureId] = useState(() => (request.mode === "edit" ? request.featureId : newFeatureId()));
  const stored = useMemo(
    () =>
      readCanvasInputs(existing?.inputs ?? (request.mode === "create" ? request.inputs : undefined) ?? {}),
    // The stored inputs are read once: the dialog edits its own copy.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );
  const [inputs, setInputs] = useState<CanvasInputs>(stored);
  const [name, setName] = useState(existing?.name ?? "");
  const [texts, setTexts] = useState(() => ({
    scale: String(stored.scale),
    rotation: stored.rotation.replace(/\s*deg$/, ""),
    x: String(stored.position[0]),
    y: String(stored.position[1]),
  }));
  const [imageError, setImageError] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [distance, setDistance] = useState("");
  const [busy, setBusy] = useState(false);
  const placement = useCanvasStore((s) => s.placements[featureId]);
  const draft = useCanvasStore((s) => s.draft);
  const picks = draft?.picks ?? [];
  const picking = draft?.picking ?? false;

  const scope = useMemo(
    () => featureScope(doc ?? {}, featureId, activeComponent),
    [doc, featureId, activeComponent],
  );
  const scale = canvasScale(inputs, lengthIn(scope));
  const rotation = degreesIn(scope, inputs.rotation) ?? 0;
  const samePlane = JSON.stringify(inputs.plane) === JSON.stringify(stored.plane) && existing !== undefined;
  const standard = standardPlane(inputs.plane);
  const inRoot = (existing ? (existing.component ?? null) : activeComponent) === null;
  const frame: CanvasFrame | null =
    samePlane && placement?.frame
      ? placement.frame
      : standard && inRoot
        ? (STANDARD_FRAMES[standard] as CanvasFrame)
        : null;
  const place: Placement = {
    anchor: inputs.anchor,
    position: inputs.position,
    scale,
    rotation,
    flip: inputs.flip,
  };

  // The live draft: the viewport draws it in place of the feature, the markers read its picks.
  useEffect(() => {
    const now = canvasState().draft;
    canvasState().set({
      draft: {
        featureId,
        inputs,
        frame,
        scale,
        rotation,
        picks: now?.picks ?? [],
        picking: now?.picking ?? false,
      },
    });
  }, [featureId, inputs, frame, scale, rotation]);
  useEffect(() => () => canvasState().set({ draft: null }), []);

  const change = (update: Partial<CanvasInputs>) => setInputs((i) => ({ ...i, ...update }));
  const setPicking = (on: boolean, keep: typeof picks = []) => {
    const now = canvasState().draft;
    if (now) canvasState().set({ draft: { ...now, picking: on, picks: keep } });
  };
  // Two picks in: the known distance starts as their distance now.
  const [seenPicks, setSeenPicks] = useState(0);
  if (picks.length !== seenPicks) {
    setSeenPicks(picks.length);
    if (picks.length === 2) setDistance((pixelDistance(picks[0], picks[1]) * scale).toFixed(3));
  }

  const choose = async () => {
    setImageError(null);
    const file = await pickFile([IMAGE_FILTER], T.chooseTitle);
    if (!file) return;
    const loaded = await loadPicture(file, { decode: decodeBlob, upload: uploadBlob });
    if (!loaded.ok) {
      setImageError(loaded.message);
      return;
    }
    const p = loaded.picture;
    canvasState().set({ images: { ...canvasState().images, [p.sha256]: p } });
    const first = inputs.image === null;
    change({
      image: { sha256: p.sha256, filename: p.filename, size: p.size },
      ...(first ? firstImagePlacement([p.width, p.height]) : { pixel_size: [p.width, p.height] }),
    });
    if (first) {
      setTexts((t) => ({ ...t, x: "0", y: "0" }));
      const f = frame;
      if (f)
        currentViewport()?.lookAtPlane(f.origin, f.normal, f.y, (Math.hypot(p.width, p.height) / 2) * scale);
    }
  };

  const ok = async () => {
    setError(null);
    if (!inputs.image) {
      setError(T.needImage);
      return;
    }
    const session = currentSession();
    if (!session) return;
    setBusy(true);
    const trimmed = name.trim();
    const op = existing
      ? {
          op: "feature.edit",
          feature_id: featureId,
          inputs,
          ...(trimmed !== "" && trimmed !== existing.name ? { name: trimmed } : {}),
        }
      : { op: "feature.create", feature_id: featureId, inputs, ...(trimmed !== "" ? { name: trimmed } : {}) };
    try {
      const result = await session.apply(op);
      if (result.ok) closeDialog();
      else setError((result.errors ?? []).map((e) => e.message).join("\n") || "Operation failed");
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape") return;
    event.stopPropagation();
    if (picking) setPicking(false);
    else closeDialog();
  };

  const valid = Number.isFinite(scale) && scale >= MIN_SCALE;
  const calibrated = inputs.calibration;
  const size = [inputs.pixel_size[0] * scale, inputs.pixel_size[1] * scale];
  const prompt = picking ? (picks.length === 0 ? T.firstPoint : T.secondPoint) : null;

  return (
    <div onKeyDown={onKeyDown} className="contents">
      <FloatingPanel
        title={existing ? T.editTitle(existing.name) : T.title}
        layoutKey={T.layoutKey}
        onClose={closeDialog}
        closeLabel="Close canvas"
        testId="canvas-dialog"
        className="w-[380px]"
        footer={
          <div className="flex justify-end gap-2">
            <Button size="sm" intent="ghost" onPress={closeDialog}>
              {T.cancel}
            </Button>
            <Button size="sm" intent="primary" isDisabled={busy} onPress={() => void ok()}>
              {T.ok}
            </Button>
          </div>
        }
      >
        <div className="flex flex-col gap-2">
          <Labelled label={T.name}>
            <input
              aria-label={T.name}
              className={FIELD}
              placeholder={existing ? undefined : T.automatic}
              value={name}
              onChange={(e) => setName(e.target.value)}
            />
          </Labelled>
          <div className="flex flex-col gap-1">
            <span className="zorvi-caption text-fg-subtle">{T.image}</span>
            <div className="flex items-center gap-2">
              <Button size="sm" intent="outline" onPress={() => void choose()}>
                {inputs.image ? T.replace : T.choose}
              </Button>
              <span className="zorvi-body-s truncate text-fg-muted">
                {inputs.image
                  ? T.imageLine(inputs.image.filename, inputs.pixel_size[0], inputs.pixel_size[1])
                  : T.none}
              </span>
            </div>
            {imageError ? <ErrorAlert>{imageError}</ErrorAlert> : null}
          </div>
          <div className="flex flex-wrap gap-2">
            <Labelled label={T.plane}>
              <Choice
                label={T.planeLabel}
                value={standard ?? "Face"}
                options={[
                  ...PLANES.map((p) => [p, p] as const),
                  ...(standardPlane(stored.plane) ? [] : [["Face", T.face] as const]),
                ]}
                onChange={(p) =>
                  change({ plane: p === "Face" ? stored.plane : { kind: "standard", plane: p } })
                }
              />
            </Labelled>
            <Labelled label={T.opacity}>
              <span className="flex items-center gap-1">
                <input
                  type="range"
                  aria-label={T.opacity}
                  min={0}
                  max={1}
                  step={0.05}
                  value={inputs.opacity}
                  onChange={(e) => change({ opacity: Number(e.target.value) })}
                />
                <span className="zorvi-caption tabular-nums">{Math.round(inputs.opacity * 100) + " %"}</span>
              </span>
            </Labelled>
          </div>
          <div className="flex flex-wrap items-end gap-2">
            <Labelled label={T.scale}>
              <span className="flex items-center gap-1">
                <NumberText
                  label={T.scaleLabel}
                  value={calibrated ? String(Number(scale.toFixed(6))) : texts.scale}
                  disabled={scaleLocked(inputs)}
                  onChange={(text) => {
                    setTexts({ ...texts, scale: text });
                    const n = Number(text);
                    if (Number.isFinite(n) && n >= MIN_SCALE) change({ scale: n });
                  }}
                />
                <span className="zorvi-caption text-fg-subtle">
                  {T.scaleUnit + (calibrated ? " " + T.calibrated : "")}
                </span>
              </span>
            </Labelled>
            <Labelled label={T.rotation}>
              <NumberText
                label={T.rotationLabel}
                value={texts.rotation}
                onChange={(text) => {
                  setTexts({ ...texts, rotation: text });
                  const n = Number(text);
                  if (text.trim() !== "" && Number.isFinite(n)) change({ rotation: n + " deg" });
                }}
              />
            </Labelled>
            <Checkbox isSelected={inputs.flip} onChange={(flip) => change({ flip })}>
              {T.flip}
            </Checkbox>
          </div>
          <Labelled label={T.position}>
            <span className="flex gap-2">
              {(["x", "y"] as const).map((axis, i) => (
                <NumberText
                  key={axis}
                  label={i === 0 ? T.positionX : T.positionY}
                  value={texts[axis]}
                  onChange={(text) => {
                    setTexts({ ...texts, [axis]: text });
                    const n = Number(text);
                    if (text.trim() !== "" && Number.isFinite(n)) {
                      const position: [number, number] = [...inputs.position];
                      position[i] = n;
                      change({ position });
                    }
                  }}
                />
              ))}
            </span>
          </Labelled>
          {inputs.image ? (
            <div className="zorvi-caption text-fg-subtle">{T.sizeOnPlane(size[0], size[1])}</div>
          ) : null}
          {frame === null ? <NoteBanner intent="info">{T.afterOk}</NoteBanner> : null}
          <div className="flex flex-col gap-1">
            {calibrated ? (
              <div className="zorvi-body-s flex items-center gap-2 text-fg-muted">
                {T.calibration(pixelDistance(calibrated.a, calibrated.b), calibrated.distance)}
                <Button
                  size="xs"
                  intent="ghost"
                  onPress={() => {
                    setTexts({ ...texts, scale: String(Number(scale.toFixed(6))) });
                    change({ calibration: null, scale });
                  }}
                >
                  {T.clear}
                </Button>
              </div>
            ) : null}
            <div className="flex items-center gap-2">
              <Button
                size="sm"
                intent="outline"
                isDisabled={!inputs.image || frame === null || !valid || picking}
                onPress={() => setPicking(true)}
              >
                {T.calibrate}
              </Button>
              {prompt ? <span className="zorvi-caption text-fg-muted">{prompt}</span> : null}
            </div>
            {picks.length === 2 && !picking ? (
              <div className="flex items-end gap-2">
                <Labelled label={T.knownDistance}>
                  <NumberText label={T.knownDistance} value={distance} onChange={setDistance} />
                </Labelled>
                <Button
                  size="sm"
                  intent="primary"
                  isDisabled={!(Number(distance) > 0)}
                  onPress={() => {
                    change(applyCalibration(place, picks[0], picks[1], Number(distance)));
                    setPicking(false);
                  }}
                >
                  {T.apply}
                </Button>
              </div>
            ) : null}
          </div>
          {error ? (
            <NoteBanner intent="danger">
              <span role="alert" className="whitespace-pre-line">
                {error}
              </span>
            </NoteBanner>
          ) : null}
        </div>
      </FloatingPanel>
    </div>
  );
}
