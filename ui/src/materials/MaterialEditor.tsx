/** The ten-tab material editor: a draft with undo, the checks below the tabs, Create or Save. */
import { MATERIAL_DESIGNATION_SYSTEMS } from "../schema/defs/document";
import { useMemo, useState, type KeyboardEvent } from "react";
import { Button } from "../ui/Button";
import { cx } from "../ui/cx";
import {
  HARDNESS,
  TABLE_PROPERTIES,
  YIELD,
  YOUNGS,
  POISSON,
  propertiesOf,
  type MaterialProperty,
} from "./catalogue";
import { CurveChart } from "./charts";
import {
  bilinearCurve,
  curveProblem,
  DEFAULT_TANGENT,
  neoHookeFromENu,
  parseTable,
  TABLE_COLUMNS,
  tableText,
} from "./curves";
import {
  canSave,
  EDITOR_TABS,
  editorIssues,
  issueSummary,
  tabErrorCounts,
  tabLabel,
  usersText,
  type EditorTab,
} from "./editorModel";
import { Choice, Labelled, Lines, NumberInput, TextInput } from "../ui/plainFields";
import { formatSignificant } from "./format";
import { edit, redo, startHistory, undo, type DraftHistory } from "./history";
import { materialIdFor } from "./ids";
import { useMaterialStore } from "./materialStore";
import { ask, forkId, saveMaterial, type MaterialBackend, type SaveMode } from "./actions";
import {
  derivedTransverse,
  fromStored,
  getValue,
  KEPT_VALUES,
  setElasticKind,
  setTypedValue,
  setValue,
  storedNumber,
  toStored,
} from "./values";
import type {
  AnisotropyKind,
  Cyclic,
  ElasticKind,
  Hyperelastic,
  Material,
  MaterialIssue,
  MaterialSource,
  SourceTag,
} from "./types";

export const EDITOR_TEXTS = {
  newTitle: "New material",
  editTitle: (name: string) => "Edit " + name,
  undo: "Undo edit",
  redo: "Redo edit",
  cancel: "Cancel",
  create: "Create",
  save: "Save",
  whenSaving: "When saving",
  updateAll: (users: string) => "Update all users (" + users + ")",
  fork: (id: string) => "Fork: save as " + id + ", the users keep the current values",
  documentCopy: "Saved as this document's copy (the library record stays as it is).",
  axesNote:
    "Axis 1 is the fibre / grain / rolling direction; axis 2 is across it (wood: 1 = L, 2 = R, 3 = T). The FEA study gives each body its material axes (orientation).",
  strengthNote:
    "Strengths along the material axes (wood: the characteristic values, EN 338 f_t,0,k = Xt, f_c,0,k = Xc, f_t,90,k = Yt, f_v,k = S12).",
  sourcesHelp:
    "Where the values come from (docs/materials.md): USER typed in, SPEC a manufacturer datasheet, REF published reference values, EST an estimate, STD the standard itself. Each value names its source.",
  tableHelp:
    "One “°C, value” per line (paste CSV or spreadsheet cells); empty: the constant value. FEA interpolates linearly and holds the end values beyond.",
  curveHelp:
    "One “strain, stress (MPa)” per line from 0, 0 (paste CSV or spreadsheet cells), or make it bilinear. Engineering values become true ones up to the tensile strength. FEA plasticity uses it; empty: linear elastic.",
} as const;

type Draft = DraftHistory<Material>;

export interface EditorProps {
  backend: MaterialBackend;
  initial: Material;
  isNew: boolean;
  /** Where a new record goes. */
  scope: "doc" | "user";
  /** A library material edited as this document's copy. */
  documentCopy: boolean;
  /** Other places that use a library material (names). */
  users: readonly string[];
  taken: readonly string[];
  onClose: () => void;
}

const isTextField = (target: EventTarget) =>
  target instanceof HTMLElement &&
  (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));

export function MaterialEditor(props: EditorProps) {
  const { initial, isNew } = props;
  const [history, setHistory] = useState<Draft>(() => startHistory(initial));
  const [tab, setTab] = useState<EditorTab>("identity");
  const [saving, setSaving] = useState(false);
  const [mode, setMode] = useState<SaveMode>("update");
  const units = useMaterialStore((s) => s.units);
  const draft = history.present;
  const change = (next: Material) => setHistory((h) => edit(h, next));
  const issues = useMemo(() => editorIssues(draft, units), [draft, units]);
  const counts = tabErrorCounts(issues);
  const summary = issueSummary(issues);
  const firstError = issues.find((i) => i.level === "error")?.message;
  const shownId = isNew ? materialIdFor(props.scope, draft.name, props.taken) : draft.id;
  const libraryShared =
    !isNew && !props.documentCopy && draft.id.startsWith("user:") && props.users.length > 0;
  const allowed = canSave({ issues, saving, isNew, changed: draft !== initial });
  // The fork's id as offered is the one the save creates, even if the list changes meanwhile.
  const forkAs = isNew ? null : forkId(initial, props.documentCopy, draft.name, props.taken);

  const onKeyDown = (event: KeyboardEvent) => {
    if (!(event.ctrlKey || event.metaKey) || isTextField(event.target)) return;
    const key = event.key.toLowerCase();
    if (key === "z" && !event.shiftKey) setHistory(undo);
    else if ((key === "z" && event.shiftKey) || key === "y") setHistory(redo);
    else return;
    event.preventDefault();
    event.stopPropagation();
  };

  const save = async () => {
    setSaving(true);
    const saved = await saveMaterial(props.backend, {
      draft,
      original: isNew ? null : initial,
      scope: props.scope,
      mode: libraryShared || props.documentCopy ? mode : "update",
      documentCopy: props.documentCopy,
      taken: props.taken,
      forkAs: forkAs ?? undefined,
    });
    setSaving(false);
    if (saved !== null) props.onClose();
  };

  const tabIssues = (path: string) => issues.filter((i) => i.path === path);

  return (
    <section
      data-testid="material-editor"
      aria-label="Material editor"
      className="flex min-h-0 flex-1 flex-col gap-2"
      onKeyDown={onKeyDown}
    >
      <header className="flex items-center gap-2">
        <h3 className="zorvi-title flex-1 truncate">
          {isNew ? EDITOR_TEXTS.newTitle : EDITOR_TEXTS.editTitle(initial.name)}
        </h3>
        <Button
          size="xs"
          intent="ghost"
          isDisabled={history.past.length === 0}
          onPress={() => setHistory(undo)}
        >
          {EDITOR_TEXTS.undo}
        </Button>
        <Button
          size="xs"
          intent="ghost"
          isDisabled={history.future.length === 0}
          onPress={() => setHistory(redo)}
        >
          {EDITOR_TEXTS.redo}
        </Button>
      </header>
      <div
        role="tablist"
        aria-label="Material editor tabs"
        className="flex flex-wrap gap-1 border-b border-hairline pb-1"
      >
        {EDITOR_TABS.map((t) => (
          <button
            key={t.id}
            role="tab"
            aria-selected={tab === t.id}
            className={cx(
              "rounded-control px-2 py-0.5 text-xs",
              tab === t.id ? "bg-action text-on-action" : "text-fg-muted hover:bg-raised",
              counts.has(t.id) && tab !== t.id ? "text-danger" : "",
            )}
            onClick={() => setTab(t.id)}
          >
            {tabLabel(t, counts)}
          </button>
        ))}
      </div>
      <div role="tabpanel" className="zorvi-scrollbar min-h-0 flex-1 overflow-auto pr-1">
        {tab === "identity" ? (
          <IdentityTab draft={draft} id={shownId} change={change} issues={issues} />
        ) : null}
        {tab === "physical" || tab === "mechanical" || tab === "strength" || tab === "axis_strength" ? (
          <>
            {tab === "axis_strength" ? (
              <p className="zorvi-caption mb-2">{EDITOR_TEXTS.strengthNote}</p>
            ) : null}
            <PropertyRows draft={draft} change={change} properties={propertiesOf(tab)} issues={issues} />
          </>
        ) : null}
        {tab === "thermal" ? (
          <>
            <PropertyRows
              draft={draft}
              change={change}
              properties={propertiesOf("thermal")}
              issues={issues}
            />
            <div className="mt-2 flex items-center gap-2">
              <Labelled label="Expansion from (°C)">
                <NumberInput
                  label="Expansion from (°C)"
                  placeholder="the analysis' reference temperature"
                  className="w-56"
                  value={
                    typeof draft.thermal?.expansion_reference === "number"
                      ? draft.thermal.expansion_reference
                      : null
                  }
                  onCommit={(v) => {
                    const thermal = { ...(draft.thermal ?? {}) };
                    if (v === null) delete thermal.expansion_reference;
                    else thermal.expansion_reference = v;
                    change({ ...draft, thermal });
                  }}
                />
              </Labelled>
            </div>
          </>
        ) : null}
        {tab === "elastic" ? <ElasticTab draft={draft} change={change} issues={issues} /> : null}
        {tab === "appearance" ? <AppearanceTab draft={draft} change={change} issues={issues} /> : null}
        {tab === "tables" ? (
          <TablesTab draft={draft} change={change} issues={issues} backend={props.backend} />
        ) : null}
        {tab === "sources" ? <SourcesTab draft={draft} change={change} issues={tabIssues} /> : null}
      </div>
      <footer className="flex flex-col gap-2 border-t border-hairline pt-2">
        {summary ? (
          <p
            role="status"
            className={cx(
              "zorvi-caption",
              issues.some((i) => i.level === "error") ? "text-danger" : "text-warn",
            )}
          >
            {summary}
          </p>
        ) : null}
        {libraryShared ? (
          <Labelled label={EDITOR_TEXTS.whenSaving}>
            <Choice<SaveMode>
              label={EDITOR_TEXTS.whenSaving}
              value={mode}
              onChange={setMode}
              options={[
                ["update", EDITOR_TEXTS.updateAll(usersText(props.users))],
                ["fork", EDITOR_TEXTS.fork(forkAs ?? "")],
              ]}
            />
          </Labelled>
        ) : null}
        {props.documentCopy ? (
          <>
            <p className="zorvi-caption">{EDITOR_TEXTS.documentCopy}</p>
            <Choice<SaveMode>
              label={EDITOR_TEXTS.whenSaving}
              value={mode}
              onChange={setMode}
              options={[
                [
                  "update",
                  EDITOR_TEXTS.updateAll(usersText(props.users.length ? props.users : ["this document"])),
                ],
                ["fork", EDITOR_TEXTS.fork(forkAs ?? "")],
              ]}
            />
          </>
        ) : null}
        <div className="flex justify-end gap-2">
          <Button intent="ghost" onPress={props.onClose}>
            {EDITOR_TEXTS.cancel}
          </Button>
          <span title={firstError}>
            <Button isDisabled={!allowed} onPress={() => void save()}>
              {isNew ? EDITOR_TEXTS.create : EDITOR_TEXTS.save}
            </Button>
          </span>
        </div>
      </footer>
    </section>
  );
}

interface TabProps {
  draft: Material;
  change: (next: Material) => void;
  issues: readonly MaterialIssue[];
}

function IssueList({ issues }: { issues: readonly MaterialIssue[] }) {
  if (issues.length === 0) return null;
  return (
    <ul className="zorvi-caption">
      {issues.map((issue, i) => (
        <li key={i} className={issue.level === "error" ? "text-danger" : "text-warn"}>
          {issue.message}
        </li>
      ))}
    </ul>
  );
}

const listText = (items: readonly string[] | undefined) => (items ?? []).join(", ");
const splitList = (text: string, separator: RegExp) =>
  text
    .split(separator)
    .map((s) => s.trim())
    .filter(Boolean);

function IdentityTab({ draft, id, change, issues }: TabProps & { id: string }) {
  const designations = draft.designations ?? [];
  const setDesignations = (next: typeof designations) => change({ ...draft, designations: next });
  return (
    <div className="flex max-w-xl flex-col gap-2">
      <TextInput label="Name" value={draft.name} onCommit={(name) => change({ ...draft, name })} />
      <IssueList issues={issues.filter((i) => i.path === "name" || i.path === "id")} />
      <p className="zorvi-caption font-mono">{"Id " + id}</p>
      <TextInput
        label="Category (path, e.g. metal/steel/structural)"
        value={(draft.category ?? []).join("/")}
        onCommit={(text) =>
          change({
            ...draft,
            category: splitList(text, /\//).map((s) => s.toLowerCase().replace(/\s+/g, "_")),
          })
        }
      />
      <TextInput
        label="Condition (temper / heat treatment)"
        value={draft.condition ?? ""}
        onCommit={(condition) => change({ ...draft, condition })}
      />
      <TextInput
        label="Aliases (comma separated, found by search)"
        value={listText(draft.aliases)}
        onCommit={(text) => change({ ...draft, aliases: splitList(text, /,/) })}
      />
      <Lines
        label="Description"
        rows={3}
        value={draft.description ?? ""}
        onCommit={(description) => change({ ...draft, description })}
      />
      <fieldset className="flex flex-col gap-1">
        <legend className="zorvi-caption text-fg-subtle">Designations and cross-references</legend>
        {designations.map((d, i) => (
          <div key={i} className="flex items-center gap-1">
            <Choice
              label={"System of designation " + (i + 1)}
              value={d.system}
              options={MATERIAL_DESIGNATION_SYSTEMS.map((s) => [s, s.replace(/_/g, " ")] as const)}
              onChange={(system) =>
                setDesignations(designations.map((x, k) => (k === i ? { ...x, system } : x)))
              }
            />
            <TextInput
              hidden
              label={"Value of designation " + (i + 1)}
              value={d.value}
              onCommit={(value) =>
                setDesignations(designations.map((x, k) => (k === i ? { ...x, value } : x)))
              }
            />
            <Button
              size="xs"
              intent="ghost"
              onPress={() => setDesignations(designations.filter((_, k) => k !== i))}
            >
              {"Remove designation " + (i + 1)}
            </Button>
          </div>
        ))}
        <Button
          size="xs"
          intent="outline"
          className="self-start"
          onPress={() => setDesignations([...designations, { system: "EN", value: "?" }])}
        >
          Add designation
        </Button>
      </fieldset>
    </div>
  );
}

function sourceOptions(draft: Material) {
  return Object.entries(draft.sources ?? {}).map(([id, s]) => [id, id + " (" + s.tag + ")"] as const);
}

function PropertyRow({
  draft,
  change,
  property,
  issues,
}: Omit<TabProps, "issues"> & {
  property: MaterialProperty;
  issues: readonly MaterialIssue[];
}) {
  const units = useMaterialStore((s) => s.units);
  const setUnit = useMaterialStore((s) => s.setUnit);
  const value = getValue(draft, property.path);
  const hardness = property.path === HARDNESS;
  const unit = hardness ? (value?.unit ?? property.display) : (units.get(property.path) ?? property.display);
  const stored = storedNumber(draft, property.path);
  const shown = stored === undefined ? null : fromStored(property, stored, unit);
  const rowIssues = issues.filter((i) => i.path === property.path);
  const setRecord = (update: Partial<NonNullable<typeof value>>) =>
    value && change(setValue(draft, property.path, { ...value, ...update }));
  return (
    <div className="flex flex-col gap-0.5 border-b border-hairline py-1" data-property={property.path}>
      <div className="flex flex-wrap items-center gap-2">
        <span className="w-56 truncate text-fg" title={property.hint}>
          {property.label}
        </span>
        <NumberInput
          label={property.label}
          step={0.01}
          value={shown}
          onCommit={(typed) => {
            if (typed === null) {
              if (!KEPT_VALUES.has(property.path)) change(setTypedValue(draft, property.path, null));
              return;
            }
            change(
              setTypedValue(
                draft,
                property.path,
                toStored(property, typed, unit),
                hardness ? unit : undefined,
              ),
            );
          }}
        />
        <Choice
          label={"Unit of " + property.label}
          value={unit}
          options={property.units.map((u) => [u.id, u.label] as const)}
          onChange={(next) => {
            if (hardness) {
              if (value) change(setTypedValue(draft, property.path, value.value, next));
            } else setUnit(property.path, next);
          }}
        />
        <Choice
          label={"Source of " + property.label}
          value={value?.source ?? ""}
          disabled={!value}
          options={[["", "—", true] as const, ...sourceOptions(draft)]}
          onChange={(source) => setRecord({ source })}
        />
        <Choice
          label={"Basis of " + property.label}
          value={value?.basis ?? "typical"}
          disabled={!value}
          options={[
            ["typical", "typical"],
            ["minimum", "minimum"],
          ]}
          onChange={(basis) => setRecord({ basis })}
        />
      </div>
      <IssueList issues={rowIssues} />
    </div>
  );
}

function PropertyRows({ properties, ...props }: TabProps & { properties: readonly MaterialProperty[] }) {
  return (
    <div className="flex flex-col">
      {properties.map((property) => (
        <PropertyRow key={property.path} {...props} property={property} />
      ))}
    </div>
  );
}

const DERIVED = new Set([
  "elastic.e3",
  "elastic.g13",
  "elastic.g23",
  "elastic.nu13",
  "elastic.alpha3",
  "elastic.k3",
]);

function ElasticTab({ draft, change, issues }: TabProps) {
  const kind = draft.elastic?.kind ?? "none";
  const derived = derivedTransverse(draft.elastic);
  const shown = propertiesOf("elastic").filter((p) => kind === "orthotropic" || !DERIVED.has(p.path));
  const mpa = (x: number) => formatSignificant(x);
  return (
    <div className="flex flex-col gap-2">
      <p className="zorvi-caption">{EDITOR_TEXTS.axesNote}</p>
      <Labelled label="Elastic kind">
        <Choice<ElasticKind | "none">
          label="Elastic kind"
          value={kind}
          className="max-w-md"
          options={[
            ["none", "None (isotropic; no material axes)"],
            ["transversely_isotropic", "Transversely isotropic (unidirectional plies)"],
            ["orthotropic", "Orthotropic (wood, woven fabrics, laminates)"],
          ]}
          onChange={(next) => change(setElasticKind(draft, next === "none" ? null : next))}
        />
      </Labelled>
      {kind !== "none" ? (
        <PropertyRows draft={draft} change={change} issues={issues} properties={shown} />
      ) : null}
      {derived ? (
        <p className="zorvi-caption">
          {"Derived: E3 = " +
            mpa(derived.e3) +
            " MPa, G13 = " +
            mpa(derived.g13) +
            " MPa, G23 = " +
            mpa(derived.g23) +
            " MPa, ν13 = " +
            mpa(derived.nu13)}
        </p>
      ) : null}
      <IssueList issues={issues.filter((i) => i.path === "elastic" || i.path === "stress_strain")} />
    </div>
  );
}

const unit01 = (v: number | null) => (v === null ? undefined : Math.min(1, Math.max(0, v)));

function AppearanceTab({ draft, change, issues }: TabProps) {
  const appearance = draft.appearance ?? {};
  const setAppearance = (update: Partial<typeof appearance>) =>
    change({ ...draft, appearance: { ...appearance, ...update } });
  const process = draft.process ?? {};
  const anisotropy = draft.anisotropy ?? null;
  const axes = Boolean(draft.elastic);
  return (
    <div className="flex max-w-xl flex-col gap-2">
      <TextInput
        label="Colour (#rrggbb)"
        value={appearance.color ?? "#9ea7b3"}
        onCommit={(color) => setAppearance({ color: color.trim() })}
      />
      <IssueList issues={issues.filter((i) => i.path === "appearance.color")} />
      <div className="flex gap-2">
        {(
          [
            ["metallic", "Metallic (0..1)", 0],
            ["roughness", "Roughness (0..1)", 0.5],
            ["opacity", "Opacity (0..1)", 1],
          ] as const
        ).map(([key, label, fallback]) => (
          <Labelled key={key} label={label}>
            <NumberInput
              label={label}
              step={0.05}
              value={appearance[key] ?? fallback}
              onCommit={(v) => setAppearance({ [key]: unit01(v) })}
            />
          </Labelled>
        ))}
      </div>
      <fieldset className="flex flex-col gap-1">
        <legend className="zorvi-caption text-fg-subtle">Process</legend>
        <Choice
          label="Sheet metal K-factor class"
          value={process.sheet_metal ?? "none"}
          options={[
            ["none", "Sheet metal: none"],
            ["steel", "Sheet metal: steel"],
            ["stainless", "Sheet metal: stainless"],
            ["aluminium", "Sheet metal: aluminium"],
          ]}
          onChange={(v) =>
            change({ ...draft, process: { ...process, sheet_metal: v === "none" ? null : v } })
          }
        />
        <TextInput
          label="Plastic design rules row"
          value={process.plastic_rules ?? ""}
          onCommit={(v) => change({ ...draft, process: { ...process, plastic_rules: v.trim() || null } })}
        />
      </fieldset>
      <fieldset className="flex flex-col gap-1">
        <legend className="zorvi-caption text-fg-subtle">Direction dependence</legend>
        <Labelled
          label={
            axes
              ? "Anisotropy (what the Elastic (axes) tab's constants leave out)"
              : "Anisotropy (the solver uses one isotropic value in every direction)"
          }
        >
          <Choice<AnisotropyKind | "none">
            label="Anisotropy"
            value={anisotropy?.kind ?? "none"}
            options={[
              ["none", "Isotropic"],
              ["orthotropic", "Orthotropic (fibres, grain)"],
              ["quasi_isotropic", "Quasi-isotropic laminate"],
              ["build_direction", "Build direction (AM)"],
            ]}
            onChange={(kind) =>
              change({
                ...draft,
                anisotropy:
                  kind === "none"
                    ? null
                    : { kind, note: anisotropy?.note || "values for the main direction" },
              })
            }
          />
        </Labelled>
        {anisotropy ? (
          <TextInput
            label="Which direction the values are for, and the others"
            value={anisotropy.note ?? ""}
            onCommit={(note) => change({ ...draft, anisotropy: { ...anisotropy, note } })}
          />
        ) : null}
        <IssueList issues={issues.filter((i) => i.path === "anisotropy")} />
      </fieldset>
    </div>
  );
}

const isRoom = (t: number | null | undefined) => t === undefined || t === null || t === 20;

function TablesTab({ draft, change, issues, backend }: TabProps & { backend: MaterialBackend }) {
  const tables = draft.temperature_tables ?? [];
  const curves = draft.stress_strain ?? [];
  const roomIndex = curves.findIndex((c) => isRoom(c.temperature));
  const room = roomIndex >= 0 ? curves[roomIndex] : null;
  const youngs = storedNumber(draft, YOUNGS);
  const [tangent, setTangent] = useState<number | null>(DEFAULT_TANGENT);
  const [curveError, setCurveError] = useState<string | null>(null);
  /** Typed lines that did not read as a table, by the field they were typed in. */
  const [lineErrors, setLineErrors] = useState<Record<string, string>>({});
  const lineError = (field: string, error: string | null) =>
    setLineErrors((errors) => {
      const next = { ...errors };
      if (error === null) delete next[field];
      else next[field] = error;
      return next;
    });
  const [newTemperature, setNewTemperature] = useState<number | null>(400);
  const { source } = { source: Object.keys(draft.sources ?? {})[0] ?? null };

  const setTable = (property: string, unit: string, scale: number, text: string) => {
    const { points, error } = parseTable(text, { columns: TABLE_COLUMNS.overTemperature, factor: scale });
    lineError(property, error);
    if (points === null) return;
    const rest = tables.filter((t) => t.property !== property);
    const old = tables.find((t) => t.property === property);
    const next =
      points.length === 0
        ? rest
        : [
            ...rest,
            {
              ...(old ?? { source }),
              property,
              unit,
              points,
            },
          ];
    change({ ...draft, temperature_tables: next });
  };
  const setCurves = (next: typeof curves) => change({ ...draft, stress_strain: next });
  const setRoom = (text: string, kind = room?.kind ?? "engineering") => {
    const { points, error } = parseTable(text, { columns: TABLE_COLUMNS.curve });
    if (points === null) return setCurveError(error);
    const problem = points.length === 0 ? null : curveProblem(points, youngs);
    setCurveError(problem);
    if (problem) return;
    const others = curves.filter((_, i) => i !== roomIndex);
    setCurves(points.length === 0 ? others : [{ ...(room ?? { source }), kind, points }, ...others]);
  };

  return (
    <div className="flex flex-col gap-4">
      <section className="flex flex-col gap-2">
        <h4 className="zorvi-subtitle">Over temperature</h4>
        <p className="zorvi-caption">{EDITOR_TEXTS.tableHelp}</p>
        <div className="grid grid-cols-1 gap-3 xl:grid-cols-2">
          {TABLE_PROPERTIES.map((tp) => {
            const table = tables.find((t) => t.property === tp.property);
            const shownPoints = (table?.points ?? []).map(([t, v]) => [t, v / tp.scale] as [number, number]);
            return (
              <div key={tp.property} className="flex flex-col gap-1">
                <Lines
                  label={tp.label + (tp.shownUnit ? " (" + tp.shownUnit + ")" : "")}
                  value={tableText(table?.points ?? [], tp.scale)}
                  rows={4}
                  onCommit={(text) => setTable(tp.property, tp.unit, tp.scale, text)}
                />
                {lineErrors[tp.property] ? (
                  <p className="zorvi-caption text-danger">{lineErrors[tp.property]}</p>
                ) : null}
                <CurveChart
                  title={tp.label}
                  xLabel="°C"
                  yLabel={tp.shownUnit}
                  series={[{ name: tp.label, points: shownPoints }]}
                />
              </div>
            );
          })}
        </div>
        <IssueList issues={issues.filter((i) => i.path.startsWith("temperature_tables"))} />
      </section>

      <section className="flex flex-col gap-2">
        <h4 className="zorvi-subtitle">Stress-strain curve (plasticity)</h4>
        <p className="zorvi-caption">{EDITOR_TEXTS.curveHelp}</p>
        <div className="flex flex-wrap items-end gap-2">
          <Labelled label="Values">
            <Choice
              label="Values"
              value={room?.kind ?? "engineering"}
              options={[
                ["engineering", "Engineering"],
                ["true", "True"],
              ]}
              onChange={(kind) =>
                room && setCurves(curves.map((c, i) => (i === roomIndex ? { ...c, kind } : c)))
              }
            />
          </Labelled>
          <Labelled label="Bilinear: tangent modulus, MPa">
            <NumberInput label="tangent modulus, MPa" value={tangent} onCommit={setTangent} />
          </Labelled>
          <Button
            size="xs"
            intent="outline"
            onPress={() => {
              const points = bilinearCurve(youngs, storedNumber(draft, YIELD), tangent ?? DEFAULT_TANGENT);
              if (points === null) {
                setCurveError(
                  youngs === undefined
                    ? "Young's modulus is needed first"
                    : "needs E, the yield strength and a tangent below E",
                );
                return;
              }
              setCurveError(null);
              const others = curves.filter((_, i) => i !== roomIndex);
              // The bilinear points are true stresses and strains.
              setCurves([{ ...(room ?? { source }), kind: "true", points }, ...others]);
            }}
          >
            Make bilinear
          </Button>
        </div>
        <Lines label="strain, MPa" value={tableText(room?.points ?? [])} onCommit={(text) => setRoom(text)} />
        {curveError ? <p className="zorvi-caption text-danger">{curveError}</p> : null}
        <CurveChart
          title="Stress-strain"
          xLabel="strain"
          yLabel="MPa"
          series={curves.map((c) => ({
            name: isRoom(c.temperature) ? "20 °C" : c.temperature + " °C",
            points: c.points,
          }))}
        />
        <h5 className="zorvi-caption text-fg-subtle">Curves at other temperatures</h5>
        {curves.map((c, i) =>
          i === roomIndex ? null : (
            <div key={i} className="flex items-start gap-2">
              <div className="flex flex-col gap-0.5">
                <Lines
                  label={"Curve at " + c.temperature + " °C"}
                  value={tableText(c.points)}
                  rows={3}
                  onCommit={(text) => {
                    const { points, error } = parseTable(text, { columns: TABLE_COLUMNS.curve });
                    lineError("curve " + i, error);
                    if (points !== null) setCurves(curves.map((x, k) => (k === i ? { ...x, points } : x)));
                  }}
                />
                {lineErrors["curve " + i] ? (
                  <p className="zorvi-caption text-danger">{lineErrors["curve " + i]}</p>
                ) : null}
              </div>
              <Button size="xs" intent="ghost" onPress={() => setCurves(curves.filter((_, k) => k !== i))}>
                {"Remove curve at " + c.temperature + " °C"}
              </Button>
            </div>
          ),
        )}
        <div className="flex items-end gap-2">
          <Labelled label="Temperature (°C)">
            <NumberInput
              label="Curve temperature"
              step={50}
              value={newTemperature}
              onCommit={setNewTemperature}
            />
          </Labelled>
          <Button
            size="xs"
            intent="outline"
            isDisabled={room === null || newTemperature === null}
            onPress={() =>
              room &&
              newTemperature !== null &&
              setCurves([...curves, { ...room, temperature: newTemperature }])
            }
          >
            Add curve
          </Button>
        </div>
      </section>

      <CyclicSection draft={draft} change={change} issues={issues} backend={backend} />
      <RubberSection draft={draft} change={change} issues={issues} />
      <IssueList
        issues={issues.filter((i) =>
          ["stress_strain", "cyclic", "hyperelastic"].some((p) => i.path.startsWith(p)),
        )}
      />
    </div>
  );
}

type Hardening = "off" | "kinematic" | "curve" | "voce";

function CyclicSection({ draft, change, backend }: TabProps & { backend: MaterialBackend }) {
  const cyclic = draft.cyclic ?? null;
  const [terms, setTerms] = useState(2);
  const [loops, setLoops] = useState("");
  const [fitNote, setFitNote] = useState<string | null>(null);
  const hardening: Hardening = !cyclic
    ? "off"
    : cyclic.isotropic === "voce"
      ? "voce"
      : cyclic.isotropic === "curve"
        ? "curve"
        : "kinematic";
  const setCyclic = (next: Cyclic | null) => change({ ...draft, cyclic: next });
  const base = (): Cyclic => cyclic ?? { backstresses: [[1000, 10]], isotropic: "none" };
  const fit = async (kind: "monotonic" | "cyclic") => {
    const room = (draft.stress_strain ?? []).find((c) => isRoom(c.temperature));
    const loopTable = parseTable(loops, { columns: TABLE_COLUMNS.loops });
    if (kind === "cyclic" && loopTable.points === null) return setFitNote(loopTable.error);
    const points = kind === "monotonic" ? (room?.points ?? []) : (loopTable.points ?? []);
    const answer = await ask<{ backstresses?: [number, number][]; max_error?: number }>(
      backend,
      "materials.fit_cyclic",
      {
        kind,
        points,
        terms,
      },
    );
    if (!answer?.backstresses) return;
    setCyclic({ ...base(), backstresses: answer.backstresses });
    const error = (answer.max_error ?? 0) * 100;
    setFitNote(
      error > 5 ? "fitted within " + formatSignificant(error) + " % (more back stresses fit closer)" : null,
    );
  };
  return (
    <section className="flex flex-col gap-2">
      <h4 className="zorvi-subtitle">Cyclic hardening</h4>
      <Labelled label="Hardening">
        <Choice<Hardening>
          label="Hardening"
          value={hardening}
          className="max-w-xs"
          options={[
            ["off", "Isotropic"],
            ["kinematic", "Kinematic"],
            ["curve", "Combined (curve)"],
            ["voce", "Combined (Voce)"],
          ]}
          onChange={(next) => {
            if (next === "off") return setCyclic(null);
            const isotropic = next === "voce" ? "voce" : next === "curve" ? "curve" : "none";
            const update: Cyclic = { ...base(), isotropic };
            if (next === "voce") {
              update.q = update.q ?? 0;
              update.b = update.b ?? 10;
            }
            setCyclic(update);
          }}
        />
      </Labelled>
      {cyclic ? (
        <>
          <Lines
            label="Back stresses (C MPa, γ)"
            rows={4}
            value={tableText(cyclic.backstresses)}
            onCommit={(text) => {
              const { points } = parseTable(text, { columns: TABLE_COLUMNS.backStresses, increasing: false });
              if (
                points !== null &&
                points.length >= 1 &&
                points.length <= 4 &&
                points.every(([c, g]) => c > 0 && g >= 0)
              ) {
                setCyclic({ ...cyclic, backstresses: points });
              }
            }}
          />
          {hardening === "voce" ? (
            <div className="flex gap-2">
              <Labelled label="q, MPa">
                <NumberInput
                  label="q, MPa"
                  value={cyclic.q ?? 0}
                  onCommit={(q) => setCyclic({ ...cyclic, q: q ?? 0 })}
                />
              </Labelled>
              <Labelled label="b">
                <NumberInput
                  label="b"
                  value={cyclic.b ?? 10}
                  onCommit={(b) => setCyclic({ ...cyclic, b: b ?? 10 })}
                />
              </Labelled>
            </div>
          ) : null}
          <div className="flex flex-wrap items-end gap-2">
            <Labelled label="Fit">
              <Choice
                label="Number of back stresses"
                value={String(terms)}
                options={["1", "2", "3", "4"].map((n) => [n, n] as const)}
                onChange={(n) => setTerms(Number(n))}
              />
            </Labelled>
            <Button size="xs" intent="outline" onPress={() => void fit("monotonic")}>
              Fit to the curve
            </Button>
            <Button size="xs" intent="outline" onPress={() => void fit("cyclic")}>
              Fit to the loops
            </Button>
          </div>
          <Lines label="εp amplitude, σ amplitude MPa" rows={3} value={loops} onCommit={setLoops} />
          {fitNote ? <p className="zorvi-caption text-warn">{fitNote}</p> : null}
        </>
      ) : null}
    </section>
  );
}

function RubberSection({ draft, change }: TabProps) {
  const rubber = draft.hyperelastic ?? null;
  const [note, setNote] = useState<string | null>(null);
  const setRubber = (next: Hyperelastic | null) => change({ ...draft, hyperelastic: next });
  return (
    <section className="flex flex-col gap-2">
      <h4 className="zorvi-subtitle">Rubber (hyperelastic)</h4>
      <Labelled label="Model">
        <Choice
          label="Model"
          value={rubber?.model ?? "off"}
          className="max-w-xs"
          options={[
            ["off", "Off"],
            ["neo_hooke", "Neo-Hooke"],
            ["mooney_rivlin", "Mooney-Rivlin"],
          ]}
          onChange={(model) =>
            setRubber(
              model === "off"
                ? null
                : {
                    c10: 0.5,
                    c01: 0,
                    d1: 0.01,
                    ...(rubber ?? {}),
                    model,
                    ...(model === "neo_hooke" ? { c01: 0 } : {}),
                  },
            )
          }
        />
      </Labelled>
      {rubber ? (
        <div className="flex flex-wrap items-end gap-2">
          {(
            [
              ["c10", "C10, MPa"],
              ["c01", "C01, MPa"],
              ["d1", "D1, 1/MPa"],
            ] as const
          ).map(([key, label]) =>
            key === "c01" && rubber.model === "neo_hooke" ? null : (
              <Labelled key={key} label={label}>
                <NumberInput
                  label={label}
                  value={rubber[key] ?? 0}
                  onCommit={(v) => setRubber({ ...rubber, [key]: v ?? 0 })}
                />
              </Labelled>
            ),
          )}
          <Button
            size="xs"
            intent="outline"
            onPress={() => {
              const made = neoHookeFromENu(storedNumber(draft, YOUNGS), storedNumber(draft, POISSON));
              if ("error" in made) return setNote(made.error);
              setNote(null);
              setRubber({ ...rubber, c10: made.c10, d1: made.d1 });
            }}
          >
            Neo-Hooke from E and ν
          </Button>
        </div>
      ) : null}
      {note ? <p className="zorvi-caption text-danger">{note}</p> : null}
    </section>
  );
}

const SOURCE_FIELDS: readonly [keyof MaterialSource, string, readonly SourceTag[]][] = [
  ["standard", "Standard (with edition)", ["STD", "REF"]],
  ["document", "Document (with edition)", ["REF"]],
  ["clause", "Clause / table / page", ["STD", "REF"]],
  ["reference", "Reference", ["REF"]],
  ["url", "URL", ["SPEC", "REF"]],
  ["date", "Retrieved (YYYY-MM-DD)", ["SPEC", "REF"]],
  ["author", "Author", ["USER"]],
  ["note", "Note", ["STD", "SPEC", "REF", "EST", "USER"]],
];
const TAGS: readonly SourceTag[] = ["USER", "SPEC", "REF", "EST", "STD"];
const SOURCE_ID = /^[A-Za-z0-9_.-]+$/;

function usedSources(draft: Material): Set<string> {
  const used = new Set<string>();
  const visit = (value: unknown) => {
    if (Array.isArray(value)) value.forEach(visit);
    else if (typeof value === "object" && value !== null) {
      const record = value as Record<string, unknown>;
      if (typeof record.source === "string") used.add(record.source);
      Object.values(record).forEach(visit);
    }
  };
  const rest: Record<string, unknown> = { ...draft };
  delete rest.sources;
  visit(rest);
  return used;
}

function SourcesTab({
  draft,
  change,
  issues,
}: Omit<TabProps, "issues"> & { issues: (path: string) => MaterialIssue[] }) {
  const sources = draft.sources ?? {};
  const used = usedSources(draft);
  const [newId, setNewId] = useState("");
  const ids = Object.keys(sources);
  const setSource = (id: string, source: MaterialSource | null) => {
    const next = { ...sources };
    if (source === null) delete next[id];
    else next[id] = source;
    change({ ...draft, sources: next });
  };
  const newIdOk = SOURCE_ID.test(newId) && !Object.hasOwn(sources, newId);
  return (
    <div className="flex flex-col gap-3">
      <p className="zorvi-caption">{EDITOR_TEXTS.sourcesHelp}</p>
      {ids.map((id) => {
        const source = sources[id];
        const inUse = used.has(id);
        const fields = SOURCE_FIELDS.filter(
          ([key, , tags]) => tags.includes(source.tag) || Boolean(source[key]),
        );
        return (
          <fieldset key={id} className="flex flex-col gap-1 rounded-control border border-hairline p-2">
            <div className="flex items-center gap-2">
              <span className="font-mono text-fg">{id}</span>
              <Choice<SourceTag>
                label={"Tag of source " + id}
                value={source.tag}
                options={TAGS.map((t) => [t, t] as const)}
                onChange={(tag) => setSource(id, { ...source, tag })}
              />
              <span title={inUse ? "values use it" : undefined}>
                <Button
                  size="xs"
                  intent="ghost"
                  isDisabled={inUse || ids.length === 1}
                  onPress={() => setSource(id, null)}
                >
                  {"Remove source " + id}
                </Button>
              </span>
            </div>
            {fields.map(([key, label]) => (
              <TextInput
                key={key}
                label={label}
                value={String(source[key] ?? "")}
                onCommit={(text) => setSource(id, { ...source, [key]: text.trim() === "" ? null : text })}
              />
            ))}
            <IssueList issues={issues("sources." + id)} />
          </fieldset>
        );
      })}
      <div className="flex items-end gap-2">
        <label className="flex flex-col gap-0.5">
          <span className="zorvi-caption text-fg-subtle">New source id</span>
          <input
            aria-label="New source id"
            className="h-7 rounded-control border border-control bg-field px-2 text-fg outline-none"
            placeholder="e.g. datasheet"
            value={newId}
            onChange={(e) => setNewId(e.target.value)}
          />
        </label>
        <Button
          size="xs"
          intent="outline"
          isDisabled={!newIdOk}
          onPress={() => {
            setSource(newId, { tag: "USER" });
            setNewId("");
          }}
        >
          Add source
        </Button>
      </div>
    </div>
  );
}
