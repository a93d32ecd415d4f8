// The material-axes dialog: what the constants of direction-dependent bodies
// refer to, set from two rows of (material axis, direction) or from one of the
// model's coordinate systems. OK sends each body's axes in its own
// coordinates through the study's material assignments; Reset sends none.

import { useMemo, useState } from "react";
import { asList, asRecord, isRecord } from "../base/json";
import { useMainStore } from "../store/mainStore";
import { Button } from "../ui/Button";
import { ListItem, Select } from "../ui/Choice";
import { NoteBanner } from "../ui/Feedback";
import { Paragraph } from "../ui/Display";
import { FloatingPanel } from "../ui/FloatingPanel";
import { Choose, VecField } from "./editFields";
import { applyInTurn, materialAssignOps, refreshStatus, type BodyAxes } from "./feaApi";
import { feaState, useFeaStore, type FeaDialog } from "./feaStore";
import {
  axesFromRows,
  MODEL_DIRECTIONS,
  placementOf,
  rotate,
  storedOrientation,
  type AxesRow,
  type AxisNumber,
  type AxisSet,
  type Vec3,
} from "./materialAxes";

type Rec = Record<string, unknown>;
type Request = Extract<FeaDialog, { kind: "material_axes" }>;

export const AXES_DIALOG_TEST_ID = "fea-material-axes-dialog";

export const AXES_DIALOG_TEXTS = {
  title: "Material axes",
  explain: (bodies: string) =>
    "What the constants of " +
    bodies +
    " refer to: axis 1 the fibre / grain / rolling direction, axis 2 across it in the ply / sheet plane, axis 3 completes them (1 red, 2 green, 3 blue in the view).",
  noBody: "no direction-dependent body",
  noCsys: "the model has no coordinate system (Construct > Coordinate System)",
  resetTip: "the bodies' own x, y, z again",
  assigns: (materials: string, bodies: string) =>
    "The axes belong to the study's material assignment: OK assigns " +
    materials +
    " to " +
    bodies +
    " in this study (a later change of the body's own material does not reach the study then).",
} as const;

type Preset = "custom" | "csys";
type Frame = "body" | "model";

interface RowDraft {
  axis: AxisNumber;
  frame: Frame;
  direction: Vec3;
}

const DIRECTION_NAMES = Object.keys(MODEL_DIRECTIONS);

/** The name of a direction when it is one of ±X, ±Y, ±Z. */
const directionName = (v: Vec3) =>
  DIRECTION_NAMES.find((name) => MODEL_DIRECTIONS[name].every((c, i) => Math.abs(c - v[i]) < 1e-9)) ??
  "custom";

function Row({
  label,
  row,
  other,
  onChange,
}: {
  label: string;
  row: RowDraft;
  other: AxisNumber;
  onChange: (row: RowDraft) => void;
}) {
  const name = directionName(row.direction);
  return (
    <fieldset className="flex flex-col gap-1 rounded-mark border border-hairline p-1.5">
      <legend className="zorvi-eyebrow">{label}</legend>
      <Select
        label="Material axis"
        size="sm"
        selectedKey={String(row.axis)}
        onSelectionChange={(key) => onChange({ ...row, axis: Number(key) as AxisNumber })}
        disabledKeys={[String(other)]}
      >
        {[1, 2, 3].map((n) => (
          <ListItem key={n} id={String(n)} textValue={String(n)}>
            {String(n)}
          </ListItem>
        ))}
      </Select>
      <Choose
        label="In"
        value={row.frame}
        options={[
          { id: "body", label: "Body x y z" },
          { id: "model", label: "Model x y z" },
        ]}
        onChange={(frame) => onChange({ ...row, frame })}
      />
      <Select
        label="Direction"
        size="sm"
        selectedKey={name}
        onSelectionChange={(key) =>
          key !== "custom" && onChange({ ...row, direction: MODEL_DIRECTIONS[String(key)] })
        }
      >
        {[...DIRECTION_NAMES, "custom"].map((n) => (
          <ListItem key={n} id={n} textValue={n}>
            {n === "custom" ? "typed vector" : n}
          </ListItem>
        ))}
      </Select>
      {name === "custom" ? (
        <VecField
          label="Vector"
          value={row.direction}
          onChange={(direction) => onChange({ ...row, direction })}
        />
      ) : null}
    </fieldset>
  );
}

/** The rows a body's stored orientation gives (axes 1 and 2 in its own coordinates), else +X and +Y. */
function startingRows(body: Rec | undefined): [RowDraft, RowDraft] {
  const orientation = asRecord(body?.orientation);
  const vec = (v: unknown, fallback: Vec3): Vec3 =>
    Array.isArray(v) && v.length === 3 && v.every((c) => typeof c === "number") ? (v as Vec3) : fallback;
  return [
    { axis: 1, frame: "body", direction: vec(orientation.axis1, [1, 0, 0]) },
    { axis: 2, frame: "body", direction: vec(orientation.axis2, [0, 1, 0]) },
  ];
}

export function MaterialAxesDialog({ request }: { request: Request }) {
  const status = useFeaStore((s) => s.status[request.studyId]);
  const qovr = useMainStore((s) => s.qovr);
  const bodies = useMemo(
    () =>
      asList(status?.bodies)
        .filter(isRecord)
        .filter((b) => b.directional === true && request.bodies.includes(String(b.id))),
    [status, request.bodies],
  );
  const systems = useMemo(
    () =>
      (qovr?.bodies ?? [])
        .filter((b) => b.meta.construction === "csys")
        .map((b) => ({
          id: String(b.meta.feature_id ?? b.meta.id),
          name: String(b.meta.name ?? b.meta.feature_id ?? b.meta.id),
        })),
    [qovr],
  );
  const first = bodies[0];
  const [preset, setPreset] = useState<Preset>(() => (typeof first?.csys === "string" ? "csys" : "custom"));
  const [rows, setRows] = useState<[RowDraft, RowDraft]>(() => startingRows(first));
  const [system, setSystem] = useState<string | null>(() =>
    typeof first?.csys === "string" ? first.csys : null,
  );
  const [busy, setBusy] = useState(false);
  const labels = bodies.map((b) => String(b.label ?? b.id)).join(", ");
  const placementOfBody = (id: string) =>
    placementOf(qovr?.bodies.find((b) => b.meta.id === id)?.meta.transform as number[] | undefined);

  /** The model axes of the rows for one body (body directions turned into the model). */
  const axesFor = (id: string): AxisSet | { problem: string } => {
    const placement = placementOfBody(id);
    const toModel = (row: RowDraft): AxesRow => ({
      axis: row.axis,
      direction: row.frame === "body" ? rotate(placement, row.direction) : row.direction,
    });
    return axesFromRows(toModel(rows[0]), toModel(rows[1]));
  };

  let problem: string | null = null;
  if (bodies.length === 0) problem = AXES_DIALOG_TEXTS.noBody;
  else if (preset === "csys") {
    if (systems.length === 0) problem = AXES_DIALOG_TEXTS.noCsys;
  } else {
    const axes = axesFor(String(first.id));
    if ("problem" in axes) problem = axes.problem;
  }
  const unassigned = bodies.filter((b) => b.assigned !== true);
  const close = () => feaState().openDialog(null);

  const send = async (reset: boolean) => {
    const list: BodyAxes[] = bodies.map((b) => {
      const id = String(b.id);
      let axes: BodyAxes["axes"] = null;
      if (!reset) {
        if (preset === "csys") axes = { csys: system ?? systems[0].id };
        else {
          const set = axesFor(id);
          if (!("problem" in set)) axes = { orientation: storedOrientation(set, placementOfBody(id)) };
        }
      }
      return {
        id,
        material: String(b.material ?? ""),
        assigned: b.assigned === true,
        hadAxes: b.orientation !== undefined || b.cylinder !== undefined || b.csys !== undefined,
        axes,
      };
    });
    setBusy(true);
    const ok = await applyInTurn(materialAssignOps(request.studyId, list));
    setBusy(false);
    void refreshStatus(request.studyId);
    if (ok) close();
  };

  const hasAxes = bodies.some(
    (b) => b.orientation !== undefined || b.cylinder !== undefined || b.csys !== undefined,
  );
  return (
    <FloatingPanel
      title={AXES_DIALOG_TEXTS.title}
      layoutKey="fea.material-axes"
      testId={AXES_DIALOG_TEST_ID}
      mode="edit"
      className="w-[380px]"
      onClose={close}
      closeLabel="Close"
      footer={
        <>
          <span title={AXES_DIALOG_TEXTS.resetTip}>
            <Button intent="ghost" size="sm" isDisabled={!hasAxes || busy} onPress={() => void send(true)}>
              Reset
            </Button>
          </span>
          <Button intent="ghost" size="sm" onPress={close}>
            Cancel
          </Button>
          <span title={problem ?? undefined}>
            <Button size="sm" isDisabled={problem !== null || busy} onPress={() => void send(false)}>
              OK
            </Button>
          </span>
        </>
      }
    >
      <div className="flex flex-col gap-2">
        <Paragraph>{AXES_DIALOG_TEXTS.explain(labels || "-")}</Paragraph>
        <Choose
          label="Preset"
          value={preset}
          options={[
            { id: "custom", label: "Custom" },
            { id: "csys", label: "Coordinate system" },
          ]}
          onChange={setPreset}
        />
        {preset === "custom" ? (
          <>
            <Row label="First" row={rows[0]} other={rows[1].axis} onChange={(r) => setRows([r, rows[1]])} />
            <Row label="Second" row={rows[1]} other={rows[0].axis} onChange={(r) => setRows([rows[0], r])} />
          </>
        ) : (
          <Select
            label="Coordinate system"
            size="sm"
            selectedKey={system ?? systems[0]?.id ?? null}
            onSelectionChange={(key) => setSystem(String(key))}
          >
            {systems.map((s) => (
              <ListItem key={s.id} id={s.id} textValue={s.name}>
                {s.name}
              </ListItem>
            ))}
          </Select>
        )}
        {problem ? <NoteBanner intent="warning">{problem}</NoteBanner> : null}
        {unassigned.length > 0 ? (
          <Paragraph>
            {AXES_DIALOG_TEXTS.assigns(
              [...new Set(unassigned.map((b) => String(b.material_name ?? b.material ?? "-")))].join(", "),
              unassigned.map((b) => String(b.label ?? b.id)).join(", "),
            )}
          </Paragraph>
        ) : null}
      </div>
    </FloatingPanel>
  );
}
