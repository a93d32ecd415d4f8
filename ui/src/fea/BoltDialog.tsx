// The simplified bolt dialog: its model, the head and nut side holes, thread size and
// class, head bearing diameter, preload, scatter and tightening step. Its draft is the
// dialog's own: bolts have no marker.

import { TextField } from "../ui/Field";
import { BOLT_LEVELS } from "./catalogue";
import { boltValid, newBolt, preloadMode, preloadStep } from "./editRules";
import { NameField, NumField, Pick, PreloadFields, Suppressed, TargetsField } from "./editFields";
import { saveBolt } from "./feaApi";
import type { FeaDialog } from "./feaStore";
import { ITEM_DIALOG_TEST_IDS, ItemDialogShell, nameOf, storedItem, useDraft } from "./itemDialogShell";

const BOLT_PRELOADS = [
  { id: "nominal", label: "Nominal" },
  { id: "force", label: "Force" },
  { id: "torque", label: "Torque" },
] as const;

export function BoltDialog({ request }: { request: Extract<FeaDialog, { kind: "bolt" }> }) {
  const editing = request.boltId !== undefined;
  const [bolt, set] = useDraft(
    null,
    () => storedItem(request.studyId, (s) => s.bolts, request.boltId) ?? newBolt(),
  );
  if (bolt === null) return null;
  const mode = preloadMode(bolt);
  return (
    <ItemDialogShell
      title={editing ? "Edit " + nameOf(bolt, "bolt") : "New bolt"}
      testId={ITEM_DIALOG_TEST_IDS.bolt}
      layoutKey="fea.bolt"
      editing={editing}
      valid={boltValid(bolt)}
      save={() => saveBolt(request.studyId, bolt)}
    >
      <NameField record={bolt} set={set} placeholder="bolt" />
      <Pick
        label="Model"
        value={String(bolt.level ?? "virtual")}
        options={BOLT_LEVELS}
        onChange={(level) => set({ ...bolt, level })}
      />
      <TargetsField
        id="fea-bolt:head"
        label="Head side"
        what="hole faces"
        on="faces"
        value={bolt.head}
        autoActivate={!editing}
        onChange={(head) => set({ ...bolt, head })}
      />
      <TargetsField
        id="fea-bolt:nut"
        label="Nut side"
        what="hole faces"
        on="faces"
        value={bolt.nut}
        onChange={(nut) => set({ ...bolt, nut })}
      />
      <TextField
        label="Thread size"
        size="sm"
        value={typeof bolt.size === "string" ? bolt.size : ""}
        onChange={(size) => set({ ...bolt, size })}
      />
      <TextField
        label="Class"
        size="sm"
        value={typeof bolt.grade === "string" ? bolt.grade : ""}
        onChange={(grade) => set({ ...bolt, grade })}
      />
      <NumField
        label="Head d_w"
        suffix="mm"
        value={bolt.head_diameter}
        onChange={(head_diameter) => set({ ...bolt, head_diameter })}
      />
      <PreloadFields
        record={bolt}
        set={set}
        mode={mode === "shortening" ? "nominal" : mode}
        options={BOLT_PRELOADS}
      />
      <NumField
        label="Scatter αA"
        min={1}
        value={bolt.tightening_factor}
        onChange={(v) => set({ ...bolt, tightening_factor: v })}
      />
      <NumField
        label="Step"
        min={1}
        max={100}
        value={bolt.sequence ?? 1}
        onChange={(v) => set({ ...bolt, sequence: preloadStep(v) })}
      />
      <Suppressed record={bolt} set={set} />
    </ItemDialogShell>
  );
}
