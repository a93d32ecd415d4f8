// The weld dialog: seam welds along edges with their size, sides, intermittent runs and
// rest, spot welds and rivets at a point or through a hole pair, and the weld's status.

import { asList, isRecord } from "../base/json";
import { Checkbox } from "../ui/Choice";
import { WELD_KINDS, weldKind } from "./catalogue";
import {
  INTERMITTENT_START,
  keptHoles,
  newWeld,
  weldSizes,
  weldValid,
  withIntermittent,
  withSpotPlace,
  withWeldKind,
  withWeldSize,
} from "./editRules";
import { Choose, NameField, NumField, Pick, Suppressed, TargetsField, VecField } from "./editFields";
import { saveWeld } from "./feaApi";
import { useFeaStore, type FeaDialog } from "./feaStore";
import { ITEM_DIALOG_TEST_IDS, ItemDialogShell, nameOf, storedItem, useDraft } from "./itemDialogShell";

export function WeldDialog({ request }: { request: Extract<FeaDialog, { kind: "weld" }> }) {
  const editing = request.weldId !== undefined;
  const [weld, set] = useDraft(
    "draftWeld",
    () =>
      storedItem(request.studyId, (s) => s.welds, request.weldId) ?? newWeld(request.weldKind ?? "fillet"),
  );
  const status = useFeaStore((s) => s.status[request.studyId]);
  if (weld === null) return null;
  const kind = weldKind(weld.kind);
  const sizes = weldSizes(weld);
  const intermittent = isRecord(weld.intermittent) ? { ...INTERMITTENT_START, ...weld.intermittent } : null;
  const atPoint = Array.isArray(weld.point);
  const message = asList(status?.welds)
    .filter(isRecord)
    .find((w) => w.id === weld.id)?.message;
  return (
    <ItemDialogShell
      title={editing ? "Edit " + nameOf(weld, kind.label) : "New " + kind.label.toLowerCase()}
      testId={ITEM_DIALOG_TEST_IDS.weld}
      layoutKey="fea.weld"
      editing={editing}
      valid={weldValid(weld)}
      save={() => saveWeld(request.studyId, weld, editing)}
    >
      <span className="zorvi-caption text-fg-subtle">{kind.hint}</span>
      <NameField record={weld} set={set} placeholder={kind.label} />
      <Pick label="Kind" value={kind.id} options={WELD_KINDS} onChange={(k) => set(withWeldKind(weld, k))} />
      {kind.seam ? (
        <>
          <TargetsField
            id="fea-weld:edges"
            label="Edges"
            what="edges"
            on="edges"
            value={weld.edges}
            autoActivate={!editing}
            onChange={(edges) => set({ ...weld, edges })}
          />
          <span className="zorvi-caption text-fg-subtle">
            edges of one body along the face where it touches the other body
          </span>
          {kind.id === "fillet" ? (
            <div className="grid grid-cols-2 gap-1">
              <NumField
                label="Throat a"
                suffix="mm"
                value={sizes.throat === null ? null : Number(sizes.throat.toPrecision(6))}
                onChange={(v) => set(withWeldSize(weld, "throat", v))}
              />
              <NumField
                label="Leg z"
                suffix="mm"
                value={sizes.leg === null ? null : Number(sizes.leg.toPrecision(6))}
                onChange={(v) => set(withWeldSize(weld, "leg", v))}
              />
            </div>
          ) : (
            <NumField
              label="Throat a"
              suffix="mm"
              value={weld.throat}
              onChange={(throat) => set({ ...weld, throat })}
            />
          )}
          <Choose
            label="Sides"
            value={weld.sides === "double" ? "double" : "single"}
            options={[
              { id: "single", label: "Single" },
              { id: "double", label: "Both" },
            ]}
            onChange={(sides) => set({ ...weld, sides })}
          />
          <Checkbox
            isSelected={intermittent !== null}
            onChange={(on) => set({ ...weld, intermittent: on ? { ...INTERMITTENT_START } : null })}
          >
            Intermittent
          </Checkbox>
          {intermittent ? (
            <div className="grid grid-cols-3 gap-1">
              <NumField
                label="n"
                value={intermittent.count}
                onChange={(v) => set(withIntermittent(weld, "count", v))}
              />
              <NumField
                label="l"
                suffix="mm"
                value={intermittent.length}
                onChange={(v) => set(withIntermittent(weld, "length", v))}
              />
              <NumField
                label="e"
                suffix="mm"
                value={intermittent.gap}
                onChange={(v) => set(withIntermittent(weld, "gap", v))}
              />
            </div>
          ) : null}
          <Choose
            label="Rest"
            value={weld.rest === "none" ? "none" : "contact"}
            options={[
              { id: "contact", label: "In contact" },
              { id: "none", label: "Free" },
            ]}
            onChange={(rest) => set({ ...weld, rest })}
          />
        </>
      ) : (
        <>
          <NumField
            label="Diameter d"
            suffix="mm"
            value={weld.diameter}
            onChange={(diameter) => set({ ...weld, diameter })}
          />
          <Choose
            label="At"
            value={atPoint ? "point" : "holes"}
            options={[
              { id: "point", label: "Point" },
              { id: "holes", label: "Holes" },
            ]}
            onChange={(place) => set(withSpotPlace(weld, place))}
          />
          {atPoint ? (
            <VecField
              label="Point"
              suffix="mm"
              value={weld.point}
              onChange={(point) => set({ ...weld, point })}
            />
          ) : (
            <TargetsField
              id="fea-weld:holes"
              label="Holes"
              what="hole faces"
              on="faces"
              value={weld.holes}
              onChange={(holes) => set({ ...weld, holes: keptHoles(holes) })}
            />
          )}
        </>
      )}
      {typeof message === "string" ? <span className="zorvi-caption text-warn">{message}</span> : null}
      <Suppressed record={weld} set={set} />
    </ItemDialogShell>
  );
}
