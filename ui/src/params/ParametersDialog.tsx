// The parameters dialog: one table per scope (the document and its
// components), a filter, the new-parameter row, and the read-only view of a
// viewed branch. It opens for the dialog request "params" (optionally for one
// component) and clears the model preview when it closes.
import { useEffect, useMemo, useState } from "react";
import { useAssistantStore } from "../assistant/assistantStore";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { ModalPanel } from "./ModalPanel";
import { NewParameterRow } from "./NewParameterRow";
import { ParameterRow, type RowContext } from "./ParameterRow";
import { paramDrafts } from "./paramDrafts";
import { clearPreview, sessionPreview } from "./paramHost";
import { defaultNewScope, emptyNewParameter, paramSections, type ParamSection } from "./paramRules";
import { PARAMETER_PREVIEW_MS } from "./previewTimer";
import { FIELD } from "./cells";
import type { Document } from "../schema";

export const PARAMS_TEXTS = {
  title: "Parameters",
  close: "Close parameters",
  filter: "Filter",
  filterLabel: "Filter parameters",
  readOnly: (label: string) => label + ", read-only",
  readOnlyLabel: "Parameters of the viewed branch",
  showAll: (name: string) => name + " · Show all",
  showAllLabel: (name: string) => "Show all parameters (showing " + name + ")",
  emptyBranch: "No parameters on this branch.",
  emptyDocument:
    "No parameters yet. Add one below; expressions may use units (10 mm, 5 deg), functions and other parameters.",
  emptyComponent: "No parameters in this component yet.",
} as const;

export const PARAM_COLUMNS = [
  "Name",
  "Expression",
  "Unit",
  "Value",
  "Min",
  "Max",
  "Step",
  "Design variable",
  "Exposed",
  "Source",
  "Comment",
] as const;

/** Widths of the columns, the actions last. */
const COLUMN_WIDTHS = [
  "8rem",
  "14rem",
  "5.5rem",
  "9rem",
  "5rem",
  "5rem",
  "4.5rem",
  "6.5rem",
  "4.5rem",
  "9rem",
  "10rem",
  "2.5rem",
];

/** A viewed branch whose document is still on its way. */
const EMPTY_BRANCH: Document = { schema_version: 1, id: "", parameters: [] };

function emptyText(section: ParamSection, readOnly: boolean): string {
  if (readOnly) return PARAMS_TEXTS.emptyBranch;
  return section.component === null ? PARAMS_TEXTS.emptyDocument : PARAMS_TEXTS.emptyComponent;
}

function SectionTable({
  section,
  context,
  readOnly,
}: {
  section: ParamSection;
  context: RowContext;
  readOnly: boolean;
}) {
  return (
    <section className="mb-3">
      <h3 className="zorvi-label mb-1 text-fg">{section.title}</h3>
      {/* Fixed column widths: a value typed in one row never lays out the other rows again. */}
      <table aria-label={section.tableName} className="w-full table-fixed border-collapse text-left text-xs">
        <colgroup>
          {COLUMN_WIDTHS.map((width, i) => (
            <col key={i} style={{ width }} />
          ))}
        </colgroup>
        <thead>
          <tr className="zorvi-caption text-fg-subtle">
            {PARAM_COLUMNS.map((column) => (
              <th key={column} scope="col" className="px-1 py-0.5 font-medium whitespace-nowrap">
                {column}
              </th>
            ))}
            <th scope="col" className="px-1 py-0.5">
              <span className="sr-only">Actions</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {section.rows.length === 0 ? (
            <tr>
              <td colSpan={PARAM_COLUMNS.length + 1} className="px-1 py-2 text-fg-subtle">
                {emptyText(section, readOnly)}
              </td>
            </tr>
          ) : (
            section.rows.map((p) => <ParameterRow key={p.name} p={p} context={context} readOnly={readOnly} />)
          )}
        </tbody>
      </table>
    </section>
  );
}

function ParametersBody({ requested }: { requested: string | null }) {
  const shown = useMainStore((s) => s.document);
  const active = useMainStore((s) => s.activeComponent);
  // A branch or version viewed read-only shows its parameters in place of main's.
  const viewed = useAssistantStore((s) => s.branchView);
  const doc: Document | null = viewed ? (viewed.doc ?? EMPTY_BRANCH) : shown;
  const readOnly = viewed !== null;
  const [showAll, setShowAll] = useState(false);
  const [filter, setFilter] = useState("");
  const [newRow, setNewRow] = useState(() =>
    emptyNewParameter(shown ? defaultNewScope(shown, requested, active) : null),
  );
  const preview = useMemo(() => sessionPreview(PARAMETER_PREVIEW_MS), []);
  // Closing the dialog ends its preview and forgets what was typed.
  useEffect(
    () => () => {
      preview.cancel();
      clearPreview();
      paramDrafts().clear();
    },
    [preview],
  );
  const only = showAll ? null : requested;
  const sections = useMemo(
    () => (doc ? paramSections(doc, { only, newScope: readOnly ? null : newRow.scope, filter }) : []),
    [doc, only, newRow.scope, filter, readOnly],
  );
  const context = useMemo<RowContext>(() => ({ doc: doc ?? {}, preview }), [doc, preview]);
  if (!doc) return null;
  const requestedName =
    requested === null ? null : ((doc.components ?? []).find((c) => c.id === requested)?.name ?? requested);
  return (
    <>
      <div className="mb-2 flex flex-wrap items-center gap-2">
        {viewed ? (
          <span
            role="status"
            aria-label={PARAMS_TEXTS.readOnlyLabel}
            className="zorvi-caption rounded-mark bg-raised px-1.5 py-0.5 text-fg-muted"
          >
            {PARAMS_TEXTS.readOnly(viewed.label || viewed.branch)}
          </span>
        ) : null}
        {requestedName !== null && !showAll ? (
          <Button
            intent="outline"
            size="xs"
            aria-label={PARAMS_TEXTS.showAllLabel(requestedName)}
            onPress={() => setShowAll(true)}
          >
            {PARAMS_TEXTS.showAll(requestedName)}
          </Button>
        ) : null}
        <input
          type="search"
          aria-label={PARAMS_TEXTS.filterLabel}
          placeholder={PARAMS_TEXTS.filter}
          className={FIELD + " max-w-56"}
          value={filter}
          onChange={(event) => setFilter(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Escape" && filter !== "") {
              setFilter("");
              event.preventDefault();
              event.stopPropagation();
            }
          }}
        />
      </div>
      {sections.map((section) => (
        <SectionTable key={section.component ?? ""} section={section} context={context} readOnly={readOnly} />
      ))}
      {readOnly ? null : <NewParameterRow doc={doc} row={newRow} onChange={setNewRow} />}
    </>
  );
}

export function ParametersDialog() {
  const dialog = useMainStore((s) => s.dialog);
  if (dialog?.kind !== "params") return null;
  const requested = typeof dialog.component === "string" ? dialog.component : null;
  return (
    <ModalPanel
      title={PARAMS_TEXTS.title}
      label={PARAMS_TEXTS.title}
      layoutKey="parameters"
      closeLabel={PARAMS_TEXTS.close}
      onClose={() => mainState().openDialog(null)}
      testId="parameters-dialog"
      className="w-[min(1400px,calc(100%-32px))]"
    >
      <ParametersBody requested={requested} />
    </ModalPanel>
  );
}
