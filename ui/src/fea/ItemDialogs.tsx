// The editing dialogs of a study's contact pairs, connectors, bolts and welds.
// Each starts from the stored record (or the kind's new one), keeps its draft
// in the store where the markers draw it, and saves through the study's calls;
// a refused save keeps the dialog open with its draft.

import { useEffect, useState, type ReactNode } from "react";
import { asList, asRecord, isRecord } from "../base/json";
import { mainState, useMainStore } from "../store/mainStore";
import { Checkbox, Switch } from "../ui/Choice";
import { Disclosure, Paragraph } from "../ui/Display";
import { FloatingPanel } from "../ui/FloatingPanel";
import { TextField } from "../ui/Field";
import { BOLT_LEVELS, CONNECTOR_KINDS, CONTACT_KINDS, WELD_KINDS, labelOf, weldKind } from "./catalogue";
import {
  boltValid,
  connectorValid,
  INTERMITTENT_START,
  keptHoles,
  newBolt,
  newConnector,
  newPair,
  newWeld,
  pairValid,
  preloadMode,
  preloadStep,
  weldSizes,
  weldValid,
  withIntermittent,
  withSpotPlace,
  withWeldKind,
  withWeldSize,
  wearCoefficient,
  withPairWear,
} from "./editRules";
import {
  CancelOkButtons,
  Choose,
  NameField,
  num,
  NumField,
  Pick,
  PreloadFields,
  Suppressed,
  TargetsField,
  useWearCoefficients,
  VecField,
} from "./editFields";
import { saveBolt, saveConnector, savePair, saveWeld } from "./feaApi";
import { feaState, useFeaStore, type FeaDialog, type FeaState } from "./feaStore";
import { storedStudy } from "./study";
import { wearTooltip } from "./wear";

type Rec = Record<string, unknown>;
type DraftKey = "draftPair" | "draftConnector" | "draftWeld";

export const ITEM_DIALOG_TEST_IDS = {
  contact: "fea-contact-dialog",
  connector: "fea-connector-dialog",
  bolt: "fea-bolt-dialog",
  weld: "fea-weld-dialog",
} as const;

const close = () => feaState().openDialog(null);

/** The stored record of a list of the study, found by id. */
function storedItem(studyId: string, list: (study: Rec) => unknown, id: string | undefined): Rec | null {
  if (id === undefined) return null;
  const study = storedStudy(mainState().document, studyId);
  const found = study ? asList(list(study)).find((item) => isRecord(item) && item.id === id) : undefined;
  return isRecord(found) ? structuredClone(found) : null;
}

/** A draft held in the store (drawn as the marker being edited) or, for bolts, by the dialog. */
function useDraft(key: DraftKey | null, start: () => Rec): [Rec | null, (next: Rec) => void] {
  const [local, setLocal] = useState<Rec | null>(() => (key === null ? start() : null));
  const stored = useFeaStore((s) => (key === null ? null : (s[key] as Rec | null)));
  useEffect(() => {
    if (key !== null) feaState().set({ [key]: start() } as Partial<FeaState>);
    // The dialog is keyed by its request: it starts once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const set = (next: Rec) =>
    key === null ? setLocal(next) : feaState().set({ [key]: next } as Partial<FeaState>);
  return [key === null ? local : stored, set];
}

function Shell({
  title,
  testId,
  layoutKey,
  editing,
  valid,
  save,
  children,
}: {
  title: string;
  testId: string;
  layoutKey: string;
  editing: boolean;
  valid: boolean;
  save: () => Promise<unknown>;
  children: ReactNode;
}) {
  const [busy, setBusy] = useState(false);
  const ok = async () => {
    setBusy(true);
    const saved = await save();
    setBusy(false);
    if (saved) close();
  };
  return (
    <FloatingPanel
      title={title}
      layoutKey={layoutKey}
      testId={testId}
      mode={editing ? "edit" : "create"}
      className="w-[360px]"
      onClose={close}
      closeLabel="Close"
      footer={<CancelOkButtons onCancel={close} okDisabled={!valid || busy} onOk={() => void ok()} />}
    >
      <div className="flex flex-col gap-2">{children}</div>
    </FloatingPanel>
  );
}

const nameOf = (record: Rec, fallback: string) =>
  typeof record.name === "string" && record.name !== "" ? record.name : fallback;

/** The study's contact stabilization factor, 1e-8 unless it sets one. */
function stabilizeFactor(document: unknown, studyId: string): number {
  const factor = asRecord(asRecord(storedStudy(document as never, studyId)?.solver).contact).stabilize_factor;
  return num(factor) ? factor : 1e-8;
}

// ---- contact ---------------------------------------------------------------------------------

export const PAIR_WEAR_TEXTS = {
  title: "Wear",
  on: "wear on this pair",
  both: "Both sides",
  side: (side: "A" | "B") => "Side " + side,
  impact: "Impact",
  impactPlaceholder: "from the run's velocities",
} as const;

const IMPACT_UNITS = {
  energy: ["e", "J"],
  velocity: ["v", "m/s"],
  momentum: ["p", "kg m/s"],
} as const;

/** The wear coefficients a pair may set of its own, with their units; K and q only where impacts are. */
const WEAR_KEYS = [
  { key: "k", label: "k", unit: undefined, impact: false },
  { key: "hardness", label: "H", unit: "MPa", impact: false },
  { key: "K", label: "K", unit: "mm³/J^q", impact: true },
  { key: "q", label: "q", unit: undefined, impact: true },
] as const;

/** A contact pair's own wear: on or off, coefficients for both sides or each side, and the impact's size. */
function PairWearFields({ pair, set, study }: { pair: Rec; set: (next: Rec) => void; study: Rec }) {
  const coefficients = useWearCoefficients();
  const studyWear = asRecord(asRecord(study.solver).wear);
  const transient = study.analysis === "transient";
  const wear = asRecord(pair.wear);
  const on = wear.enabled !== false;
  const keys = WEAR_KEYS.filter((k) => transient || !k.impact);
  const recommended = (key: string) => coefficients?.coefficients.find((c) => c.key === key);
  // What an empty field stands for: the pair's both-sides value, the study's, else the recommendation.
  const placeholder = (key: string, side: boolean) => {
    if (side && num(wear[key])) return "pair · " + wear[key];
    if (num(studyWear[key])) return "study · " + studyWear[key];
    if (key === "hardness") return "material";
    const c = recommended(key);
    return c && num(c.default) ? "rec. " + c.default : undefined;
  };
  const tip = (key: string) => {
    const c = recommended(key);
    return c && coefficients ? wearTooltip(c, coefficients.sources) : undefined;
  };
  const group = (side: "a" | "b" | null) => {
    const values = side ? asRecord(wear[side]) : wear;
    return (
      <fieldset className="flex flex-col gap-1">
        <legend className="zorvi-eyebrow">
          {side ? PAIR_WEAR_TEXTS.side(side === "a" ? "A" : "B") : PAIR_WEAR_TEXTS.both}
        </legend>
        <div className="grid grid-cols-2 gap-1">
          {keys.map((k) => (
            <div key={k.key} title={tip(k.key)}>
              <NumField
                label={k.label}
                suffix={k.unit}
                placeholder={placeholder(k.key, side !== null)}
                value={values[k.key]}
                onChange={(v) => set(withPairWear(pair, side, k.key, wearCoefficient(k.key, v)))}
              />
            </div>
          ))}
        </div>
      </fieldset>
    );
  };
  const basis = (
    typeof wear.basis === "string"
      ? wear.basis
      : typeof studyWear.basis === "string"
        ? studyWear.basis
        : "energy"
  ) as keyof typeof IMPACT_UNITS;
  const [symbol, unit] = IMPACT_UNITS[basis] ?? IMPACT_UNITS.energy;
  return (
    <Disclosure title={PAIR_WEAR_TEXTS.title}>
      <div className="flex flex-col gap-2">
        <Switch
          isSelected={on}
          onChange={(value) => set(withPairWear(pair, null, "enabled", value ? null : false))}
        >
          <span className="zorvi-caption">{PAIR_WEAR_TEXTS.on}</span>
        </Switch>
        {on ? (
          <>
            {group(null)}
            {group("a")}
            {group("b")}
            {transient ? (
              <NumField
                label={PAIR_WEAR_TEXTS.impact + " " + symbol}
                suffix={unit}
                min={0}
                placeholder={PAIR_WEAR_TEXTS.impactPlaceholder}
                value={wear.impact}
                onChange={(v) => set(withPairWear(pair, null, "impact", v !== null && v >= 0 ? v : null))}
              />
            ) : null}
          </>
        ) : null}
      </div>
    </Disclosure>
  );
}

export function ContactDialog({ request }: { request: Extract<FeaDialog, { kind: "contact" }> }) {
  const editing = request.pairId !== undefined;
  const [pair, set] = useDraft("draftPair", () => ({
    ...newPair(),
    ...(storedItem(request.studyId, (s) => asRecord(s.connections).pairs, request.pairId) ?? {}),
  }));
  const document = useMainStore((s) => s.document);
  if (pair === null) return null;
  const study = storedStudy(document, request.studyId) ?? {};
  const connections = asRecord(study.connections);
  const studyWear = asRecord(study.solver).wear;
  const wearOn = isRecord(studyWear) && studyWear.enabled !== false;
  const merged = connections.mode === undefined || connections.mode === "merge";
  const studyFriction = num(connections.friction) ? connections.friction : 0;
  const kind = String(pair.kind ?? "frictional");
  const pick = (side: "a" | "b", label: string, hint: string) => (
    <div className="flex flex-col gap-0.5">
      <TargetsField
        id={"fea-contact:" + side}
        label={label}
        what="faces"
        on="faces"
        value={pair[side]}
        autoActivate={side === "a" && !editing}
        onChange={(faces) => set({ ...pair, [side]: faces })}
      />
      {hint ? <span className="zorvi-caption text-fg-subtle">{hint}</span> : null}
    </div>
  );
  return (
    <Shell
      title={editing ? "Edit " + nameOf(pair, "contact") : "New contact"}
      testId={ITEM_DIALOG_TEST_IDS.contact}
      layoutKey="fea.contact"
      editing={editing}
      valid={pairValid(pair)}
      save={() => savePair(request.studyId, pair)}
    >
      <NameField record={pair} set={set} placeholder="contact" />
      {pick("a", "Side A", "the surface the other side presses on")}
      {pick("b", "Side B", "")}
      <Pick
        label="Behaviour"
        value={kind}
        options={CONTACT_KINDS}
        onChange={(k) => set({ ...pair, kind: k })}
      />
      <span className="zorvi-caption text-fg-subtle">{CONTACT_KINDS.find((k) => k.id === kind)?.hint}</span>
      {merged ? (
        <Paragraph>
          Pairs need separate meshes: the study switches from one merged mesh to tied bodies (the other
          touching faces stay bonded, by penalty ties).
        </Paragraph>
      ) : null}
      {kind === "frictional" ? (
        <NumField
          label="Friction μ"
          min={0}
          max={2}
          placeholder={"empty: the study's (" + studyFriction + ")"}
          value={pair.friction}
          onChange={(friction) => set({ ...pair, friction })}
        />
      ) : null}
      {kind !== "bonded" ? (
        <>
          <NumField
            label="Press fit"
            suffix="mm"
            min={0}
            value={pair.interference}
            onChange={(interference) => set({ ...pair, interference })}
          />
          <NumField
            label="Search"
            suffix="mm"
            min={0}
            value={pair.search_distance}
            onChange={(search_distance) => set({ ...pair, search_distance })}
          />
        </>
      ) : null}
      <NumField
        label="Heat"
        suffix="W/(m² K)"
        min={0}
        value={pair.conductance}
        onChange={(conductance) => set({ ...pair, conductance })}
      />
      {wearOn ? <PairWearFields pair={pair} set={set} study={study} /> : null}
      <Disclosure title="Numerics">
        <div className="flex flex-col gap-2">
          <NumField
            label="Stiffness factor"
            placeholder={"study · " + (num(connections.penalty) ? connections.penalty : 100)}
            value={pair.penalty}
            onChange={(penalty) => set({ ...pair, penalty })}
          />
          <Choose
            label="Sliding"
            value={typeof pair.sliding === "string" ? pair.sliding : "study"}
            options={[
              { id: "study", label: "Study" },
              { id: "small", label: "Small" },
              { id: "large", label: "Large" },
            ]}
            onChange={(sliding) => set({ ...pair, sliding: sliding === "study" ? null : sliding })}
          />
          <Choose
            label="Stabilization"
            value={typeof pair.stabilize === "string" ? pair.stabilize : "study"}
            options={[
              { id: "study", label: "Study" },
              { id: "off", label: "Off" },
              { id: "auto", label: "Auto" },
              { id: "factor", label: "Factor" },
            ]}
            onChange={(stabilize) =>
              set({
                ...pair,
                stabilize: stabilize === "study" ? null : stabilize,
                ...(stabilize === "factor" ? {} : { stabilize_factor: null }),
              })
            }
          />
          {pair.stabilize === "factor" ? (
            <NumField
              label="Factor"
              placeholder={"study · " + String(stabilizeFactor(document, request.studyId))}
              value={pair.stabilize_factor}
              onChange={(stabilize_factor) => set({ ...pair, stabilize_factor })}
            />
          ) : null}
        </div>
      </Disclosure>
    </Shell>
  );
}

// ---- connector -------------------------------------------------------------------------------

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
    <Shell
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
    </Shell>
  );
}

// ---- bolt ------------------------------------------------------------------------------------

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
    <Shell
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
    </Shell>
  );
}

// ---- weld ------------------------------------------------------------------------------------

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
    <Shell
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
    </Shell>
  );
}
