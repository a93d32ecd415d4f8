/** The right column's comparison, import and export panels. */
import { useEffect, useMemo, useState } from "react";
import { Button } from "../ui/Button";
import { Badge } from "../ui/Feedback";
import { PROPERTIES, TABLE_PROPERTIES } from "./catalogue";
import { CurveChart } from "./charts";
import { Choice, Labelled } from "../ui/plainFields";
import {
  MATERIAL_FORMATS,
  exportMaterials,
  previewImport,
  runImport,
  type ColumnMapping,
  type ExportSelection,
  type ImportPreview,
  type MaterialFormatId,
  type Resolution,
  type SaveBytes,
  type UnitSystem,
} from "./exchange";
import type { KeyValueStorage } from "./prefs";
import type { MaterialBackend } from "./actions";
import type { MaterialDetail } from "./records";
import { Swatch } from "./swatch";
import { formatMaterialValue, storedNumber } from "./values";

export const COMPARE_TEXTS = {
  heading: "Material comparison",
  fewer: "Tick two to four materials to compare them.",
} as const;

export function MaterialComparison({
  details,
  ids,
  units,
  onRemove,
}: {
  details: ReadonlyMap<string, MaterialDetail>;
  ids: readonly string[];
  units: ReadonlyMap<string, string>;
  onRemove: (id: string) => void;
}) {
  const shown = ids.map((id) => details.get(id)).filter((d): d is MaterialDetail => d !== undefined);
  if (ids.length < 2) return <p>{COMPARE_TEXTS.fewer}</p>;
  const rows = PROPERTIES.filter((p) => shown.some((d) => storedNumber(d.material, p.path) !== undefined));
  return (
    <section aria-label={COMPARE_TEXTS.heading} className="flex flex-col gap-2">
      <h3 className="zorvi-title">{COMPARE_TEXTS.heading}</h3>
      <table className="text-xs">
        <thead>
          <tr>
            <th />
            {shown.map((d) => (
              <th key={d.material.id} className="px-2 text-left">
                <span className="flex items-center gap-1">
                  <Swatch colour={d.material.appearance?.color} />
                  {d.material.name}
                  <button
                    className="text-fg-subtle hover:text-fg"
                    aria-label={"Remove " + d.material.name + " from the comparison"}
                    title={"Remove " + d.material.name + " from the comparison"}
                    onClick={() => onRemove(d.material.id)}
                  >
                    ×
                  </button>
                </span>
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((property) => {
            const values = shown.map((d) => storedNumber(d.material, property.path));
            const present = values.filter((v): v is number => v !== undefined);
            const differ = new Set(present).size >= 2;
            const largest = Math.max(...present);
            return (
              <tr key={property.path} className="border-b border-hairline">
                <th className="whitespace-nowrap pr-2 text-left font-normal text-fg-muted">
                  {property.label}
                </th>
                {values.map((v, i) => (
                  <td
                    key={i}
                    className={
                      "px-2 tabular-nums" + (differ && v === largest ? " font-semibold text-fg" : "")
                    }
                    data-largest={differ && v === largest ? true : undefined}
                  >
                    {v === undefined ? "—" : formatMaterialValue(property, v, units.get(property.path))}
                  </td>
                ))}
              </tr>
            );
          })}
        </tbody>
      </table>
      <CurveChart
        title="Stress-strain"
        xLabel="strain"
        yLabel="MPa"
        series={shown.flatMap((d) =>
          (d.material.stress_strain ?? []).map((c) => ({
            name: d.material.name + " " + (c.temperature ?? 20) + " °C",
            points: c.points,
          })),
        )}
      />
      {TABLE_PROPERTIES.map((tp) => (
        <CurveChart
          key={tp.property}
          title={tp.label}
          xLabel="°C"
          yLabel={tp.shownUnit}
          series={shown.map((d) => ({
            name: d.material.name,
            points: (d.material.temperature_tables ?? [])
              .filter((t) => t.property === tp.property)
              .flatMap((t) => t.points.map(([x, y]) => [x, y / tp.scale] as [number, number])),
          }))}
        />
      ))}
    </section>
  );
}

const UNIT_SYSTEMS = [
  ["mm-t-s", "mm, t, s (MPa)"],
  ["SI", "m, kg, s (Pa)"],
] as const;

export interface PickedMaterialFile {
  name: string;
  data: string;
}

const STATUS_BADGES = { new: "new", same: "identical", conflict: "conflict" } as const;

export function ImportPanel({
  backend,
  file,
  hasDocument,
  canWrite,
  storage,
  onClose,
}: {
  backend: MaterialBackend;
  file: PickedMaterialFile;
  hasDocument: boolean;
  canWrite: boolean;
  storage: KeyValueStorage | null;
  onClose: () => void;
}) {
  const [into, setInto] = useState<"doc" | "user">(hasDocument ? "doc" : "user");
  const [unitSystem, setUnitSystem] = useState<UnitSystem>("mm-t-s");
  const [mapping, setMapping] = useState<ColumnMapping | null>(null);
  const [preview, setPreview] = useState<ImportPreview | null>(null);
  const [chosen, setChosen] = useState<Record<number, boolean>>({});
  const [resolutions, setResolutions] = useState<Record<number, Resolution>>({});
  const [editing, setEditing] = useState<ColumnMapping | null>(null);

  useEffect(() => {
    let live = true;
    void previewImport(
      backend,
      { data: file.data, filename: file.name, into, unitSystem, mapping },
      storage,
    ).then((answer) => {
      if (!live) return;
      setPreview(answer);
      setEditing(answer?.table?.mapping ?? null);
      setChosen({});
      setResolutions({});
    });
    return () => {
      live = false;
    };
  }, [backend, file, into, unitSystem, mapping, storage]);

  const format = MATERIAL_FORMATS.find((f) => f.id === preview?.format);
  const items = preview?.items ?? [];
  const picked = items
    .map((item, i) => {
      if (item.status === "new")
        return chosen[i] === false ? null : { material: item.material, resolution: "keep_both" as const };
      if (item.status === "same") return null;
      const resolution = resolutions[i] ?? "keep_both";
      return { material: item.material, resolution };
    })
    .filter((x): x is { material: (typeof items)[number]["material"]; resolution: Resolution } => x !== null);
  const sent = picked.filter((p) => p.resolution !== "skip");
  const errorsLeftNothing = items.length === 0 && (preview?.issues ?? []).some((i) => i.level === "error");

  return (
    <section aria-label={"Import " + file.name} className="flex flex-col gap-2">
      <h3 className="zorvi-title">{"Import " + file.name}</h3>
      {format ? <p className="zorvi-caption">{format.label}</p> : null}
      <Labelled label="Import into">
        <Choice<"doc" | "user">
          label="Import into"
          value={into}
          onChange={setInto}
          options={[
            ["doc", hasDocument ? "This document" : "no document open", !hasDocument],
            ["user", canWrite ? "My library" : "needs write permission", !canWrite],
          ]}
        />
      </Labelled>
      {preview?.format === "abaqus" ? (
        <Labelled label="Unit system of the deck">
          <Choice<UnitSystem>
            label="Unit system of the deck"
            value={unitSystem}
            onChange={setUnitSystem}
            options={UNIT_SYSTEMS}
          />
        </Labelled>
      ) : null}
      {preview?.table && editing ? (
        <MappingEditor
          preview={preview}
          mapping={editing}
          onChange={setEditing}
          onApply={() => setMapping(editing)}
        />
      ) : null}
      <h4 className="zorvi-subtitle">{"Materials (" + items.length + ")"}</h4>
      <ul className="flex flex-col gap-1">
        {items.map((item, i) => (
          <li key={i} className="flex flex-col gap-0.5 border-b border-hairline pb-1">
            <div className="flex items-center gap-2">
              {item.status === "new" ? (
                <input
                  type="checkbox"
                  aria-label={"Import " + item.material.name}
                  checked={chosen[i] !== false}
                  onChange={(e) => setChosen({ ...chosen, [i]: e.target.checked })}
                />
              ) : null}
              <Swatch colour={item.material.appearance?.color} />
              <span className="text-fg">{item.material.name}</span>
              <span className="zorvi-caption font-mono">{item.material.id}</span>
              <Badge>{STATUS_BADGES[item.status] ?? item.status}</Badge>
              {item.status === "conflict" ? (
                <Choice<Resolution>
                  label={"What to do with " + item.material.name}
                  value={resolutions[i] ?? "keep_both"}
                  onChange={(r) => setResolutions({ ...resolutions, [i]: r })}
                  options={[
                    ["keep_both", "Keep both"],
                    ["replace", "Replace"],
                    ["skip", "Skip"],
                  ]}
                />
              ) : null}
            </div>
            {item.status === "conflict" ? (
              <ul className="zorvi-caption pl-6">
                {(item.diff ?? []).slice(0, 12).map((d, k) => (
                  <li key={k}>{d.path + ": " + String(d.old) + " → " + String(d.new)}</li>
                ))}
                {(item.diff ?? []).length > 12 ? (
                  <li>{"… " + ((item.diff ?? []).length - 12) + " more"}</li>
                ) : null}
              </ul>
            ) : null}
          </li>
        ))}
      </ul>
      {(preview?.issues ?? []).length > 0 || Object.keys(preview?.unknown ?? {}).length > 0 ? (
        <section aria-label="Validation">
          <h4 className="zorvi-subtitle">Validation</h4>
          <ul className="zorvi-caption">
            {(preview?.issues ?? []).map((issue, i) => (
              <li key={i} className={issue.level === "error" ? "text-danger" : "text-warn"}>
                {(issue.material ? issue.material + ": " : "") + issue.message}
              </li>
            ))}
            {Object.entries(preview?.unknown ?? {}).map(([material, fields]) => (
              <li key={material}>{material + ": not imported (no slot in Talvo): " + fields.join(", ")}</li>
            ))}
          </ul>
        </section>
      ) : null}
      {errorsLeftNothing ? <p className="text-danger">Fix the mapping or the file and try again.</p> : null}
      <div className="flex justify-end gap-2">
        <Button intent="ghost" onPress={onClose}>
          Cancel
        </Button>
        <Button
          isDisabled={sent.length === 0 || preview === null}
          onPress={async () => {
            if (preview && (await runImport(backend, into, picked, preview, storage))) onClose();
          }}
        >
          {sent.length === 0 ? "Nothing to import" : "Import " + sent.length}
        </Button>
      </div>
    </section>
  );
}

function MappingEditor({
  preview,
  mapping,
  onChange,
  onApply,
}: {
  preview: ImportPreview;
  mapping: ColumnMapping;
  onChange: (mapping: ColumnMapping) => void;
  onApply: () => void;
}) {
  const table = preview.table!;
  const sheets = table.sheets ?? [];
  const sheet = sheets.find((s) => s.name === mapping.sheet) ?? sheets[0];
  const header = sheet?.rows?.[mapping.header_row ?? 0] ?? [];
  const first = sheet?.rows?.[(mapping.header_row ?? 0) + 1] ?? [];
  const fields = table.fields ?? [];
  const columnOf = (c: number) => mapping.columns.find((m) => m.column === c);
  const setColumn = (c: number, change: { field?: string | null; unit?: string | null }) => {
    const others = mapping.columns.filter((m) => m.column !== c);
    const old = columnOf(c) ?? { column: c, field: null };
    onChange({
      ...mapping,
      columns: [...others, { ...old, ...change }].sort((a, b) => Number(a.column) - Number(b.column)),
    });
  };
  return (
    <section aria-label="Columns" className="flex flex-col gap-1">
      <h4 className="zorvi-subtitle">Columns</h4>
      {sheets.length > 1 ? (
        <Choice
          label="Materials sheet"
          value={String(sheet?.name ?? "")}
          onChange={(name) => onChange({ ...mapping, sheet: name })}
          options={sheets.map((s) => [s.name, s.name] as const)}
        />
      ) : null}
      <table aria-label="Column mapping" className="text-xs">
        <thead>
          <tr>
            <th className="text-left">Column</th>
            <th className="text-left">Field</th>
            <th className="text-left">Unit</th>
          </tr>
        </thead>
        <tbody>
          {header.map((cell, c) => {
            const current = columnOf(c);
            const field = fields.find((f) => f.id === current?.field);
            const name = String(cell ?? "").trim() || "column " + (c + 1);
            return (
              <tr key={c}>
                <td className="pr-2">
                  {name}
                  <span className="zorvi-caption"> {String(first[c] ?? "")}</span>
                </td>
                <td>
                  <Choice
                    label={"Field of " + name}
                    value={current?.field ?? ""}
                    onChange={(f) => setColumn(c, { field: f === "" ? null : f })}
                    options={[
                      ["", "(not imported)"] as const,
                      ...fields.map((f) => [f.id, f.label] as const),
                    ]}
                  />
                </td>
                <td>
                  {field?.units?.length ? (
                    <Choice
                      label={"Unit of " + name}
                      value={current?.unit ?? field.unit ?? field.units[0]}
                      onChange={(u) => setColumn(c, { unit: u })}
                      options={field.units.map((u) => [u, u] as const)}
                    />
                  ) : null}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <p className="zorvi-caption">
        {table.curves?.sheet
          ? "Curves and tables over temperature from the sheet “" +
            table.curves.sheet +
            "” (long format: material, property, x, y, unit)."
          : "No curves sheet recognised (columns material, property, x / temperature / strain, y / value, unit)."}
      </p>
      <Button size="xs" intent="outline" className="self-start" onPress={onApply}>
        Apply mapping
      </Button>
    </section>
  );
}

export interface ExportChoices {
  compare: readonly string[];
  focus: string | null;
  category: string[] | null;
  shown: readonly string[];
  hasDocument: boolean;
}

type ExportWhat = "compare" | "focus" | "category" | "shown" | "user" | "doc";

export function ExportPanel({
  backend,
  choices,
  decode,
  save,
  onClose,
}: {
  backend: MaterialBackend;
  choices: ExportChoices;
  decode: (base64: string) => Uint8Array;
  save: SaveBytes;
  onClose: () => void;
}) {
  const options = useMemo(
    () =>
      [
        ["compare", "Ticked for comparison (" + choices.compare.length + ")", choices.compare.length === 0],
        ["focus", "The selected material", choices.focus === null],
        [
          "category",
          choices.category ? "Category " + choices.category.join(" / ") : "Category (pick one in the tree)",
          choices.category === null,
        ],
        ["shown", "The list as shown (" + choices.shown.length + ")", choices.shown.length === 0],
        ["user", "My library", false],
        ["doc", "This document's materials", !choices.hasDocument],
      ] as const,
    [choices],
  );
  const [what, setWhat] = useState<ExportWhat>(() => options.find((o) => !o[2])?.[0] ?? "user");
  const [format, setFormat] = useState<MaterialFormatId>("talvo");
  const [unitSystem, setUnitSystem] = useState<UnitSystem>("mm-t-s");
  const selection = (): ExportSelection => {
    switch (what) {
      case "compare":
        return { ids: [...choices.compare] };
      case "focus":
        return { ids: choices.focus ? [choices.focus] : [] };
      case "category":
        return { category: choices.category ?? [] };
      case "shown":
        return { ids: [...choices.shown] };
      default:
        return { scope: what };
    }
  };
  const described = MATERIAL_FORMATS.find((f) => f.id === format);
  return (
    <section aria-label="Export materials" className="flex flex-col gap-2">
      <h3 className="zorvi-title">Export materials</h3>
      <Labelled label="Materials to export">
        <Choice<ExportWhat> label="Materials to export" value={what} onChange={setWhat} options={options} />
      </Labelled>
      <Labelled label="File format">
        <Choice<MaterialFormatId>
          label="File format"
          value={format}
          onChange={setFormat}
          options={MATERIAL_FORMATS.map((f) => [f.id, f.label] as const)}
        />
      </Labelled>
      <p className="zorvi-caption">{described?.description}</p>
      {format === "abaqus" ? (
        <Labelled label="Unit system">
          <Choice<UnitSystem>
            label="Unit system"
            value={unitSystem}
            onChange={setUnitSystem}
            options={UNIT_SYSTEMS}
          />
        </Labelled>
      ) : null}
      <div className="flex justify-end gap-2">
        <Button intent="ghost" onPress={onClose}>
          Cancel
        </Button>
        <Button
          onPress={async () => {
            if ((await exportMaterials(backend, format, unitSystem, selection(), decode, save)) !== null)
              onClose();
          }}
        >
          Export
        </Button>
      </div>
    </section>
  );
}
