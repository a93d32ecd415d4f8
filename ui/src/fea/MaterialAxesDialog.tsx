// The material-axes dialog: what the constants of direction-dependent bodies
// refer to, set from two rows of (material axis, direction), a sheet's normal,
// a print's build direction, a cylinder's axis or one of the model's coordinate
// systems. The draft's axes are drawn per body while it is open. OK sends each
// body's axes in its own coordinates through the study's material
// assignments; Reset sends none.

import { useEffect, useMemo, useState } from "react";
import { asList, asRecord, isRecord } from "../base/json";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { ListItem, Select } from "../ui/Choice";
import { NoteBanner } from "../ui/Feedback";
import { Paragraph } from "../ui/Display";
import { FloatingPanel } from "../ui/FloatingPanel";
import {
  axesOutcome,
  buildAxis,
  buildDirectionOf,
  CYLINDER_ROLE_LABELS,
  MODEL_TEXTS,
  modelSystems,
  PRESET_LABELS,
  startingDraft,
  type AxesDraft,
  type AxesEnv,
  type AxesPreset,
  type RowDraft,
} from "./axesDialogModel";
import type { CylinderRole } from "./axesGeometry";
import { Choose, Pick, TargetsField, VecField } from "./editFields";
import { applyInTurn, materialAssignOps, refreshStatus, type BodyAxes } from "./feaApi";
import { feaState, useFeaStore, type FeaDialog } from "./feaStore";
import { markerModel } from "./markerFeed";
import { MODEL_DIRECTIONS, placementOf, type AxisNumber, type Vec3 } from "./materialAxes";

type Request = Extract<FeaDialog, { kind: "material_axes" }>;

export const AXES_DIALOG_TEST_ID = "fea-material-axes-dialog";

export const AXES_DIALOG_TEXTS = {
  title: "Material axes",
  explain: (bodies: string) =>
    "What the constants of " +
    bodies +
    " refer to: axis 1 the fibre / grain / rolling direction, axis 2 across it in the ply / sheet plane, axis 3 completes them (1 red, 2 green, 3 blue in the view).",
  noBody: "no direction-dependent body",
  noCsys: MODEL_TEXTS.noCsys,
  resetTip: "the bodies' own x, y, z again",
  assigns: (materials: string, bodies: string) =>
    "The axes belong to the study's material assignment: OK assigns " +
    materials +
    " to " +
    bodies +
    " in this study (a later change of the body's own material does not reach the study then).",
} as const;

const DIRECTION_NAMES = Object.keys(MODEL_DIRECTIONS);

/** The name of a direction when it is one of ±X, ±Y, ±Z. */
const directionName = (v: Vec3) =>
  DIRECTION_NAMES.find((name) => MODEL_DIRECTIONS[name].every((c, i) => Math.abs(c - v[i]) < 1e-9)) ??
  "custom";

/** A direction as ±X, ±Y, ±Z or a typed vector. */
function DirectionField({
  label,
  value,
  onChange,
}: {
  label: string;
  value: Vec3;
  onChange: (direction: Vec3) => void;
}) {
  const name = directionName(value);
  return (
    <>
      <Select
        label={label}
        size="sm"
        selectedKey={name}
        onSelectionChange={(key) =>
          key !== "custom" ? onChange(MODEL_DIRECTIONS[String(key)]) : onChange([1, 1, 0])
        }
      >
        {[...DIRECTION_NAMES, "custom"].map((n) => (
          <ListItem key={n} id={n} textValue={n}>
            {n === "custom" ? "typed vector" : n}
          </ListItem>
        ))}
      </Select>
      {name === "custom" ? <VecField label="Vector" value={value} onChange={onChange} /> : null}
    </>
  );
}

function Row({
  id,
  label,
  row,
  other,
  onChange,
}: {
  id: string;
  label: string;
  row: RowDraft;
  other: AxisNumber;
  onChange: (row: RowDraft) => void;
}) {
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
          { id: "pick", label: "Face / edge" },
        ]}
        onChange={(frame) => onChange({ ...row, frame })}
      />
      {row.frame === "pick" ? (
        <TargetsField
          id={id}
          label="Face / edge"
          what="a face or an edge"
          on="faceOrEdge"
          value={row.pick}
          onChange={(pick) => onChange({ ...row, pick: pick.slice(-1) })}
        />
      ) : (
        <DirectionField
          label="Direction"
          value={row.direction}
          onChange={(direction) => onChange({ ...row, direction })}
        />
      )}
    </fieldset>
  );
}

const ROLE_OPTIONS = (Object.keys(CYLINDER_ROLE_LABELS) as CylinderRole[]).map((id) => ({
  id,
  label: CYLINDER_ROLE_LABELS[id],
}));

/** The preset's own fields. */
function PresetFields({
  draft,
  set,
  env,
  systems,
}: {
  draft: AxesDraft;
  set: (draft: AxesDraft) => void;
  env: AxesEnv;
  systems: { id: string; name: string }[];
}) {
  switch (draft.preset) {
    case "sheet":
      return (
        <>
          <TargetsField
            id="fea.axes.sheet"
            label="Normal"
            what="a face of the sheet (material axis 3)"
            on="faces"
            value={draft.sheet.face}
            onChange={(face) => set({ ...draft, sheet: { ...draft.sheet, face: face.slice(-1) } })}
          />
          <DirectionField
            label="Rolling"
            value={draft.sheet.rolling}
            onChange={(rolling) => set({ ...draft, sheet: { ...draft.sheet, rolling } })}
          />
        </>
      );
    case "am": {
      const axis = buildAxis(env.transverse);
      return (
        <>
          <Choose
            label={"Build (material axis " + axis + ")"}
            value={draft.am.fromJob ? "job" : "model"}
            options={[
              { id: "job", label: "Build job" },
              { id: "model", label: "Model direction" },
            ]}
            onChange={(from) => set({ ...draft, am: { ...draft.am, fromJob: from === "job" } })}
          />
          {draft.am.fromJob ? (
            env.buildDirection === null ? (
              <NoteBanner intent="info">{MODEL_TEXTS.noBuildJob}</NoteBanner>
            ) : null
          ) : (
            <DirectionField
              label="Build"
              value={draft.am.build}
              onChange={(build) => set({ ...draft, am: { ...draft.am, build } })}
            />
          )}
          <DirectionField
            label={"In layer (material axis " + (axis === 1 ? 2 : 1) + ")"}
            value={draft.am.inLayer}
            onChange={(inLayer) => set({ ...draft, am: { ...draft.am, inLayer } })}
          />
        </>
      );
    }
    case "cylindrical": {
      const c = draft.cylinder;
      const put = (part: Partial<AxesDraft["cylinder"]>) => set({ ...draft, cylinder: { ...c, ...part } });
      return (
        <>
          <Choose
            label="Axis"
            value={c.typed ? "typed" : "pick"}
            options={[
              { id: "pick", label: "Face / edge" },
              { id: "typed", label: "Typed in" },
            ]}
            onChange={(from) => put({ typed: from === "typed" })}
          />
          {c.typed ? (
            <>
              <VecField label="Point" suffix="mm" value={c.origin} onChange={(origin) => put({ origin })} />
              <VecField label="Direction" value={c.axis} onChange={(axis) => put({ axis })} />
            </>
          ) : (
            <TargetsField
              id="fea.axes.cylinder"
              label="Axis from"
              what="a cylindrical face, a circular or a straight edge"
              on="faceOrEdge"
              value={c.pick}
              onChange={(pick) => put({ pick: pick.slice(-1) })}
            />
          )}
          <Pick<CylinderRole>
            label="Axis 1"
            value={c.axis1}
            options={ROLE_OPTIONS}
            onChange={(axis1) => put({ axis1 })}
          />
          <Pick<CylinderRole>
            label="Axis 2"
            value={c.axis2}
            options={ROLE_OPTIONS}
            onChange={(axis2) => put({ axis2 })}
          />
        </>
      );
    }
    case "csys":
      return (
        <Select
          label="Coordinate system"
          size="sm"
          selectedKey={draft.system ?? systems[0]?.id ?? null}
          onSelectionChange={(key) => set({ ...draft, system: String(key) })}
        >
          {systems.map((s) => (
            <ListItem key={s.id} id={s.id} textValue={s.name}>
              {s.name}
            </ListItem>
          ))}
        </Select>
      );
    default:
      return (
        <>
          <Row
            id="fea.axes.row1"
            label="First"
            row={draft.rows[0]}
            other={draft.rows[1].axis}
            onChange={(r) => set({ ...draft, rows: [r, draft.rows[1]] })}
          />
          <Row
            id="fea.axes.row2"
            label="Second"
            row={draft.rows[1]}
            other={draft.rows[0].axis}
            onChange={(r) => set({ ...draft, rows: [draft.rows[0], r] })}
          />
        </>
      );
  }
}

export function MaterialAxesDialog({ request }: { request: Request }) {
  const status = useFeaStore((s) => s.status[request.studyId]);
  const qovr = useMainStore((s) => s.qovr);
  const document = useMainStore((s) => s.document);
  const bodies = useMemo(
    () =>
      asList(status?.bodies)
        .filter(isRecord)
        .filter((b) => b.directional === true && request.bodies.includes(String(b.id))),
    [status, request.bodies],
  );
  const systems = useMemo(
    () =>
      modelSystems(
        asList(asRecord(document).features),
        (qovr?.bodies ?? []).map((b) => b.meta),
      ),
    [document, qovr],
  );
  const first = bodies[0];
  const placementOfBody = (id: string) =>
    placementOf(qovr?.bodies.find((b) => b.meta.id === id)?.meta.transform as number[] | undefined);
  const [draft, setDraft] = useState<AxesDraft>(() =>
    startingDraft(first, placementOfBody(String(first?.id ?? ""))),
  );
  const [busy, setBusy] = useState(false);
  const labels = bodies.map((b) => String(b.label ?? b.id)).join(", ");
  const ids = bodies.map((b) => String(b.id));
  const materials = asList(asRecord(document).materials).filter(isRecord);
  const env: AxesEnv = {
    placement: placementOfBody,
    gather: (refs) => markerModel().gather(refs),
    buildDirection: buildDirectionOf(document, ids),
    transverse:
      bodies.length > 0 &&
      bodies.every(
        (b) =>
          asRecord(materials.find((m) => m.id === b.material)?.elastic).kind === "transversely_isotropic",
      ),
    systems,
  };
  const outcome =
    bodies.length === 0 ? { problem: AXES_DIALOG_TEXTS.noBody, bodies: {} } : axesOutcome(draft, ids, env);
  const problem = outcome.problem;

  // The view draws the draft's axes per body while the dialog is open.
  const shown = JSON.stringify(
    Object.fromEntries(Object.entries(outcome.bodies).map(([id, b]) => [id, b.shown])),
  );
  useEffect(() => {
    feaState().set({ draftAxes: JSON.parse(shown) as Record<string, unknown> });
  }, [shown]);

  const unassigned = bodies.filter((b) => b.assigned !== true);
  const close = () => feaState().openDialog(null);

  const send = async (reset: boolean) => {
    const list: BodyAxes[] = bodies.map((b) => {
      const id = String(b.id);
      return {
        id,
        material: String(b.material ?? ""),
        assigned: b.assigned === true,
        hadAxes: b.orientation !== undefined || b.cylinder !== undefined || b.csys !== undefined,
        axes: reset ? null : (outcome.bodies[id]?.stored ?? null),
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
        <Pick<AxesPreset>
          label="Preset"
          value={draft.preset}
          options={(Object.keys(PRESET_LABELS) as AxesPreset[]).map((id) => ({
            id,
            label: PRESET_LABELS[id],
          }))}
          onChange={(preset) => setDraft({ ...draft, preset })}
        />
        <PresetFields draft={draft} set={setDraft} env={env} systems={systems} />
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
