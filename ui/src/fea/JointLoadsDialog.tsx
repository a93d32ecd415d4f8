// The loads-from-motion dialog: a motion study's joint reactions on one
// instance as loads of the study, at each joint's peak or at a chosen time.
// Preview asks the backend; "Add loads" puts the previewed loads in the study.

import { useMemo, useState } from "react";
import { asList, asRecord, isRecord, isFiniteNumber } from "../base/json";
import type { Document } from "../schema";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Checkbox, ListItem, Select } from "../ui/Choice";
import { Paragraph } from "../ui/Display";
import { FloatingPanel } from "../ui/FloatingPanel";
import { Choose, NumField, Pick } from "./editFields";
import { previewJointLoads, setLoads, type JointLoadsRequest } from "./feaApi";
import { feaState, type FeaDialog } from "./feaStore";
import { storedStudy } from "./study";

type Rec = Record<string, unknown>;

export const JOINT_LOADS_TEST_ID = "fea-joint-loads-dialog";

export const JOINT_LOADS_TEXTS = {
  title: "Loads from motion",
  noLoads: "No loads: the joints of this instance name no geometry on it.",
  peak: "Peak per joint",
  atTime: "At time",
  bodyLoads: "Body loads",
  bodyLoadsHint: "weight and linear inertia of the instance",
} as const;

export interface JointInstance {
  id: string;
  label: string;
}

/** The instances that have joints, labelled by their path and joint count, sorted by label. */
export function jointInstances(document: Document | null, component: string | null): JointInstance[] {
  const occurrences = asList(document?.occurrences).filter(isRecord);
  const byId = new Map(occurrences.map((o) => [String(o.id), o]));
  const counts = new Map<string, number>();
  for (const joint of asList(document?.joints).filter(isRecord))
    for (const side of [joint.a, joint.b]) {
      const id = asRecord(side).occurrence_id;
      if (typeof id === "string") counts.set(id, (counts.get(id) ?? 0) + 1);
    }
  const path = (o: Rec): string => {
    const names: string[] = [];
    for (let at: Rec | undefined = o, guard = 0; at && guard < 64; guard++) {
      names.unshift(String(at.name ?? at.id));
      at = typeof at.parent_id === "string" ? byId.get(at.parent_id) : undefined;
    }
    return names.join(" ▸ ");
  };
  return occurrences
    .filter((o) => (counts.get(String(o.id)) ?? 0) > 0)
    .filter((o) => component === null || o.component_id === component || o.parent_component === component)
    .map((o) => {
      const n = counts.get(String(o.id)) ?? 0;
      return { id: String(o.id), label: path(o) + " (" + n + (n === 1 ? " joint" : " joints") + ")" };
    })
    .sort((a, b) => a.label.localeCompare(b.label));
}

const size = (value: number) =>
  Math.abs(value) >= 100 ? value.toFixed(0) : String(Number(value.toPrecision(3)));
const norm = (v: unknown) => Math.hypot(...asList(v).map((c) => (isFiniteNumber(c) ? c : 0)));

/** One previewed load: |F| and |M| for a remote force, |a| otherwise. */
export function previewLine(load: Rec): string {
  const name = typeof load.name === "string" && load.name !== "" ? load.name + ": " : "";
  if (load.kind === "remote_force")
    return name + size(norm(load.vector)) + " N, " + size(norm(load.moment)) + " N mm";
  return name + size(norm(load.vector)) + " mm/s²";
}

export function JointLoadsDialog({ request }: { request: Extract<FeaDialog, { kind: "joint_loads" }> }) {
  const document = useMainStore((s) => s.document);
  const study = storedStudy(document, request.studyId);
  const component = typeof study?.component === "string" ? study.component : null;
  const motions = asList(document?.motion_studies).filter(isRecord);
  const instances = useMemo(() => jointInstances(document, component), [document, component]);
  const [motion, setMotion] = useState<string | null>(() => (motions[0] ? String(motions[0].id) : null));
  const [occurrence, setOccurrence] = useState<string | null>(() => instances[0]?.id ?? null);
  const [frame, setFrame] = useState<"peak" | "time">("peak");
  const [time, setTime] = useState<number | null>(0);
  const [coupling, setCoupling] = useState<JointLoadsRequest["coupling"]>("distributing");
  const [bodyLoads, setBodyLoads] = useState(false);
  const [preview, setPreview] = useState<Rec | null>(null);
  const [busy, setBusy] = useState(false);
  const duration = asRecord(motions.find((m) => m.id === motion)).duration;
  const close = () => feaState().openDialog(null);
  const ask = async () => {
    if (motion === null || occurrence === null) return;
    setBusy(true);
    setPreview(
      await previewJointLoads({
        studyId: request.studyId,
        motionStudyId: motion,
        occurrence,
        ...(frame === "time" && isFiniteNumber(time) ? { time } : {}),
        coupling,
        bodyLoads: frame === "time" && bodyLoads,
      }),
    );
    setBusy(false);
  };
  const loads = asList(preview?.loads).filter(isRecord);
  const add = async () => {
    setBusy(true);
    const saved = await setLoads(
      request.studyId,
      loads,
      typeof preview?.prefix === "string" ? preview.prefix : undefined,
    );
    setBusy(false);
    if (saved) close();
  };
  const unbalanced = asRecord(preview?.unbalanced);
  return (
    <FloatingPanel
      title={JOINT_LOADS_TEXTS.title}
      layoutKey="fea.joint-loads"
      testId={JOINT_LOADS_TEST_ID}
      mode="create"
      className="w-[380px]"
      onClose={close}
      closeLabel="Close"
      footer={
        <>
          <Button intent="ghost" size="sm" onPress={close}>
            Cancel
          </Button>
          <Button
            intent="outline"
            size="sm"
            isDisabled={busy || motion === null || occurrence === null}
            onPress={() => void ask()}
          >
            Preview
          </Button>
          <Button size="sm" isDisabled={busy || loads.length === 0} onPress={() => void add()}>
            Add loads
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-2">
        <Select
          label="Motion study"
          size="sm"
          selectedKey={motion}
          onSelectionChange={(key) => setMotion(String(key))}
        >
          {motions.map((m) => (
            <ListItem key={String(m.id)} id={String(m.id)} textValue={String(m.name || m.id)}>
              {String(m.name || m.id)}
            </ListItem>
          ))}
        </Select>
        <Pick label="Instance" value={occurrence} options={instances} onChange={setOccurrence} />
        <Choose
          label="Frame"
          value={frame}
          options={[
            { id: "peak", label: JOINT_LOADS_TEXTS.peak },
            { id: "time", label: JOINT_LOADS_TEXTS.atTime },
          ]}
          onChange={setFrame}
        />
        {frame === "time" ? (
          <>
            <NumField
              label="Time"
              suffix="s"
              min={0}
              max={isFiniteNumber(duration) ? duration : undefined}
              value={time}
              onChange={setTime}
            />
            <Checkbox isSelected={bodyLoads} onChange={setBodyLoads}>
              {JOINT_LOADS_TEXTS.bodyLoads}{" "}
              <span className="text-fg-subtle">{JOINT_LOADS_TEXTS.bodyLoadsHint}</span>
            </Checkbox>
          </>
        ) : null}
        <Choose
          label="Coupling"
          value={coupling}
          options={[
            { id: "distributing", label: "Distributing" },
            { id: "rigid", label: "Rigid" },
            { id: "distributed", label: "Traction" },
          ]}
          onChange={setCoupling}
        />
        {asList(preview?.warnings).map((w, i) => (
          <span key={i} className="zorvi-caption text-warn">
            {isRecord(w) ? String(w.message ?? w.code ?? "") : String(w)}
          </span>
        ))}
        {preview !== null && loads.length === 0 ? <Paragraph>{JOINT_LOADS_TEXTS.noLoads}</Paragraph> : null}
        {loads.length > 0 ? (
          <ul aria-label="Previewed loads" className="zorvi-caption flex flex-col gap-0.5">
            {loads.map((l, i) => (
              <li key={i}>{previewLine(l)}</li>
            ))}
            <li className="text-fg-subtle">
              {"unbalanced " +
                size(norm(unbalanced.force)) +
                " N, " +
                size(norm(unbalanced.moment)) +
                " N mm"}
            </li>
          </ul>
        ) : null}
      </div>
    </FloatingPanel>
  );
}
