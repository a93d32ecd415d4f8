// The configurations dialog: the configuration table of the document or of a
// component that is not linked, its active row, the cells of its five column
// kinds, new rows and new columns. Parameter cells preview their op 250 ms
// after the last keystroke; every request's errors show below the table.
import { useEffect, useMemo, useState } from "react";
import { Library, Trash2 } from "lucide-react";
import { featureName, type ConfigurationRow, type ConfigurationTable, type Document } from "../schema";
import { mainState, useMainStore } from "../store";
import { Button, IconButton } from "../ui/Button";
import { materialState } from "../materials/materialStore";
import { Check, Choice, CommitField, FIELD, fieldKeys, useFollowing } from "./cells";
import {
  activateOp,
  addColumnOp,
  canAddProperty,
  configurationScopes,
  CONFIGURATION_TEXTS as T,
  createOp,
  deleteOp,
  featureOptions,
  includeOp,
  isIncluded,
  isSuppressed,
  materialOf,
  materialOp,
  occurrenceName,
  occurrenceOptions,
  parameterOptions,
  propertyOp,
  propertyText,
  renameOp,
  rowsOf,
  suppressOp,
  tableColumns,
  tableOf,
  valueOp,
  valueText,
  type AdderOption,
  type Column,
  type ColumnKind,
} from "./configurationCells";
import { documentMaterials, type DocumentMaterial } from "./documentMaterials";
import { applyOp, clearPreview, commitPreview, messagesOf, sessionPreview, type DialogOp } from "./paramHost";
import { CONFIGURATION_PREVIEW_MS, type DebouncedPreview } from "./previewTimer";
import { ModalPanel } from "./ModalPanel";

interface TableContext {
  doc: Document;
  scope: string | null;
  preview: DebouncedPreview<DialogOp>;
  materials: DocumentMaterial[];
  /** Sends an op and reports its errors below the table; success commits the preview. */
  send(op: DialogOp): Promise<boolean>;
}

function ValueCell({ row, name, context }: { row: ConfigurationRow; name: string; context: TableContext }) {
  const stored = valueText(context.doc, context.scope, row, name);
  const [text, setText] = useFollowing(stored);
  return (
    <input
      aria-label={name + " in " + row.name}
      spellCheck={false}
      className={FIELD + " font-mono"}
      value={text}
      onChange={(event) => {
        setText(event.target.value);
        const typed = event.target.value;
        context.preview.change(typed.trim() === "" ? null : valueOp(row, name, typed));
      }}
      onKeyDown={fieldKeys(() => {
        setText(stored);
        context.preview.change(null);
      })}
      onBlur={() => {
        context.preview.cancel();
        if (text === stored) return;
        void context.send(valueOp(row, name, text)).then((ok) => !ok && setText(stored));
      }}
    />
  );
}

function MaterialCell({
  row,
  featureId,
  context,
}: {
  row: ConfigurationRow;
  featureId: string;
  context: TableContext;
}) {
  const feature = featureName(context.doc, featureId);
  const current = materialOf(row, featureId);
  const options = [
    { value: "", label: T.featureOwn },
    ...context.materials.map((m) => ({ value: m.key, label: m.full_designation, title: m.full_designation })),
  ];
  if (current !== null && !context.materials.some((m) => m.key === current))
    options.push({ value: current, label: current, title: current });
  return (
    <div className="flex items-center gap-0.5">
      <Choice
        label={"Material of " + feature + " in " + row.name}
        value={current ?? ""}
        options={options}
        onChange={(key) => void context.send(materialOp(row, featureId, key === "" ? null : key))}
      />
      <IconButton
        icon={<Library size={14} />}
        label={"Browse materials for " + feature + " in " + row.name}
        tip={T.browseTip}
        size="sq-xs"
        onPress={() =>
          materialState().openBrowser({
            kind: "configuration",
            configurationId: row.id,
            featureId,
            label: "Material of " + feature + " in " + row.name,
          })
        }
      />
    </div>
  );
}

function Cell({ column, row, context }: { column: Column; row: ConfigurationRow; context: TableContext }) {
  const { doc, send } = context;
  switch (column.kind) {
    case "parameters":
      return <ValueCell row={row} name={column.key} context={context} />;
    case "features":
      return (
        <Check
          label={"Suppress " + featureName(doc, column.key) + " in " + row.name}
          checked={isSuppressed(row, column.key)}
          onChange={(on) => void send(suppressOp(row, column.key, on))}
        />
      );
    case "materials":
      return <MaterialCell row={row} featureId={column.key} context={context} />;
    case "properties":
      return (
        <CommitField
          label={column.key + " in " + row.name}
          stored={propertyText(row, column.key)}
          onCommit={(text) => send(propertyOp(row, column.key, text))}
        />
      );
    case "occurrences":
      return (
        <Check
          label={"Include " + occurrenceName(doc, column.key) + " in " + row.name}
          checked={isIncluded(row, column.key)}
          onChange={(on) => void send(includeOp(row, column.key, on))}
        />
      );
  }
}

function RowView({
  row,
  table,
  columns,
  context,
}: {
  row: ConfigurationRow;
  table: ConfigurationTable;
  columns: Column[];
  context: TableContext;
}) {
  return (
    <tr data-configuration-row={row.id} className="border-t border-hairline">
      <td className="min-w-32 px-1 py-1">
        <CommitField
          label={"Name of " + row.name}
          stored={row.name}
          onCommit={(name) => (name.trim() === "" ? false : context.send(renameOp(row, name)))}
        />
      </td>
      <td className="px-1 py-1 text-center">
        <input
          type="radio"
          name="active-configuration"
          aria-label={row.name}
          checked={table.active === row.id}
          onChange={() => void context.send(activateOp(context.scope, row.id))}
        />
      </td>
      {columns.map((column) => (
        <td key={column.kind + ":" + column.key} className="min-w-24 px-1 py-1">
          <Cell column={column} row={row} context={context} />
        </td>
      ))}
      <td className="px-1 py-1">
        <IconButton
          icon={<Trash2 size={14} />}
          label={"Delete configuration " + row.name}
          tip="Delete"
          size="sq-xs"
          onPress={() => void context.send(deleteOp(row))}
        />
      </td>
    </tr>
  );
}

function Adder({
  label,
  options,
  onAdd,
}: {
  label: string;
  options: AdderOption[];
  onAdd: (id: string) => void;
}) {
  return (
    <select
      aria-label={label}
      className={FIELD + " w-auto max-w-52"}
      value=""
      disabled={options.length === 0}
      onChange={(event) => event.target.value !== "" && onAdd(event.target.value)}
    >
      <option value="">{label}</option>
      {options.map((o) => (
        <option key={o.id} value={o.id} title={o.description}>
          {o.description ? o.label + " = " + o.description : o.label}
        </option>
      ))}
    </select>
  );
}

function Columns({ table, context }: { table: ConfigurationTable; context: TableContext }) {
  const [property, setProperty] = useState("");
  const add = (kind: ColumnKind) => (id: string) => void context.send(addColumnOp(table, kind, id));
  return (
    <section aria-label={T.columnsHeading} className="mt-3">
      <h3 className="zorvi-eyebrow mb-1">{T.columnsHeading}</h3>
      <div className="flex flex-wrap items-center gap-2 text-xs">
        <Adder
          label={T.addParameter}
          options={parameterOptions(context.doc, table)}
          onAdd={add("parameters")}
        />
        <Adder
          label={T.addSuppression}
          options={featureOptions(context.doc, table, "features")}
          onAdd={add("features")}
        />
        <Adder
          label={T.addMaterial}
          options={featureOptions(context.doc, table, "materials")}
          onAdd={add("materials")}
        />
        <input
          aria-label={T.newProperty}
          placeholder={T.propertyPlaceholder}
          className={FIELD + " w-48"}
          value={property}
          onChange={(event) => setProperty(event.target.value)}
        />
        <Button
          size="xs"
          intent="outline"
          isDisabled={!canAddProperty(table, property)}
          onPress={() =>
            void context
              .send(addColumnOp(table, "properties", property.trim()))
              .then((ok) => ok && setProperty(""))
          }
        >
          {T.addProperty}
        </Button>
        <Adder
          label={T.addComponent}
          options={occurrenceOptions(context.doc, table)}
          onAdd={add("occurrences")}
        />
      </div>
    </section>
  );
}

function ConfigurationsBody({ requested }: { requested: string | null }) {
  const doc = useMainStore((s) => s.document);
  const docId = useMainStore((s) => s.docId);
  const [scope, setScope] = useState<string | null>(requested);
  const [errors, setErrors] = useState("");
  const [name, setName] = useState("");
  const [materials, setMaterials] = useState<DocumentMaterial[]>([]);
  const preview = useMemo(() => sessionPreview(CONFIGURATION_PREVIEW_MS), []);
  useEffect(
    () => () => {
      preview.cancel();
      clearPreview();
    },
    [preview],
  );
  const table = doc ? tableOf(doc, scope) : null;
  const hasMaterialColumns = (table?.materials as unknown[] | undefined)?.length ?? 0;
  const documentList = doc?.materials;
  useEffect(() => {
    if (docId === null || hasMaterialColumns === 0) return;
    let live = true;
    void documentMaterials(docId, documentList).then((list) => live && setMaterials(list));
    return () => {
      live = false;
    };
  }, [docId, documentList, hasMaterialColumns]);
  const context = useMemo<TableContext | null>(
    () =>
      doc
        ? {
            doc,
            scope,
            preview,
            materials,
            async send(op) {
              preview.cancel();
              const outcome = await applyOp(op);
              if (outcome.ok) {
                setErrors("");
                commitPreview(outcome.revision);
              } else {
                setErrors(messagesOf(outcome));
                clearPreview();
              }
              return outcome.ok;
            },
          }
        : null,
    [doc, scope, preview, materials],
  );
  if (!doc || !table || !context) return null;
  const rows = rowsOf(table);
  const columns = tableColumns(doc, table);
  const addRow = () => {
    if (name.trim() === "") return;
    void context.send(createOp(scope, name)).then((ok) => ok && setName(""));
  };
  return (
    <>
      <label className="mb-2 flex items-center gap-2 text-xs">
        <span className="zorvi-caption text-fg-subtle">{T.scopeLabel}</span>
        <Choice
          label={T.scopeLabel}
          className="w-auto"
          value={scope ?? ""}
          options={configurationScopes(doc).map((s) => ({ value: s.id ?? "", label: s.label }))}
          onChange={(id) => {
            preview.change(null);
            setScope(id === "" ? null : id);
          }}
        />
      </label>
      <div role="radiogroup" aria-label={T.activeGroup} className="overflow-x-auto">
        <table aria-label={T.table} className="w-full border-collapse text-left text-xs">
          <thead>
            <tr className="zorvi-caption text-fg-subtle">
              <th scope="col" className="px-1 py-0.5 font-medium">
                {T.nameColumn}
              </th>
              <th scope="col" className="px-1 py-0.5 font-medium">
                {T.activeColumn}
              </th>
              {columns.map((c) => (
                <th
                  key={c.kind + ":" + c.key}
                  scope="col"
                  className="px-1 py-0.5 font-medium whitespace-nowrap"
                >
                  {c.header}
                </th>
              ))}
              <th scope="col">
                <span className="sr-only">Actions</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {rows.length === 0 ? (
              <tr>
                <td colSpan={columns.length + 3} className="px-1 py-2 text-fg-subtle">
                  {T.empty}
                </td>
              </tr>
            ) : (
              rows.map((row) => (
                <RowView key={row.id} row={row} table={table} columns={columns} context={context} />
              ))
            )}
          </tbody>
        </table>
        {rows.length > 0 ? (
          <label className="mt-1 flex items-center gap-1 text-xs">
            <input
              type="radio"
              name="active-configuration"
              checked={table.active == null}
              onChange={() => void context.send(activateOp(scope, null))}
            />
            {T.none}
          </label>
        ) : null}
      </div>
      <section aria-label={T.newHeading} className="mt-3">
        <h3 className="zorvi-eyebrow mb-1">{T.newHeading}</h3>
        <div className="flex items-center gap-2">
          <input
            aria-label={T.newHeading}
            placeholder="name"
            className={FIELD + " w-48"}
            value={name}
            onChange={(event) => setName(event.target.value)}
            onKeyDown={(event) => {
              if (event.key !== "Enter") return;
              event.preventDefault();
              addRow();
            }}
          />
          <Button size="xs" isDisabled={name.trim() === ""} onPress={addRow}>
            {T.add}
          </Button>
        </div>
      </section>
      <Columns table={table} context={context} />
      {errors ? (
        <p role="alert" className="zorvi-caption mt-2 whitespace-pre-line text-danger">
          {errors}
        </p>
      ) : null}
    </>
  );
}

export function ConfigurationsDialog() {
  const dialog = useMainStore((s) => s.dialog);
  if (dialog?.kind !== "configurations") return null;
  const requested = typeof dialog.component === "string" ? dialog.component : null;
  return (
    <ModalPanel
      title={T.title}
      label={T.title}
      layoutKey="configurations"
      closeLabel={T.close}
      onClose={() => mainState().openDialog(null)}
      testId="configurations-dialog"
      className="w-[min(1100px,calc(100%-32px))]"
    >
      <ConfigurationsBody requested={requested} />
    </ModalPanel>
  );
}
