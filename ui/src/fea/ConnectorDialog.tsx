// The connector dialog: a spring between two ends (or an end and the ground), a coupling
// or a point mass, each end with its coupling and optional point.

import { asList, asRecord, isRecord } from "../base/json";
import { Checkbox } from "../ui/Choice";
import { CONNECTOR_KINDS, labelOf } from "./catalogue";
import { connectorValid, newConnector } from "./editRules";
import { Choose, NameField, NumField, Suppressed, TargetsField, VecField } from "./editFields";
import { saveConnector } from "./feaApi";
import type { FeaDialog } from "./feaStore";
import {
  ITEM_DIALOG_TEST_IDS,
  ItemDialogShell,
  nameOf,
  storedItem,
  useDraft,
  type Rec,
} from "./itemDialogShell";

const COUPLINGS = [
  { id: "rigid", label: "Rigid" },
  { id: "distributing", label: "Distributing" },
] as const;

function ConnectorEnd({
  id,
  label,
  end,
  onChange,
}: {
  id: string;
  label: string;
  end: Rec;
  onChange: (end: Rec) => void;
}) {
  return (
    <div className="flex flex-col gap-1">
      <TargetsField
        id={id}
        label={label}
        what="faces, edges or vertices"
        on="geometry"
        value={end.targets}
        onChange={(targets) => onChange({ ...end, targets })}
      />
      <Choose
        label={label + " coupling"}
        value={end.coupling === "distributing" ? "distributing" : "rigid"}
        options={COUPLINGS}
        onChange={(coupling) => onChange({ ...end, coupling })}
      />
      <Checkbox
        isSelected={Array.isArray(end.point)}
        onChange={(on) => onChange({ ...end, point: on ? [0, 0, 0] : null })}
      >
        At a point
      </Checkbox>
      {Array.isArray(end.point) ? (
        <VecField
          label={label + " point"}
          suffix="mm"
          value={end.point}
          onChange={(point) => onChange({ ...end, point })}
        />
      ) : null}
    </div>
  );
}

export function ConnectorDialog({ request }: { request: Extract<FeaDialog, { kind: "connector" }> }) {
  const editing = request.connectorId !== undefined;
  const [connector, set] = useDraft(
    "draftConnector",
    () =>
      storedItem(request.studyId, (s) => s.connectors, request.connectorId) ??
      newConnector(request.connectorKind),
  );
  if (connector === null) return null;
  const kind = String(connector.kind ?? request.connectorKind);
  const kindLabel = labelOf(CONNECTOR_KINDS, kind);
  const spring = kind === "spring";
  const toGround = spring && !isRecord(connector.b);
  const stiffness = (key: string, label: string, unit: string) => (
    <NumField
      label={label}
      suffix={unit}
      min={0}
      value={connector[key]}
      onChange={(v) => set({ ...connector, [key]: v })}
    />
  );
  const inertia = asList(connector.inertia);
  return (
    <ItemDialogShell
      title={editing ? "Edit " + nameOf(connector, kindLabel) : "New " + kindLabel.toLowerCase()}
      testId={ITEM_DIALOG_TEST_IDS.connector}
      layoutKey="fea.connector"
      editing={editing}
      valid={connectorValid(connector)}
      save={() => saveConnector(request.studyId, connector, editing)}
    >
      <NameField record={connector} set={set} placeholder={kindLabel} />
      <ConnectorEnd
        id="fea-connector:a"
        label={spring ? "End A" : "Targets"}
        end={asRecord(connector.a)}
        onChange={(a) => set({ ...connector, a })}
      />
      {spring ? (
        <>
          <Choose
            label="To"
            value={toGround ? "ground" : "b"}
            options={[
              { id: "b", label: "End B" },
              { id: "ground", label: "Ground" },
            ]}
            onChange={(to) =>
              set(
                to === "ground"
                  ? { ...connector, b: null }
                  : { ...connector, b: { targets: [], coupling: "rigid" } },
              )
            }
          />
          {toGround ? null : (
            <ConnectorEnd
              id="fea-connector:b"
              label="End B"
              end={asRecord(connector.b)}
              onChange={(b) => set({ ...connector, b })}
            />
          )}
          {stiffness("axial", "Axial", "N/mm")}
          {stiffness("shear", "Shear", "N/mm")}
          {stiffness("torsion", "Torsion", "N mm/rad")}
          {stiffness("bending", "Bending", "N mm/rad")}
          <Checkbox
            isSelected={Array.isArray(connector.direction)}
            onChange={(on) => set({ ...connector, direction: on ? [0, 0, 1] : null })}
          >
            Direction <span className="text-fg-subtle">(unchecked: from end A to end B)</span>
          </Checkbox>
          {Array.isArray(connector.direction) ? (
            <VecField
              label="Direction"
              value={connector.direction}
              onChange={(direction) => set({ ...connector, direction })}
            />
          ) : null}
          {stiffness("preload", "Preload", "N")}
        </>
      ) : null}
      {kind === "mass" ? (
        <>
          {stiffness("mass", "Mass", "kg")}
          <VecField
            label="Inertia"
            suffix="kg mm²"
            value={inertia.length === 3 ? inertia : null}
            onChange={(v) => set({ ...connector, inertia: v.every((c) => c === 0) ? null : v })}
          />
        </>
      ) : null}
      <Suppressed record={connector} set={set} />
    </ItemDialogShell>
  );
}
