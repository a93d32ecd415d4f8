/** The full-screen material browser: scopes and categories, the list, and the focused material's panel. */
import {
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { call, rpc } from "../backend";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { ModalDialog } from "../ui/Dialog";
import { Badge } from "../ui/Feedback";
import { useConfirm } from "../ui/services";
import { cx } from "../ui/cx";
import {
  assignMaterial,
  deleteMaterial,
  driftBadge,
  loadRows,
  MATERIAL_REQUEST_MS,
  promoteToLibrary,
  pushToDocument,
  SCOPE_BADGES,
  syncFromLibrary,
  type MaterialBackend,
} from "./actions";
import { HARDNESS, PROPERTIES, YIELD, YOUNGS, DENSITY, propertyAt, toStoredOrNull } from "./browserRules";
import { Choice } from "../ui/plainFields";
import { MaterialDetails, type DetailActions } from "./MaterialDetails";
import { MaterialEditor } from "./MaterialEditor";
import { duplicateMaterial, materialIdFor, newMaterial } from "./ids";
import { materialState, useMaterialStore, COMPARE_MAX } from "./materialStore";
import { ExportPanel, ImportPanel, MaterialComparison, type PickedMaterialFile } from "./MaterialPanels";
import { materialFiles } from "./files";
import { initialQuery, queryState, setQuery, useBrowserQuery } from "./browserQuery";
import { useMaterialDetails } from "./records";
import {
  categoryText,
  categoryTree,
  visibleRows,
  type CategoryNode,
  inScope,
  prepareSearch,
  type PropertyFilter,
  type ScopeChoice,
} from "./search";
import { Swatch } from "./swatch";
import { resetLabel, targetLabel } from "./targets";
import { formatMaterialValue, fromStored } from "./values";
import type { Material, MaterialRow } from "./types";

export const BROWSER_TEXTS = {
  title: "Materials",
  appearance: "Appearance by material",
  browse: "Browse",
  compare: (n: number) => "Compare (" + n + ")",
  close: "Close materials",
  pick: "Pick a material to see its values, sources and curves.",
  loading: "loading…",
  count: (n: number, study: boolean) => n + " material(s)" + (study ? " with E and ν (FEA)" : ""),
  searchLabel: "Search materials",
  searchPlaceholder: "Name, designation, alias: S355, 1.4301, 6061, nylon…",
  importHint:
    "a Talvo material pack, CSV / Excel, Ansys Engineering Data, Abaqus / CalculiX cards or a FreeCAD card",
  problems: (problems: [string, string][]) =>
    "Unreadable files in your library: " + problems.map(([file, p]) => file + " (" + p + ")").join("; "),
  footer: (label: string) =>
    "Assigning to " + label + ": double-click a material, or pick one and press Assign.",
  newName: "New material",
  addFilter: "Add property filter",
  addFilterPlaceholder: "Filter by property…",
} as const;

type RightPanel =
  | { kind: "none" }
  | {
      kind: "editor";
      material: Material;
      isNew: boolean;
      scope: "doc" | "user";
      documentCopy: boolean;
      users: string[];
    }
  | { kind: "import"; file: PickedMaterialFile }
  | { kind: "export" };

const SCOPES: readonly [ScopeChoice, string][] = [
  ["all", "All"],
  ["builtin", "Built-in"],
  ["user", "My library"],
  ["doc", "This document"],
];

export function MaterialBrowser({ backend }: { backend: MaterialBackend }) {
  const open = useMaterialStore((s) => s.open);
  if (!open) return null;
  return <BrowserDialog backend={backend} />;
}

function BrowserDialog({ backend }: { backend: MaterialBackend }) {
  const store = useMaterialStore();
  const docId = useMainStore((s) => s.docId);
  const permission = useMainStore((s) => s.permission);
  const canWrite = permission === "write";
  const confirm = useConfirm();
  useState(() => setQuery(initialQuery()));
  const [panel, setPanel] = useState<RightPanel>({ kind: "none" });
  const target = store.target;
  const study = target?.kind === "fea";

  useEffect(() => {
    void loadRows(backend);
  }, [backend, store.libraryVersion, docId]);

  const taken = useMemo(() => store.rows.map((r) => r.id), [store.rows]);
  const focusRow = store.rows.find((r) => r.id === store.focus) ?? null;
  const wanted = store.view === "compare" ? store.compare : store.focus ? [store.focus] : [];
  const details = useMaterialDetails(backend, wanted, store.libraryVersion);
  const focusDetail = store.focus ? details.get(store.focus) : undefined;
  const [usage, setUsage] = useState<string[]>([]);

  useEffect(() => {
    if (!store.focus) return;
    let live = true;
    call(backend, rpc.materials.usage, { id: store.focus }, MATERIAL_REQUEST_MS).then(
      (answer) => {
        if (!live) return;
        const lines = answer.documents.map(
          (d) =>
            "document " +
            (d.name ?? d.doc_id) +
            ": " +
            (d.used_by?.length ?? 0) +
            " use(s)" +
            (d.holds_copy ? " (holds a copy)" : ""),
        );
        setUsage(lines);
      },
      () => live && setUsage([]),
    );
    return () => {
      live = false;
    };
  }, [backend, store.focus, store.libraryVersion]);

  const close = () => materialState().close();
  const title = BROWSER_TEXTS.title + (target ? " for " + targetLabel(target) : "");

  const startNew = () => {
    const into = docId ? "doc" : "user";
    const pick = queryState().pick;
    const category = pick.kind === "category" ? pick.key.split("/") : undefined;
    const material = newMaterial(
      materialIdFor(into, BROWSER_TEXTS.newName, taken),
      BROWSER_TEXTS.newName,
      category,
    );
    setPanel({ kind: "editor", material, isNew: true, scope: into, documentCopy: false, users: [] });
  };

  const startImport = async () => {
    const file = await materialFiles().pick();
    if (file) setPanel({ kind: "import", file });
  };

  const assign = (id: string | null) => {
    if (target) void assignMaterial(backend, target, id).then((ok) => ok && close());
  };
  const assignRef = useRef(assign);
  useLayoutEffect(() => {
    assignRef.current = assign;
  });
  const onAssign = useCallback((id: string) => assignRef.current(id), []);
  const onPick = useCallback((id: string) => {
    materialState().setFocus(id);
    setPanel((p) => (p.kind === "editor" ? p : { kind: "none" }));
  }, []);

  const usedByLines =
    docId === null
      ? ["no document open"]
      : focusDetail?.used_by?.length
        ? ["document: " + focusDetail.used_by.join(", ")].concat(usage)
        : usage.length
          ? usage
          : ["nothing in this document"];

  const detailActions = (row: MaterialRow | null, material: Material): DetailActions => {
    const scopeOf = row?.scope ?? focusDetail?.scope ?? "builtin";
    const inDocument = scopeOf === "doc" || row?.in_document === true;
    return {
      assign: target ? () => assign(material.id) : undefined,
      copyInto: (where) => {
        if (where === "doc") void pushToDocument(backend, material.id);
        else void promoteToLibrary(backend, material, taken);
      },
      duplicate: () => {
        const into = docId ? "doc" : "user";
        const copy = duplicateMaterial(material, "", material.name + " (copy)");
        setPanel({
          kind: "editor",
          material: copy,
          isNew: true,
          scope: into,
          documentCopy: false,
          users: [],
        });
      },
      edit:
        scopeOf === "builtin" || (scopeOf === "user" && !canWrite && !inDocument)
          ? undefined
          : () =>
              setPanel({
                kind: "editor",
                material,
                isNew: false,
                scope: scopeOf === "doc" ? "doc" : "user",
                documentCopy: scopeOf === "user" && inDocument && !canWrite,
                users: focusDetail?.used_by ?? [],
              }),
      promote: scopeOf === "doc" ? () => void promoteToLibrary(backend, material, taken) : undefined,
      push:
        scopeOf !== "doc" && !inDocument && docId
          ? () => void pushToDocument(backend, material.id)
          : undefined,
      remove:
        scopeOf === "doc"
          ? async () => {
              const users = focusDetail?.used_by ?? [];
              if (users.length > 0) {
                const ok = await confirm({
                  title: "Delete " + material.name + "?",
                  message: users.join(", ") + " get their default material back (undo brings it back).",
                  confirmLabel: "Delete",
                  intent: "danger",
                });
                if (!ok) return;
              }
              void deleteMaterial(backend, material.id);
            }
          : undefined,
      removeFromLibrary:
        scopeOf === "user" && canWrite
          ? async () => {
              const ok = await confirm({
                title: "Delete " + material.name + " from your library?",
                message: "The library file is removed; this cannot be undone. Documents keep their copies.",
                confirmLabel: "Delete",
                intent: "danger",
              });
              if (ok) void deleteMaterial(backend, material.id);
            }
          : undefined,
      sync: () => void syncFromLibrary(backend, material.id),
      copyDisabled: {
        doc: docId ? null : "no document open",
        user: canWrite ? null : "needs write permission",
      },
      usage: usedByLines,
    };
  };

  let right;
  if (panel.kind === "editor") {
    right = (
      <MaterialEditor
        key={panel.material.id + String(panel.isNew)}
        backend={backend}
        initial={panel.material}
        isNew={panel.isNew}
        scope={panel.scope}
        documentCopy={panel.documentCopy}
        users={panel.users}
        taken={taken}
        onClose={() => setPanel({ kind: "none" })}
      />
    );
  } else if (panel.kind === "import") {
    right = (
      <ImportPanel
        backend={backend}
        file={panel.file}
        hasDocument={docId !== null}
        canWrite={canWrite}
        storage={materialFiles().storage()}
        onClose={() => setPanel({ kind: "none" })}
      />
    );
  } else if (panel.kind === "export") {
    right = (
      <ExportHost
        backend={backend}
        study={study}
        hasDocument={docId !== null}
        onClose={() => setPanel({ kind: "none" })}
      />
    );
  } else if (store.view === "compare") {
    right = (
      <MaterialComparison
        details={details}
        ids={store.compare}
        units={store.units}
        onRemove={(id) => materialState().toggleCompare(id)}
      />
    );
  } else if (focusDetail) {
    right = (
      <MaterialDetails
        detail={focusDetail}
        fullDesignation={focusRow?.full_designation}
        units={store.units}
        actions={detailActions(focusRow, focusDetail.material)}
      />
    );
  } else {
    right = <p className="text-fg-muted">{BROWSER_TEXTS.pick}</p>;
  }

  return (
    <ModalDialog
      isOpen
      title={title}
      label={title}
      onOpenChange={(o) => !o && close()}
      closeButton={false}
      testId="material-browser"
      className="h-[calc(100vh-32px)] max-w-none"
      footer={
        target ? (
          <div className="flex flex-1 items-center gap-2">
            <span className="flex-1 text-fg-muted">{BROWSER_TEXTS.footer(targetLabel(target))}</span>
            <Button intent="outline" onPress={() => assign(null)}>
              {resetLabel(target)}
            </Button>
          </div>
        ) : undefined
      }
    >
      <div
        // The dialog body sizes to its content; the browser takes the screen less the header (and footer).
        className={cx(
          "flex min-h-0 flex-col gap-2",
          target ? "h-[calc(100vh-172px)]" : "h-[calc(100vh-112px)]",
        )}
        data-layout-key="materials"
      >
        <div className="flex items-center gap-3">
          <label className="flex items-center gap-1 text-fg">
            <input
              type="checkbox"
              checked={store.appearance}
              onChange={(e) => materialState().setAppearance(e.target.checked)}
            />
            {BROWSER_TEXTS.appearance}
          </label>
          <div role="radiogroup" aria-label="View" className="flex gap-1">
            {(["browse", "compare"] as const).map((view) => (
              <button
                key={view}
                role="radio"
                aria-checked={store.view === view}
                className={cx(
                  "rounded-control px-2 py-0.5 text-xs",
                  store.view === view ? "bg-action text-on-action" : "text-fg-muted hover:bg-raised",
                )}
                onClick={() => {
                  materialState().setView(view);
                  if (panel.kind !== "editor") setPanel({ kind: "none" });
                }}
              >
                {view === "browse" ? BROWSER_TEXTS.browse : BROWSER_TEXTS.compare(store.compare.length)}
              </button>
            ))}
          </div>
          <span className="flex-1" />
          <Button size="sm" intent="ghost" onPress={close}>
            {BROWSER_TEXTS.close}
          </Button>
        </div>
        <div className="grid min-h-0 flex-1 grid-cols-[15rem_minmax(22rem,1fr)_minmax(26rem,1.4fr)] gap-3">
          <nav
            aria-label="Material categories"
            className="zorvi-scrollbar flex min-h-0 flex-col gap-2 overflow-auto"
          >
            <LeftColumn />
          </nav>
          <section aria-label="Material list" className="flex min-h-0 flex-col gap-2">
            <ListColumn study={study} onPick={onPick} onAssign={target ? onAssign : undefined}>
              <span title={BROWSER_TEXTS.importHint}>
                <Button size="xs" intent="outline" onPress={() => void startImport()}>
                  Import…
                </Button>
              </span>
              <Button size="xs" intent="outline" onPress={() => setPanel({ kind: "export" })}>
                Export…
              </Button>
              <Button size="xs" onPress={startNew}>
                New material
              </Button>
            </ListColumn>
          </section>
          <section
            aria-label="Material panel"
            className="zorvi-scrollbar flex min-h-0 flex-col overflow-auto"
          >
            {right}
          </section>
        </div>
      </div>
    </ModalDialog>
  );
}

function ExportHost({
  backend,
  study,
  hasDocument,
  onClose,
}: {
  backend: MaterialBackend;
  study: boolean;
  hasDocument: boolean;
  onClose: () => void;
}) {
  const shown = useShownRows(study);
  const pick = useBrowserQuery((q) => q.pick);
  const compare = useMaterialStore((s) => s.compare);
  const focus = useMaterialStore((s) => s.focus);
  const choices = useMemo(
    () => ({
      compare,
      focus,
      category: pick.kind === "category" ? pick.key.split("/") : null,
      shown: shown.map((r) => r.id),
      hasDocument,
    }),
    [compare, focus, pick, shown, hasDocument],
  );
  return (
    <ExportPanel
      backend={backend}
      choices={choices}
      decode={materialFiles().decode}
      save={materialFiles().save}
      onClose={onClose}
    />
  );
}

/** The list as shown: the rows narrowed by the query, favourites, recent use and (for a study) FEA. */
function useShownRows(study: boolean): MaterialRow[] {
  const query = useBrowserQuery();
  const rows = useMaterialStore((s) => s.rows);
  const favourites = useMaterialStore((s) => s.favourites);
  const recent = useMaterialStore((s) => s.recent);
  useMemo(() => prepareSearch(rows), [rows]);
  return useMemo(
    () =>
      visibleRows(rows, {
        scope: query.scope,
        pick: query.pick,
        search: query.search,
        filters: query.filters,
        favourites,
        recent,
        feaOnly: study,
      }),
    [rows, query.scope, query.pick, query.search, query.filters, favourites, recent, study],
  );
}

function LeftColumn() {
  // Selected one by one, so a keystroke in the search field leaves the column alone.
  const scope = useBrowserQuery((q) => q.scope);
  const pick = useBrowserQuery((q) => q.pick);
  const filters = useBrowserQuery((q) => q.filters);
  const expanded = useBrowserQuery((q) => q.expanded);
  const rows = useMaterialStore((s) => s.rows);
  const favourites = useMaterialStore((s) => s.favourites);
  const recent = useMaterialStore((s) => s.recent);
  const units = useMaterialStore((s) => s.units);
  const scoped = useMemo(() => rows.filter((r) => inScope(r, scope)), [rows, scope]);
  const tree = useMemo(() => categoryTree(scoped), [scoped]);
  return (
    <>
      <div role="radiogroup" aria-label="Scope" className="flex flex-wrap gap-1">
        {SCOPES.map(([id, label]) => (
          <button
            key={id}
            role="radio"
            aria-checked={scope === id}
            className={cx(
              "rounded-control px-2 py-0.5 text-xs",
              scope === id ? "bg-action text-on-action" : "text-fg-muted hover:bg-raised",
            )}
            onClick={() => setQuery({ scope: id })}
          >
            {label}
          </button>
        ))}
      </div>
      <PickButton
        label="Favourites"
        count={favourites.length}
        active={pick.kind === "favourites"}
        onPress={() => setQuery({ pick: { kind: "favourites" } })}
      />
      <PickButton
        label="Recently used"
        count={recent.length}
        active={pick.kind === "recent"}
        onPress={() => setQuery({ pick: { kind: "recent" } })}
      />
      <PickButton
        label="All categories"
        count={scoped.length}
        active={pick.kind === "all"}
        onPress={() => setQuery({ pick: { kind: "all" } })}
      />
      <CategoryList
        nodes={tree}
        expanded={expanded}
        selected={pick.kind === "category" ? pick.key : null}
        onToggle={(key) => {
          const next = new Set(expanded);
          if (next.has(key)) next.delete(key);
          else next.add(key);
          setQuery({ expanded: next });
        }}
        onPick={(key) =>
          setQuery({
            pick: pick.kind === "category" && pick.key === key ? { kind: "all" } : { kind: "category", key },
          })
        }
      />
      <FilterRows filters={filters} setFilters={(next) => setQuery({ filters: next })} units={units} />
    </>
  );
}

function ListColumn({
  study,
  onPick,
  onAssign,
  children,
}: {
  study: boolean;
  onPick: (id: string) => void;
  onAssign?: (id: string) => void;
  children: ReactNode;
}) {
  const search = useBrowserQuery((q) => q.search);
  const shown = useShownRows(study);
  const loading = useMaterialStore((s) => s.loading);
  const problems = useMaterialStore((s) => s.libraryProblems);
  const focus = useMaterialStore((s) => s.focus);
  const units = useMaterialStore((s) => s.units);
  const compare = useMaterialStore((s) => s.compare);
  const favourites = useMaterialStore((s) => s.favourites);
  return (
    <>
      <input
        type="search"
        aria-label={BROWSER_TEXTS.searchLabel}
        placeholder={BROWSER_TEXTS.searchPlaceholder}
        className="h-8 rounded-control border border-control bg-field px-2 text-fg outline-none focus:border-action"
        value={search}
        onChange={(e) => setQuery({ search: e.target.value })}
      />
      <div className="flex items-center gap-1">
        <span className="flex-1 text-fg-muted" data-testid="material-count">
          {loading ? BROWSER_TEXTS.loading : BROWSER_TEXTS.count(shown.length, study)}
        </span>
        {children}
      </div>
      {problems.length > 0 ? (
        <p className="zorvi-caption text-warn">{BROWSER_TEXTS.problems(problems)}</p>
      ) : null}
      <RowWindow
        label="Materials found"
        rows={shown}
        render={(row) => (
          <ListRow
            key={row.id}
            row={row}
            focused={row.id === focus}
            units={units}
            compared={compare.includes(row.id)}
            compareFull={compare.length >= COMPARE_MAX}
            favourite={favourites.includes(row.id)}
            onPick={onPick}
            onAssign={onAssign}
          />
        )}
      />
    </>
  );
}

/** Every row is this tall, so the list draws only the rows in view (a library can hold thousands). */
const ROW_HEIGHT = 44;
const OVERSCAN = 8;

function RowWindow({
  label,
  rows,
  render,
}: {
  label: string;
  rows: readonly MaterialRow[];
  render: (row: MaterialRow) => ReactNode;
}) {
  const box = useRef<HTMLUListElement>(null);
  const [scroll, setScroll] = useState(0);
  const [height, setHeight] = useState(800);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const observer = new ResizeObserver(() => setHeight(element.clientHeight));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const first = Math.max(0, Math.floor(scroll / ROW_HEIGHT) - OVERSCAN);
  const last = Math.min(rows.length, Math.ceil((scroll + height) / ROW_HEIGHT) + OVERSCAN);
  return (
    <ul
      ref={box}
      aria-label={label}
      className="zorvi-scrollbar min-h-0 flex-1 overflow-auto"
      onScroll={(e) => setScroll(e.currentTarget.scrollTop)}
    >
      {first > 0 ? <li role="presentation" style={{ height: first * ROW_HEIGHT }} /> : null}
      {rows.slice(first, last).map(render)}
      {last < rows.length ? (
        <li role="presentation" style={{ height: (rows.length - last) * ROW_HEIGHT }} />
      ) : null}
    </ul>
  );
}

function PickButton({
  label,
  count,
  active,
  onPress,
}: {
  label: string;
  count: number;
  active: boolean;
  onPress: () => void;
}) {
  return (
    <button
      aria-pressed={active}
      className={cx(
        "flex items-center rounded-control px-2 py-0.5 text-left",
        active ? "bg-selected text-on-selected" : "hover:bg-raised",
      )}
      onClick={onPress}
    >
      <span className="flex-1">{label}</span>
      <span className="tabular-nums text-fg-subtle">{count}</span>
    </button>
  );
}

function CategoryList({
  nodes,
  expanded,
  selected,
  onToggle,
  onPick,
  depth = 0,
}: {
  nodes: readonly CategoryNode[];
  expanded: ReadonlySet<string>;
  selected: string | null;
  onToggle: (key: string) => void;
  onPick: (key: string) => void;
  depth?: number;
}) {
  return (
    <ul className="flex flex-col">
      {nodes.map((node) => (
        <li key={node.key}>
          <div className="flex items-center" style={{ paddingLeft: depth * 12 }}>
            {node.children.length > 0 ? (
              <button
                className="w-4 text-fg-subtle"
                aria-label={(expanded.has(node.key) ? "Collapse " : "Expand ") + node.label}
                onClick={() => onToggle(node.key)}
              >
                {expanded.has(node.key) ? "▾" : "▸"}
              </button>
            ) : (
              <span className="w-4" />
            )}
            <button
              aria-pressed={selected === node.key}
              className={cx(
                "flex flex-1 items-center rounded-control px-1 text-left",
                selected === node.key ? "bg-selected text-on-selected" : "hover:bg-raised",
              )}
              onClick={() => onPick(node.key)}
            >
              <span className="flex-1">{node.label}</span>
              <span className="tabular-nums text-fg-subtle">{node.count}</span>
            </button>
          </div>
          {expanded.has(node.key) && node.children.length > 0 ? (
            <CategoryList
              nodes={node.children}
              expanded={expanded}
              selected={selected}
              onToggle={onToggle}
              onPick={onPick}
              depth={depth + 1}
            />
          ) : null}
        </li>
      ))}
    </ul>
  );
}

function FilterRows({
  filters,
  setFilters,
  units,
}: {
  filters: PropertyFilter[];
  setFilters: (filters: PropertyFilter[]) => void;
  units: ReadonlyMap<string, string>;
}) {
  const offered = PROPERTIES.filter((p) => p.path !== HARDNESS && !filters.some((f) => f.path === p.path));
  const unitOf = (path: string) => units.get(path) ?? propertyAt(path)!.display;
  return (
    <section aria-label="Property filters" className="flex flex-col gap-1">
      <h4 className="zorvi-caption text-fg-subtle">Property filters</h4>
      {filters.map((filter, i) => {
        const property = propertyAt(filter.path)!;
        const unit = property.units.find((u) => u.id === unitOf(filter.path))!;
        const set = (side: "min" | "max", text: string) =>
          setFilters(
            filters.map((f, k) => (k === i ? { ...f, [side]: toStoredOrNull(property, text, unit.id) } : f)),
          );
        const shownBound = (v: number | null) => (v === null ? "" : String(fromStored(property, v, unit.id)));
        return (
          <div key={filter.path} className="flex flex-col gap-0.5">
            <div className="flex items-center">
              <span className="flex-1 text-xs">{property.label + " (" + unit.label + ")"}</span>
              <button
                className="text-xs text-fg-subtle"
                aria-label={"Remove filter " + property.label}
                onClick={() => setFilters(filters.filter((_, k) => k !== i))}
              >
                ×
              </button>
            </div>
            <div className="flex gap-1">
              {(["min", "max"] as const).map((side) => (
                <input
                  key={side}
                  aria-label={side + " " + property.label}
                  placeholder={side}
                  inputMode="decimal"
                  className="h-6 w-full rounded-control border border-control bg-field px-1 text-xs text-fg"
                  defaultValue={shownBound(filter[side])}
                  onChange={(e) => set(side, e.target.value)}
                />
              ))}
            </div>
          </div>
        );
      })}
      <Choice
        label={BROWSER_TEXTS.addFilter}
        value=""
        options={[
          ["", BROWSER_TEXTS.addFilterPlaceholder, true] as const,
          ...offered.map((p) => [p.path, p.label] as const),
        ]}
        onChange={(path) => path && setFilters([...filters, { path, min: null, max: null }])}
      />
    </section>
  );
}

const ListRow = memo(function ListRow({
  row,
  focused,
  units,
  compared,
  compareFull,
  favourite,
  onPick,
  onAssign,
}: {
  row: MaterialRow;
  focused: boolean;
  units: ReadonlyMap<string, string>;
  compared: boolean;
  compareFull: boolean;
  favourite: boolean;
  onPick: (id: string) => void;
  onAssign?: (id: string) => void;
}) {
  const value = (path: string) => {
    const v = path === DENSITY ? (row.density ?? row.values?.[path]) : row.values?.[path];
    return typeof v === "number" ? formatMaterialValue(propertyAt(path), v, units.get(path)) : null;
  };
  const designation =
    row.full_designation && row.full_designation !== row.name
      ? row.full_designation
      : categoryText(row.category);
  const drift = driftBadge(row);
  const strength = [value(YOUNGS), value(YIELD)].filter(Boolean).join(" · ");
  return (
    <li
      aria-label={row.name}
      aria-selected={focused}
      className={cx(
        "flex h-11 cursor-default items-center gap-2 overflow-hidden border-b border-hairline px-1",
        focused ? "bg-selected text-on-selected" : "hover:bg-raised",
      )}
      onClick={() => onPick(row.id)}
      onDoubleClick={onAssign ? () => onAssign(row.id) : undefined}
    >
      <input
        type="checkbox"
        aria-label={"Compare " + row.name}
        checked={compared}
        disabled={!compared && compareFull}
        onClick={(e) => e.stopPropagation()}
        onChange={() => materialState().toggleCompare(row.id)}
      />
      <button
        aria-label={(favourite ? "Unfavourite " : "Favourite ") + row.name}
        className={favourite ? "text-warn" : "text-fg-subtle"}
        onClick={(e) => {
          e.stopPropagation();
          materialState().toggleFavourite(row.id);
        }}
      >
        {favourite ? "★" : "☆"}
      </button>
      <Swatch colour={row.color} />
      <div className="flex min-w-0 flex-1 flex-col">
        <span className="truncate text-fg">{row.name}</span>
        <span className="truncate text-xs text-fg-subtle">{designation}</span>
      </div>
      <div className="flex flex-col items-end text-xs tabular-nums">
        <span>{value(DENSITY)}</span>
        <span>{strength}</span>
      </div>
      <Badge>{SCOPE_BADGES[row.scope] ?? row.scope}</Badge>
      {drift ? <Badge intent="warning">{drift}</Badge> : null}
    </li>
  );
});
