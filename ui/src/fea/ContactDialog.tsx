// The contact pair dialog: the two sides, the behaviour with its friction, press fit and
// search, heat conductance, the pair's own wear where the study wears, and the numerics
// that override the study's; a refused save keeps the dialog open with its draft.

import { asRecord, isRecord, isFiniteNumber } from "../base/json";
import { useMainStore } from "../store";
import { Switch } from "../ui/Choice";
import { Disclosure, Paragraph } from "../ui/Display";
import { CONTACT_KINDS } from "./catalogue";
import { newPair, pairValid, wearCoefficient, withPairWear } from "./editRules";
import { Choose, NameField, NumField, Pick, TargetsField, useWearCoefficients } from "./editFields";
import { savePair } from "./feaApi";
import type { FeaDialog } from "./feaStore";
import { storedStudy } from "./study";
import { wearTooltip } from "./wear";
import {
  ITEM_DIALOG_TEST_IDS,
  ItemDialogShell,
  nameOf,
  storedItem,
  useDraft,
  type Rec,
} from "./itemDialogShell";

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
    if (side && isFiniteNumber(wear[key])) return "pair · " + wear[key];
    if (isFiniteNumber(studyWear[key])) return "study · " + studyWear[key];
    if (key === "hardness") return "material";
    const c = recommended(key);
    return c && isFiniteNumber(c.default) ? "rec. " + c.default : undefined;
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
  const studyFriction = isFiniteNumber(connections.friction) ? connections.friction : 0;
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
    <ItemDialogShell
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
            placeholder={"study · " + (isFiniteNumber(connections.penalty) ? connections.penalty : 100)}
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
    </ItemDialogShell>
  );
}

/** The study's contact stabilization factor, 1e-8 unless it sets one. */
function stabilizeFactor(document: unknown, studyId: string): number {
  const factor = asRecord(asRecord(storedStudy(document as never, studyId)?.solver).contact).stabilize_factor;
  return isFiniteNumber(factor) ? factor : 1e-8;
}
