// The Standard Parts dialog: search the library, choose family, size, length and
// options, pick holes or a seat, dry-run the insertion, preview it and insert.
// A view over standardParts.ts; each dry run goes through the one stale-answer guard.

import { rpc } from "../backend";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { errorText } from "../base/errors";
import { asList, asRecord } from "../base/json";
import { PartPanel } from "../dialog/FieldExtras";
import { newFeatureId } from "../dialog/logic";
import { documentScope } from "../expr";
import { currentSession, sessionCall, type Op } from "../session";
import { requestKey, useLatestRequest } from "../session/latestRequest";
import { registryState, useInputRegistry, type PickRef } from "../selection";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { NoteBanner, ErrorAlert } from "../ui/Feedback";
import { FloatingPanel } from "../ui/FloatingPanel";
import { Checkbox } from "../ui/Choice";
import { Choice, FIELD, Labelled } from "../ui/plainFields";
import { cx } from "../ui/cx";
import {
  afterPick,
  afterSearch,
  canInsert,
  clampText,
  DRY_RUN_MS,
  designationOf,
  effectiveLength,
  effectiveSize,
  findingsIntent,
  fitText,
  freePartOp,
  initialChoice,
  isScrew,
  JOINTS_IN_HOLES,
  JOINTS_ON_SEAT,
  LEVEL_TITLES,
  mountParams,
  NUTS,
  PARTS_TEXTS,
  partsMode,
  readFamilies,
  readPlan,
  rejectionText,
  searchParams,
  seatKinds,
  seatText,
  seatWhat,
  stackText,
  suggestParams,
  WASHERS,
  type Family,
  type LevelChoice,
  type PartsChoice,
  type PickedFace,
  type Plan,
} from "./standardParts";
import { TemplateSection } from "./TemplateSection";
import { EditFastenerDialog } from "./EditFastenerDialog";

const BORE_LAYER = "fastener:bores";

const closeDialog = () => mainState().openDialog(null);

/** A pick input of faces held in the dialog's choice. */
function usePickInput(
  id: string,
  kinds: string[],
  values: PickedFace[],
  multiple: boolean,
  onChange: (values: PickedFace[]) => void,
  shown: boolean,
): { active: boolean; toggle(): void } {
  const active = useInputRegistry((s) => s.active === id);
  const latest = useRef({ values, onChange });
  useEffect(() => {
    latest.current = { values, onChange };
  });
  const kindsKey = kinds.join(",");
  useEffect(() => {
    if (!shown) return;
    registryState().register({
      id,
      kinds: kindsKey.split(","),
      refs: [],
      single: !multiple,
      onPick: (pick) => {
        if (pick?.kind !== "face") return;
        const face = { name: pick.name, body: pick.bodyId };
        const { values: now, onChange: change } = latest.current;
        const known = now.some((v) => v.name === face.name && v.body === face.body);
        if (!multiple) {
          change([face]);
          registryState().activate(null);
        } else
          change(known ? now.filter((v) => v.name !== face.name || v.body !== face.body) : [...now, face]);
      },
    });
    return () => registryState().unregister(id);
  }, [id, kindsKey, multiple, shown]);
  useEffect(() => {
    if (shown)
      registryState().update(id, {
        refs: values.map((v): PickRef => ({ bodyId: v.body, kind: "face", name: v.name })),
      });
  }, [id, values, shown]);
  return { active, toggle: () => registryState().activate(active ? null : id) };
}

function PickButton({
  label,
  what,
  values,
  input,
}: {
  label: string;
  what: string;
  values: PickedFace[];
  input: { active: boolean; toggle(): void };
}) {
  return (
    <Labelled label={label}>
      <Button
        size="sm"
        intent={input.active ? "primary" : "outline"}
        aria-label={label}
        aria-pressed={input.active}
        onPress={input.toggle}
      >
        {values.length > 0 ? values.map((v) => v.name.slice(v.name.indexOf("/") + 1)).join(", ") : what}
      </Button>
    </Labelled>
  );
}

function Facts({ rows }: { rows: [string, string][] }) {
  const shown = rows.filter(([, value]) => value !== "");
  if (shown.length === 0) return null;
  return (
    <dl className="zorvi-caption grid grid-cols-[auto_1fr] gap-x-3 gap-y-0.5">
      {shown.map(([label, value]) => (
        <div key={label} className="contents">
          <dt className="text-fg-subtle">{label}</dt>
          <dd className="text-fg">{value}</dd>
        </div>
      ))}
    </dl>
  );
}

/** The "fasteners" dialog: Edit Fastener for an occurrence, else Standard Parts. */
export function StandardPartsDialog() {
  const dialog = useMainStore((s) => s.dialog);
  if (dialog?.kind !== "fasteners") return null;
  if (typeof dialog.occurrence === "string") return <EditFastenerDialog path={dialog.occurrence} />;
  return <OpenPartsDialog />;
}

function OpenPartsDialog() {
  const docId = useMainStore((s) => s.docId);
  const doc = useMainStore((s) => s.document);
  const previewPending = useMainStore((s) => s.preview.pending);
  const [featureId] = useState(() => newFeatureId());
  const [choice, setChoice] = useState<PartsChoice>(initialChoice);
  const [inserting, setInserting] = useState(false);
  const [rejection, setRejection] = useState<string | null>(null);
  const [templateOp, setTemplateOp] = useState<Op | null>(null);
  const change = (update: Partial<PartsChoice>) => setChoice((c) => ({ ...c, ...update }));

  // 1. Search.
  const search = searchParams(choice, docId);
  const searched = useLatestRequest(
    requestKey(rpc.library.search, search),
    async () => readFamilies(await sessionCall(rpc.library.search, search)),
    DRY_RUN_MS,
  );
  const [families, setFamilies] = useState<Family[]>([]);
  const searchError = searched.status === "failed" ? errorText(searched.error) : null;
  // A new listing keeps what it can of the choices (adjusted while rendering, not after).
  const [seenSearch, setSeenSearch] = useState<string | null>(null);
  if (searched.status === "done" && searched.key !== seenSearch) {
    setSeenSearch(searched.key);
    setFamilies(searched.answer);
    setChoice((c) => ({ ...c, ...afterSearch(c, searched.answer) }));
  }
  const family = families.find((f) => f.family === choice.family) ?? null;
  const mode = partsMode(family, choice);

  // 2. The plan of holes or a seat.
  const planned =
    docId && family && mode === "seat"
      ? { method: rpc.library.mount, params: mountParams(docId, family, choice), nested: true }
      : docId && family && mode === "holes"
        ? { method: rpc.fastener.suggest, params: suggestParams(docId, family, choice), nested: false }
        : null;
  const planKey = planned ? requestKey(planned.method, planned.params) : null;
  const planOutcome = useLatestRequest<Plan>(
    planKey,
    async () => readPlan(planKey!, await sessionCall(planned!.method, planned!.params), planned!.nested),
    DRY_RUN_MS,
  );
  const plan = planOutcome.status === "done" ? planOutcome.answer : null;
  const planError = planOutcome.status === "failed" ? errorText(planOutcome.error) : null;

  const size = family ? effectiveSize(family, choice.size, plan?.size ?? null) : "";
  const length = family ? effectiveLength(family, choice.length, plan?.length ?? null, mode, size) : null;
  const hasLength = family !== null && (family.has_length || family.lengths.length > 0);
  const freeOp =
    family && mode === "free"
      ? freePartOp(featureId, family.family, size, choice.grade, hasLength ? length : null)
      : null;
  const op: Op | null =
    mode === "template"
      ? templateOp
      : mode === "free"
        ? (freeOp as Op | null)
        : ((plan?.op as Op | null) ?? null);

  // 3. Preview what Insert would apply; a stale plan takes its preview away.
  const opKey = op ? JSON.stringify(op) : null;
  useEffect(() => {
    const session = currentSession();
    if (!session) return;
    if (!opKey) {
      session.stalePreview();
      return;
    }
    const timer = setTimeout(
      () => void session.preview(JSON.parse(opKey) as Op),
      mode === "free" ? DRY_RUN_MS : 0,
    );
    return () => clearTimeout(timer);
  }, [opKey, mode]);
  useEffect(() => () => currentSession()?.clearPreview(), []);

  // The target bores of the holes plan stand out on the model.
  useEffect(() => {
    const refs: PickRef[] =
      mode === "holes" && plan
        ? asList(plan.raw.targets).flatMap((t) => {
            const hole = asRecord(asRecord(t).hole);
            return typeof hole.body === "string" && typeof hole.bore === "string"
              ? [{ bodyId: hole.body, kind: "face" as const, name: hole.bore }]
              : [];
          })
        : [];
    registryState().setExtra(BORE_LAYER, refs.length > 0 ? [{ refs, style: "emphasis" }] : null);
  }, [plan, mode]);
  useEffect(() => () => registryState().setExtra(BORE_LAYER, null), []);

  const screw = family !== null && isScrew(family);
  const mount = family?.mount ?? [];
  const holes = usePickInput(
    PARTS_TEXTS.holeInput,
    ["cylinder"],
    choice.holes,
    true,
    (next) => change({ holes: next, ...afterPick(choice.holes, next) }),
    screw,
  );
  const seat = usePickInput(
    PARTS_TEXTS.seatInput,
    seatKinds(mount),
    choice.seat,
    false,
    (next) => change({ seat: next, ...afterPick(choice.seat, next) }),
    mount.length > 0,
  );

  const insertable =
    mode === "template"
      ? !inserting && templateOp !== null && !previewPending
      : canInsert({ inserting, family, previewPending, mode, plan, wantedKey: planKey });
  const insert = async () => {
    const session = currentSession();
    if (!session || !op) return;
    setInserting(true);
    setRejection(null);
    try {
      const result = await session.apply(op);
      if (result.ok) {
        if (typeof result.revision === "number") session.commitPreview(result.revision);
        closeDialog();
      } else setRejection(rejectionText(result.errors as { message?: string }[] | undefined));
    } catch (error) {
      setRejection(errorText(error));
    } finally {
      setInserting(false);
    }
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape" || registryState().active !== null) return;
    event.stopPropagation();
    closeDialog();
  };

  const status = previewPending
    ? PARTS_TEXTS.previewing
    : planError
      ? PARTS_TEXTS.previewFailed
      : op
        ? PARTS_TEXTS.preview
        : "";
  const scope = useMemo(() => documentScope(doc ?? {}), [doc]);
  const fromPlan = mode === "holes" ? PARTS_TEXTS.fromHole : mode === "seat" ? PARTS_TEXTS.fromSeat : null;
  const sizeOptions: (readonly [string, string])[] = [
    ...(fromPlan ? [["", fromPlan(plan?.size ?? size)] as const] : []),
    ...(family?.sizes ?? []).map((s) => [s, s] as const),
  ];
  const lengths = plan?.lengths.length ? plan.lengths : (family?.lengths ?? []);
  const lengthOptions: (readonly [string, string])[] = [
    ...(fromPlan && length !== null ? [["", PARTS_TEXTS.autoLength(length)] as const] : []),
    ...lengths.map((n) => [String(n), PARTS_TEXTS.lengthOption(n)] as const),
  ];
  const raw = plan?.raw ?? {};

  return (
    <div onKeyDown={onKeyDown} className="contents">
      <FloatingPanel
        title={PARTS_TEXTS.title}
        layoutKey={PARTS_TEXTS.layoutKey}
        onClose={closeDialog}
        closeLabel="Close standard parts"
        testId="standard-parts"
        mode={mode}
        className="w-[420px]"
        footer={
          <div className="flex items-center gap-2">
            <span className="zorvi-caption flex-1 text-fg-subtle">{status}</span>
            {mode === "free" && family ? (
              <Button
                size="sm"
                intent="ghost"
                onPress={() =>
                  mainState().openDialog({
                    kind: "feature",
                    mode: "create",
                    featureType: "standard_part",
                    inputs: asRecord(freeOp?.inputs),
                  })
                }
              >
                {PARTS_TEXTS.moreOptions}
              </Button>
            ) : null}
            <Button size="sm" intent="ghost" onPress={closeDialog}>
              {PARTS_TEXTS.cancel}
            </Button>
            <Button size="sm" intent="primary" isDisabled={!insertable} onPress={() => void insert()}>
              {PARTS_TEXTS.insert}
            </Button>
          </div>
        }
      >
        <div className="flex flex-col gap-2">
          <input
            type="search"
            aria-label={PARTS_TEXTS.search}
            placeholder={PARTS_TEXTS.searchPlaceholder}
            className={FIELD}
            value={choice.query}
            onChange={(e) => change({ query: e.target.value })}
          />
          <div className="flex flex-wrap gap-2">
            <Labelled label={PARTS_TEXTS.library}>
              <Choice<LevelChoice>
                label={PARTS_TEXTS.libraryLabel}
                value={choice.level}
                options={(Object.keys(LEVEL_TITLES) as LevelChoice[]).map(
                  (l) => [l, LEVEL_TITLES[l]] as const,
                )}
                onChange={(level) => change({ level })}
              />
            </Labelled>
            {families.length > 0 ? (
              <Labelled label={PARTS_TEXTS.standard}>
                <Choice
                  label={PARTS_TEXTS.standard}
                  value={choice.family}
                  options={families.map((f) => [f.family, f.standard + " " + f.title] as const)}
                  onChange={(id) => change({ family: id, grade: "" })}
                />
              </Labelled>
            ) : null}
          </div>
          {searchError ? <ErrorAlert>{searchError}</ErrorAlert> : null}
          {families.length > 0 ? (
            <ul aria-label={PARTS_TEXTS.parts} role="listbox" className="max-h-32 overflow-auto">
              {families.map((f) => (
                <li
                  key={f.family}
                  role="option"
                  aria-selected={f.family === choice.family}
                  className={cx(
                    "zorvi-body-s cursor-default rounded-control px-2 py-0.5",
                    f.family === choice.family ? "bg-selected" : "hover:bg-hover",
                  )}
                  onClick={() => change({ family: f.family, grade: "" })}
                >
                  <div className="text-fg">{f.title}</div>
                  <div className="zorvi-caption text-fg-subtle">
                    {f.level_title + " · " + (f.designation || f.standard)}
                  </div>
                </li>
              ))}
            </ul>
          ) : null}
          {mode === "template" && family && docId ? (
            <TemplateSection docId={docId} family={family} onPlan={setTemplateOp} />
          ) : family ? (
            <>
              <div className="flex flex-wrap gap-2">
                <Labelled label={PARTS_TEXTS.size}>
                  <Choice
                    label={PARTS_TEXTS.size}
                    value={fromPlan ? choice.size : size}
                    options={sizeOptions}
                    onChange={(s) => change({ size: s })}
                  />
                </Labelled>
                {hasLength ? (
                  <Labelled label={PARTS_TEXTS.length}>
                    <Choice
                      label={PARTS_TEXTS.length}
                      value={
                        fromPlan
                          ? choice.length === null
                            ? ""
                            : String(choice.length)
                          : String(length ?? "")
                      }
                      options={lengthOptions}
                      onChange={(n) => change({ length: n === "" ? null : Number(n) })}
                    />
                  </Labelled>
                ) : null}
              </div>
              {mount.length > 0 ? (
                <div className="flex flex-col gap-1">
                  <PickButton
                    label={PARTS_TEXTS.seat}
                    what={seatWhat(mount)}
                    values={choice.seat}
                    input={seat}
                  />
                  <Checkbox isSelected={choice.flip} onChange={(flip) => change({ flip })}>
                    {PARTS_TEXTS.otherSide}
                  </Checkbox>
                  {mount.includes("hole") ? (
                    <Checkbox
                      isSelected={choice.allInstances}
                      onChange={(allInstances) => change({ allInstances })}
                    >
                      {PARTS_TEXTS.allInstances}
                    </Checkbox>
                  ) : null}
                  {mode === "seat" ? (
                    <>
                      <Labelled label={PARTS_TEXTS.joint}>
                        <Choice
                          label={PARTS_TEXTS.joint}
                          value={choice.joint}
                          options={JOINTS_ON_SEAT}
                          onChange={(joint) => change({ joint })}
                        />
                      </Labelled>
                      <Facts
                        rows={[
                          [PARTS_TEXTS.part, designationOf(raw)],
                          [PARTS_TEXTS.seat, seatText(raw)],
                          [PARTS_TEXTS.alsoFits, asList(raw.alternatives).map(String).join(", ")],
                          [PARTS_TEXTS.fit, raw.fit ? fitText(raw.fit) : ""],
                        ]}
                      />
                    </>
                  ) : null}
                </div>
              ) : null}
              {screw ? (
                <div className="flex flex-col gap-1">
                  <PickButton label={PARTS_TEXTS.holes} what="—" values={choice.holes} input={holes} />
                  <Checkbox
                    isSelected={choice.allInstances}
                    onChange={(allInstances) => change({ allInstances })}
                  >
                    {PARTS_TEXTS.allInstances}
                  </Checkbox>
                  {mode === "holes" ? (
                    <>
                      <div className="flex flex-wrap gap-2">
                        <Labelled label={PARTS_TEXTS.underHead}>
                          <Choice
                            label={PARTS_TEXTS.underHeadLabel}
                            value={choice.headWasher}
                            options={WASHERS}
                            onChange={(headWasher) => change({ headWasher })}
                          />
                        </Labelled>
                        <Labelled label={PARTS_TEXTS.nut}>
                          <Choice
                            label={PARTS_TEXTS.nut}
                            value={choice.nut}
                            options={NUTS}
                            onChange={(nut) => change({ nut })}
                          />
                        </Labelled>
                        <Labelled label={PARTS_TEXTS.underNut}>
                          <Choice
                            label={PARTS_TEXTS.underNutLabel}
                            value={choice.nutWasher}
                            options={WASHERS}
                            onChange={(nutWasher) => change({ nutWasher })}
                          />
                        </Labelled>
                        <Labelled label={PARTS_TEXTS.joint}>
                          <Choice
                            label={PARTS_TEXTS.joint}
                            value={choice.joint === "slider" ? "rigid" : choice.joint}
                            options={JOINTS_IN_HOLES}
                            onChange={(joint) => change({ joint })}
                          />
                        </Labelled>
                      </div>
                      <Facts
                        rows={[
                          [PARTS_TEXTS.stack, stackText(raw.parts)],
                          [PARTS_TEXTS.holes, String(choice.holes.length)],
                          [PARTS_TEXTS.clamp, clampText(raw)],
                        ]}
                      />
                    </>
                  ) : null}
                </div>
              ) : null}
              {plan && plan.findings.length > 0 ? (
                <NoteBanner intent={findingsIntent(plan.findings)}>
                  <ul>
                    {plan.findings.map((f, i) => (
                      <li key={i}>{f.message}</li>
                    ))}
                  </ul>
                </NoteBanner>
              ) : null}
              {planError ? <ErrorAlert>{planError}</ErrorAlert> : null}
              {size !== "" ? (
                <PartPanel
                  value={{
                    family: family.family,
                    size,
                    ...(choice.grade ? { grade: choice.grade } : {}),
                    ...(hasLength && length !== null ? { length: length + " mm" } : {}),
                  }}
                  change={(v) => {
                    const n = parseFloat(String(asRecord(v).length ?? ""));
                    if (Number.isFinite(n)) change({ length: n });
                  }}
                  scope={scope}
                />
              ) : null}
            </>
          ) : null}
          {rejection ? <ErrorAlert>{rejection}</ErrorAlert> : null}
        </div>
      </FloatingPanel>
    </div>
  );
}
