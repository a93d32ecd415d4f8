// The bill of materials: three views with masses and raw stock on request,
// part numbers, types, stock, prices and times edited in place, totals, and
// the export as CSV or a workbook.
import { useEffect, useState, type KeyboardEvent } from "react";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { registryState } from "../selection";
import { ErrorAlert, NoteBanner, Spinner } from "../ui/Feedback";
import { cx } from "../ui/cx";
import {
  BOM_VIEWS,
  instanceTimes,
  ITEM_TYPES,
  rowPaths,
  rowComponents,
  useBomStore,
  type BomAnswer,
  type BomRow,
  type InstanceTime,
  type ItemType,
} from "./bomModel";
import {
  costRollupText,
  massText,
  rawStockText,
  timeModeText,
  timeModeTip,
  timeText,
  type Parsed,
  type RawStock,
} from "./bomTexts";
import { pathLabel } from "./interferenceTexts";
import { bodiesUnder } from "./panelFields";
import { bomModel, saveExport } from "./panelModels";
import { asNumber } from "../base/json";

export const BOM_TEXTS = {
  mass: "Masses",
  rawStock: "Raw stock",
  exportCsv: "Export CSV",
  exportXlsx: "Export xlsx",
  finalAssembly: "Final assembly",
  stockPlaceholder: "round Ø25 x 60",
  pricePlaceholder: "6 EUR; 10+ 5",
  noTimes: "No times",
  noTime: "no time",
} as const;

const COLUMNS = [
  "Qty",
  "Part number",
  "Name",
  "Type",
  "Material",
  "Mass",
  "Raw stock",
  "Price",
  "Total",
  "Time / pc",
  "Time total",
];

const EDITOR = "zorvi-body-s h-6 min-w-16 rounded-mark border px-1 text-fg outline-none focus:border-focus";
const CELL = EDITOR + " w-full border-transparent bg-transparent hover:border-control";
const BOXED = EDITOR + " w-32 border-control bg-field";

const num = (value: unknown): number | null => asNumber(value, null);
const rec = (value: unknown): Record<string, unknown> | null =>
  value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;

/**
 * A text committed on Enter or leaving, when changed and valid; Escape brings the value back.
 * In the table it shows its border only under the pointer or focus; `boxed`, outside it, always.
 */
function CellEditor({
  label,
  value,
  placeholder,
  boxed = false,
  commit,
}: {
  label: string;
  value: string;
  placeholder?: string;
  boxed?: boolean;
  commit: (text: string) => Parsed<null> | Promise<boolean> | void;
}) {
  const [text, setText] = useState(value);
  const [was, setWas] = useState(value);
  const [error, setError] = useState<string | null>(null);
  if (was !== value) {
    setWas(value);
    setText(value);
    setError(null);
  }
  const send = () => {
    if (text === value) return;
    const answer = commit(text);
    if (answer && "ok" in answer && !answer.ok) setError(answer.error);
    else setError(null);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") send();
    else if (event.key === "Escape") {
      event.stopPropagation();
      setText(value);
      setError(null);
    }
  };
  return (
    <input
      aria-label={label}
      aria-invalid={error !== null}
      title={error ?? undefined}
      className={cx(boxed ? BOXED : CELL, error !== null && "border-danger")}
      value={text}
      placeholder={placeholder}
      onChange={(event) => setText(event.target.value)}
      onBlur={send}
      onKeyDown={onKeyDown}
    />
  );
}

function positionText(row: BomRow, view: string): string {
  if (view === "flat") return String(row.item ?? "");
  if (view === "single_level") return String(row.assembly ?? "") + " ▸ " + String(row.position ?? "");
  return String(row.position ?? "");
}

function rowMass(row: BomRow): string {
  const grams = num(row.total_assembly_mass_g) ?? num(row.total_mass_g) ?? num(row.mass_g);
  if (grams === null) return row.mass_problem ? "?" : "";
  return massText(grams) + (row.mass_incomplete ? " +?" : "");
}

function rowStock(row: BomRow): string {
  const stock = row.raw_stock;
  if (typeof stock === "string") return stock;
  const value = rec(stock);
  return value && typeof value.kind === "string" ? rawStockText(value as unknown as RawStock) : "";
}

function rowTotal(row: BomRow): string {
  const rollup = rec(row.cost_rollup);
  if (rollup)
    return costRollupText((rec(rollup.total) ?? {}) as Record<string, number>, num(rollup.missing) ?? 0);
  const cost = rec(row.cost);
  if (!cost) return "";
  const total = num(cost.total);
  if (total !== null) return total.toFixed(2) + " " + String(cost.currency ?? "");
  return typeof cost.problem === "string" ? cost.problem : "";
}

function rowTimeTotal(row: BomRow): string {
  const rollup = rec(row.time_rollup) ?? rec(row.time);
  const total = num(rollup?.total_s);
  const missing = num(rollup?.missing) ?? 0;
  if (total === null || total <= 0) return row.counted !== false ? BOM_TEXTS.noTime : "";
  return timeText(total) + (missing > 0 ? " (+" + missing + " no time)" : "");
}

/** A row's bodies: those of its instance paths, else those of its components. */
function rowBodies(row: BomRow) {
  const paths = rowPaths(row);
  if (paths.length > 0) return bodiesUnder(paths);
  const ids = new Set(rowComponents(row));
  return (mainState().qovr?.bodies ?? [])
    .map((b) => b.meta)
    .filter((m) => m.kind === undefined && typeof m.component_id === "string" && ids.has(m.component_id))
    .map((m) => ({ bodyId: m.id, kind: "body" as const, name: m.id }));
}

const emphasise = (row: BomRow | null) => registryState().setEmphasis(row ? rowBodies(row) : []);

/** One row an instance, its own time set by its path. */
function InstanceRow({ row, instance }: { row: BomRow; instance: InstanceTime }) {
  const doc = useMainStore((s) => s.document);
  const label = instance.instance || (doc ? pathLabel(doc, instance.path) : instance.path);
  return (
    <tr
      className="border-t border-rule text-fg-muted"
      data-instance={instance.path}
      onMouseEnter={() => registryState().setEmphasis(bodiesUnder([instance.path]))}
      onMouseLeave={() => emphasise(null)}
    >
      <td className="px-1" />
      <td className="px-1" />
      <td className="px-1" colSpan={8} style={{ paddingLeft: "1.2rem" }}>
        {label}
      </td>
      <td className="px-1">
        <CellEditor
          label={"Time of " + label}
          value={instance.own && instance.time !== null ? timeText(instance.time) : ""}
          placeholder={instance.time !== null ? timeText(instance.time) : undefined}
          commit={(text) => bomModel.setInstanceTimes(instance.path, text, row.kind === "assembly")}
        />
      </td>
      <td className="px-1" />
    </tr>
  );
}

function Row({ row, view }: { row: BomRow; view: string }) {
  const components = useMainStore((s) => s.document?.components ?? null);
  const ids = rowComponents(row);
  const own = components?.find((c) => c.id === ids[0]) ?? null;
  const editable = ids.length > 0;
  const stored = (field: string) => (typeof own?.[field] === "string" ? (own[field] as string) : "");
  const ownType = (own?.item_type as ItemType | null | undefined) ?? "auto";
  const effective = typeof row.item_type === "string" ? row.item_type : "";
  const isMake = row.kind === "part" && (ownType === "make" || (ownType === "auto" && effective === "make"));
  const cost = rec(row.cost);
  const time = rec(row.time);
  const perPiece = num(time?.per_piece_s) ?? num(time?.average);
  const name = String(row.name ?? "");
  const level = num(row.level) ?? 1;
  const instances = instanceTimes(row);
  const [open, setOpen] = useState(false);
  const mode = typeof time?.mode === "string" ? time.mode : "average";
  const overridden = num(time?.overridden) ?? instances.filter((i) => i.own).length;
  const modeText = perPiece !== null ? timeModeText(mode, perPiece, overridden) : null;
  return (
    <>
      <tr
        className={cx("border-t border-rule", row.counted === false && "line-through")}
        onMouseEnter={() => emphasise(row)}
        onMouseLeave={() => emphasise(null)}
      >
        <td className="px-1">{positionText(row, view)}</td>
        <td className="px-1 text-right">{String(row.quantity ?? "")}</td>
        <td className="px-1">
          {editable ? (
            <CellEditor
              label={"Part number of " + name}
              value={stored("part_number") || String(row.part_number ?? "")}
              commit={(text) => void bomModel.setPartNumber(row, text.trim())}
            />
          ) : (
            String(row.part_number ?? "")
          )}
        </td>
        <td
          className="px-1"
          style={view === "structured" ? { paddingLeft: (level - 1) * 0.9 + "rem" } : undefined}
        >
          {name}
        </td>
        <td className="px-1">
          {editable ? (
            <select
              aria-label={"Type of " + name}
              className={CELL}
              value={ownType}
              onChange={(event) => void bomModel.setItemType(row, event.target.value as ItemType)}
            >
              {ITEM_TYPES.map((type) => (
                <option key={type} value={type}>
                  {type === "auto" ? "auto (" + effective + ")" : type}
                </option>
              ))}
            </select>
          ) : (
            effective
          )}
        </td>
        <td className="px-1">
          {Array.isArray(row.material_names)
            ? row.material_names.join(", ")
            : Array.isArray(row.materials)
              ? row.materials.join(", ")
              : ""}
        </td>
        <td className="px-1 text-right">{rowMass(row)}</td>
        <td className="px-1">
          {editable && isMake ? (
            <CellEditor
              label={"Raw stock of " + name}
              value={stored("raw_stock") || rowStock(row)}
              placeholder={BOM_TEXTS.stockPlaceholder}
              commit={(text) => bomModel.setRawStock(row, text)}
            />
          ) : (
            rowStock(row)
          )}
        </td>
        <td className="px-1">
          {editable ? (
            <CellEditor
              label={"Price of " + name}
              value={stored("cost")}
              placeholder={
                cost?.source === "attribute" && cost.price != null
                  ? String(cost.price) + " " + String(cost.currency ?? "") + " (attribute)"
                  : BOM_TEXTS.pricePlaceholder
              }
              commit={(text) => bomModel.setPrice(row, text)}
            />
          ) : null}
        </td>
        <td className="px-1 text-right">{rowTotal(row)}</td>
        <td className="px-1">
          <div className="flex items-center gap-0.5">
            {instances.length > 0 ? (
              <button
                type="button"
                aria-expanded={open}
                aria-label={"Instances of " + name}
                className="text-fg-subtle hover:text-fg"
                onClick={() => setOpen(!open)}
              >
                {open ? "▾" : "▸"}
              </button>
            ) : null}
            {editable ? (
              <CellEditor
                label={"Time of " + name}
                value={perPiece !== null && mode === "average" ? timeText(perPiece) : ""}
                placeholder={perPiece !== null ? timeText(perPiece) : undefined}
                commit={(text) => bomModel.setTimes(row, text)}
              />
            ) : perPiece !== null && modeText === null ? (
              timeText(perPiece)
            ) : null}
          </div>
          {modeText !== null ? (
            <span
              className="zorvi-caption whitespace-nowrap text-fg-muted"
              title={timeModeTip(mode, overridden, instances.length)}
            >
              {modeText}
            </span>
          ) : null}
        </td>
        <td className="px-1 text-right">{rowTimeTotal(row)}</td>
      </tr>
      {open
        ? instances.map((instance) => <InstanceRow key={instance.path} row={row} instance={instance} />)
        : null}
    </>
  );
}

function totalsText(answer: BomAnswer): string[] {
  const lines: string[] = [];
  const parts: string[] = [];
  if (answer.total_mass_g != null)
    parts.push(
      "Total mass " + massText(answer.total_mass_g) + (answer.mass_incomplete ? " (incomplete)" : ""),
    );
  if (answer.total_cost && Object.keys(answer.total_cost).length > 0)
    parts.push("Total price " + costRollupText(answer.total_cost, 0));
  if (parts.length > 0) lines.push(parts.join(" · "));
  const time = answer.time_per_unit;
  const kinds = (["manufacturing", "mounting", "other"] as const).filter(
    (k) => num(time?.[k]) !== null && time![k]! > 0,
  );
  let timeLine =
    time && num(time.total) !== null && time.total! > 0
      ? "Total time " +
        timeText(time.total!) +
        " (" +
        kinds.map((k) => k + " " + timeText(time[k]!)).join(", ") +
        ")"
      : BOM_TEXTS.noTimes;
  if (answer.time_coverage)
    timeLine +=
      " · times for " + answer.time_coverage.timed + " / " + answer.time_coverage.positions + " positions";
  lines.push(timeLine);
  return lines;
}

export function BomPanel() {
  const { view, mass, rawStock, live, exporting } = useBomStore();
  const revision = useMainStore((s) => s.revision);
  const docId = useMainStore((s) => s.docId);
  const docName = useMainStore((s) => s.document?.name ?? null);
  useEffect(() => {
    bomModel.refresh();
  }, [revision, docId]);
  useEffect(
    () => () => {
      bomModel.live.clear();
      registryState().setEmphasis([]);
    },
    [],
  );
  const answer = live.result;
  return (
    <div className="flex min-w-0 flex-col gap-2 p-2" data-busy={live.busy || undefined}>
      <div role="radiogroup" aria-label="View" className="flex gap-3">
        {BOM_VIEWS.map((item) => (
          <label key={item.view} className="zorvi-body-s flex items-center gap-1">
            <input
              type="radio"
              name="bom-view"
              checked={view === item.view}
              onChange={() => bomModel.change({ view: item.view })}
            />
            {item.label}
          </label>
        ))}
      </div>
      <div className="flex items-center gap-3">
        {(
          [
            ["mass", BOM_TEXTS.mass, mass],
            ["rawStock", BOM_TEXTS.rawStock, rawStock],
          ] as const
        ).map(([key, label, on]) => (
          <label key={key} className="zorvi-body-s flex items-center gap-1">
            <input
              type="checkbox"
              className="size-3.5 accent-[var(--q-signal)]"
              checked={on}
              onChange={(event) => bomModel.change({ [key]: event.target.checked })}
            />
            {label}
          </label>
        ))}
        {live.busy ? <Spinner size={14} /> : null}
      </div>
      {live.error !== null ? <ErrorAlert>{live.error}</ErrorAlert> : null}
      {answer?.warnings && answer.warnings.length > 0 ? (
        <NoteBanner intent="warning">{answer.warnings.join("; ")}</NoteBanner>
      ) : null}
      {answer ? (
        <div className="max-h-96 overflow-auto">
          <table className="zorvi-body-s w-full border-collapse">
            <thead>
              <tr className="text-left text-fg-muted">
                <th className="px-1">{view === "flat" ? "#" : "Pos."}</th>
                {COLUMNS.map((column) => (
                  <th key={column} className="px-1">
                    {column}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {answer.rows.map((row, index) => (
                <Row key={index} row={row} view={view} />
              ))}
            </tbody>
          </table>
        </div>
      ) : null}
      {answer
        ? totalsText(answer).map((line) => (
            <p key={line} className="zorvi-body-s text-fg-muted">
              {line}
            </p>
          ))
        : null}
      <label className="zorvi-body-s flex items-center gap-2">
        {BOM_TEXTS.finalAssembly}
        <CellEditor
          label={BOM_TEXTS.finalAssembly}
          value=""
          boxed
          commit={(text) => bomModel.setFinalAssemblyTime(text)}
        />
      </label>
      <div className="flex gap-2">
        <Button
          intent="ghost"
          isDisabled={exporting}
          onPress={() => void bomModel.exportAs("csv", docName, saveExport)}
        >
          {BOM_TEXTS.exportCsv}
        </Button>
        <Button
          intent="ghost"
          isDisabled={exporting}
          onPress={() => void bomModel.exportAs("xlsx", docName, saveExport)}
        >
          {BOM_TEXTS.exportXlsx}
        </Button>
      </div>
    </div>
  );
}
