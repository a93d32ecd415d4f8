// The browser tree in the sidebar: the root component with its origin, its
// occurrences and sections, filtered; rows select, edit, rename and hide what
// they show. Names from the document are rendered as text only.
import { useEffect, useMemo, useRef } from "react";
import { X } from "lucide-react";
import { activateLevel } from "./componentCommands";
import { command, implement } from "../registry/commands";
import { hintWithKeys } from "../registry/keyboard";
import { fillSlot, Slot } from "../registry/slots";
import { Icon } from "../icons/Icon";
import { featureTypeRecord, type Component, type Feature } from "../schema";
import { mainState, shownDocument, useMainStore, occurrenceByPath, pathLabels, ROOT_LABEL } from "../store";
import { useSceneLayerStore } from "../viewport";
import { SearchField } from "../ui/Field";
import { IconButton } from "../ui/Button";
import { currentSession, editFeature, renameBody, renameFeature, setVisible } from "../session";
import { cx } from "../ui/cx";
import { selectionState, useSelectionStore } from "../selection";
import { bodyRows, type BodyRow } from "./bodyRows";
import { docBrowserState, useBrowserStore, withFilter } from "./browserStore";
import {
  browserTree,
  NO_MATCHES,
  ROOT_SUFFIX,
  UNPLACED,
  UNPLACED_KEY,
  type LevelNode,
  type Section,
} from "./treeRows";
import { failedComponents } from "./occurrences";
import { OccurrenceRow, type OccurrenceFacts } from "./OccurrenceRow";
import { useDependencies, useLinkedConfigurations } from "./requests";
import { EyeButton, Folder, RenameField, rowKeys } from "./rows";
import { BodyChip } from "./rowChips";
import { isBodySelected, selectBody, selectedOccurrences, selectFeatureRow } from "./viewportSelection";

export const ORIGIN_PLANES = ["XY", "XZ", "YZ"] as const;
const produces = (type: string) => featureTypeRecord(type)?.produces;

/** The key of an origin plane's visibility in the main store's `hidden`, per scope. */
export const originKey = (path: string | null, plane: string) => "origin:" + (path ?? "root") + ":" + plane;

function FeatureRow({ feature, inactive }: { feature: Feature; inactive: boolean }) {
  const selected = useMainStore((s) => s.selectedFeatureId === feature.id);
  const renaming = useMainStore((s) => s.renamingId === feature.id);
  const status = useMainStore((s) => s.featureStatuses[feature.id]);
  const state = status?.state;
  const openMenu = (x: number, y: number) => mainState().openFeatureMenu(x, y, feature.id);
  const agent = feature.created_by?.kind === "agent";
  return (
    <li
      data-feature-row={feature.id}
      className={cx(
        "flex items-center gap-1 rounded-mark px-1 py-0.5",
        selected && "bg-selected text-on-selected",
        inactive && "opacity-45",
      )}
    >
      <Icon name={feature.inputs.type} size={14} />
      {renaming ? (
        <RenameField
          label={"New name for " + feature.name}
          initial={feature.name}
          onDone={(name) => {
            mainState().stopRenamingFeature();
            if (name !== null && name.trim() !== "" && name !== feature.name)
              void renameFeature(feature.id, name.trim());
          }}
        />
      ) : (
        <button
          type="button"
          onClick={() => selectFeatureRow(feature.id)}
          onDoubleClick={() => editFeature(feature.id)}
          onKeyDown={rowKeys(() => mainState().startRenamingFeature(feature.id), openMenu)}
          onContextMenu={(event) => {
            event.preventDefault();
            openMenu(event.clientX, event.clientY);
          }}
          className={cx(
            "zorvi-body-s min-w-0 flex-1 truncate text-left",
            feature.suppressed && "line-through",
            (state === "error" || state === "upstream_error") && "text-danger",
          )}
        >
          {feature.name}
        </button>
      )}
      {agent ? (
        <span
          title={"created by agent " + feature.created_by.id}
          className="text-[9px] font-semibold text-ai"
        >
          AI
        </span>
      ) : null}
      {state === "error" || state === "upstream_error" ? (
        <span
          className="text-danger"
          title={state === "error" ? "failed to recompute" : "an earlier feature failed"}
        >
          !
        </span>
      ) : null}
      <EyeButton
        name={feature.name}
        shown={feature.visible !== false}
        onPress={() => void setVisible(["feature:" + feature.id], feature.visible === false)}
      />
    </li>
  );
}

function bodyIcon(row: BodyRow): { name: string; title?: string } {
  if (row.reference) return { name: "construction_plane", title: "Construction geometry" };
  if (row.sheetMetal)
    return row.sheetMetal.flat
      ? { name: "sheet_unfold", title: "Sheet metal (unfolded)" }
      : { name: "sheet_face", title: "Sheet metal" };
  return { name: row.surface ? "patch" : "extrude" };
}

function BodyRowView({ row }: { row: BodyRow }) {
  const renaming = useMainStore((s) => s.renamingBodyId === row.id);
  const hidden = useMainStore((s) => s.hidden["body:" + row.id] === true);
  const shownName = row.occurrenceId === null ? row.name : row.sourceName;
  const icon = bodyIcon(row);
  const openMenu = (x: number, y: number) => mainState().openBodyMenu(x, y, row.id);
  const rename = () => {
    if (row.featureId !== null) mainState().startRenamingBody(row.id);
  };
  return (
    <li
      data-body-row={row.id}
      data-body-feature={row.featureId ?? undefined}
      className="flex items-center gap-1 rounded-mark px-1 py-0.5"
    >
      <Icon name={icon.name} size={14} title={icon.title} />
      {renaming && row.featureId !== null ? (
        <RenameField
          label={"New name for " + shownName}
          initial={shownName}
          onDone={(name) => {
            mainState().stopRenamingBody();
            if (name !== null && name.trim() !== shownName)
              void renameBody(row.featureId!, row.sourceId, name);
          }}
        />
      ) : (
        <button
          type="button"
          title={row.occurrenceId === null ? undefined : row.sourceId + " in occurrence " + row.occurrenceId}
          onClick={() => selectBody(row.id)}
          onDoubleClick={() => row.featureId !== null && editFeature(row.featureId)}
          onKeyDown={rowKeys(rename, openMenu)}
          onContextMenu={(event) => {
            event.preventDefault();
            if (!isBodySelected(row.id)) selectBody(row.id);
            openMenu(event.clientX, event.clientY);
          }}
          className="zorvi-body-s min-w-0 flex-1 truncate text-left"
        >
          {shownName}
        </button>
      )}
      {row.featureId !== null && !row.surface && !row.reference ? (
        <BodyChip name={shownName} bodyId={row.id} />
      ) : null}
      <EyeButton
        name={shownName}
        shown={!hidden}
        onPress={() => {
          mainState().toggleHidden("body:" + row.id);
          void setVisible(["body:" + row.id], hidden);
        }}
      />
    </li>
  );
}

function SectionView({ section }: { section: Section }) {
  return (
    <Folder folderKey={section.key} label={section.label} count={section.rows.length} openAtStart>
      {section.rows.map((r) =>
        r.kind === "body" ? (
          <BodyRowView key={"b:" + r.row.id} row={r.row} />
        ) : (
          <FeatureRow key={"f:" + r.feature.id} feature={r.feature} inactive={r.inactive} />
        ),
      )}
    </Folder>
  );
}

function Origin({ path, filtering }: { path: string | null; filtering: boolean }) {
  const hidden = useMainStore((s) => s.hidden);
  if (filtering) return null;
  return (
    <Folder
      folderKey={(path === null ? "" : "occurrence:" + path + "/") + "folder:Origin"}
      label="Origin"
      openAtStart={false}
    >
      {ORIGIN_PLANES.map((plane) => {
        const key = originKey(path, plane);
        return (
          <li key={plane} className="zorvi-body-s flex items-center gap-1 px-1 py-0.5">
            <Icon name="construction_plane" size={14} />
            <span className="flex-1">{plane + " plane"}</span>
            <EyeButton
              name={plane + " plane"}
              shown={!hidden[key]}
              onPress={() => mainState().toggleHidden(key)}
            />
          </li>
        );
      })}
    </Folder>
  );
}

function LevelContents({
  node,
  filtering,
  facts,
}: {
  node: LevelNode;
  filtering: boolean;
  facts: OccurrenceFacts;
}) {
  return (
    <>
      <Origin path={node.path} filtering={filtering} />
      {node.children.map((child) =>
        child.path !== null && child.occurrence !== null ? (
          <OccurrenceRow
            key={child.key}
            node={{ ...child, path: child.path, occurrence: child.occurrence }}
            facts={facts}
          >
            <LevelContents node={child} filtering={filtering} facts={facts} />
          </OccurrenceRow>
        ) : null,
      )}
      {node.sections.map((section) => (
        <SectionView key={section.key} section={section} />
      ))}
    </>
  );
}

function Unplaced({ components }: { components: readonly Component[] }) {
  if (components.length === 0) return null;
  return (
    <Folder folderKey={UNPLACED_KEY} label={UNPLACED} count={components.length} openAtStart={false}>
      {components.map((component) => (
        <li key={component.id} className="flex items-center gap-1 px-1 py-0.5">
          <Icon name="component" size={14} />
          <button
            type="button"
            onDoubleClick={() => component.source == null && activateLevel(null, component.id)}
            onContextMenu={(event) => {
              event.preventDefault();
              mainState().openTreeMenu(event.clientX, event.clientY, component.id, null);
            }}
            className="zorvi-body-s min-w-0 flex-1 truncate text-left"
          >
            {component.name}
          </button>
        </li>
      ))}
    </Folder>
  );
}

/** Where the component being edited in context sits; each earlier name activates that level. */
function Breadcrumb() {
  const doc = useMainStore(shownDocument);
  const active = useMainStore((s) => s.activeComponent);
  const path = useMainStore((s) => s.activePath);
  if (!doc || active === null) return null;
  const labels = pathLabels(doc, path, doc.name?.trim() ? doc.name : ROOT_LABEL);
  const segments = path === null ? [] : path.split("/");
  const activateLevel = (level: number) => {
    if (level === 0) return currentSession()?.activate(null);
    const levelPath = segments.slice(0, level).join("/");
    const occurrence = occurrenceByPath(doc, levelPath);
    if (occurrence) currentSession()?.activate(occurrence.component_id, levelPath);
  };
  const leave = () => activateLevel(Math.max(0, labels.length - 2));
  return (
    <nav aria-label="Active component" className="zorvi-caption flex flex-wrap items-center gap-1">
      {labels.map((label, level) =>
        level < labels.length - 1 ? (
          <button
            key={level}
            type="button"
            onClick={() => activateLevel(level)}
            className="text-fg-muted hover:text-fg"
          >
            {label + " /"}
          </button>
        ) : (
          <span key={level} className="font-medium">
            {label}
          </span>
        ),
      )}
      <IconButton
        icon={<X size={12} />}
        label="Leave component"
        tip="Back to the parent"
        size="sq-xs"
        onPress={leave}
      />
    </nav>
  );
}

export function BrowserTree() {
  const doc = useMainStore(shownDocument);
  const docId = useMainStore((s) => s.docId);
  // A viewed branch's bodies go with its document.
  const mainQovr = useMainStore((s) => s.qovr);
  const branch = useSceneLayerStore((s) => s.branch);
  const qovr = branch ? branch.mesh : mainQovr;
  const statuses = useMainStore((s) => s.featureStatuses);
  const selection = useSelectionStore((s) => s.selection);
  const filter = useBrowserStore((s) => docBrowserState(s.docs, docId).filter);
  const dependencies = useBrowserStore((s) => (docId === null ? undefined : s.dependencies[docId]));
  const linkedConfigurations = useLinkedConfigurations();
  useDependencies();
  const box = useRef<HTMLDivElement>(null);
  useEffect(
    () =>
      implement("browser.filter", () => {
        const input = box.current?.querySelector("input");
        input?.focus();
        input?.select();
      }),
    [],
  );
  // The focused occurrence belongs to the document it was focused in.
  useEffect(() => useBrowserStore.getState().focus(null), [docId]);
  const metas = useMemo(() => (qovr?.bodies ?? []).map((b) => b.meta), [qovr]);
  const rows = useMemo(() => bodyRows(metas, doc), [metas, doc]);
  const tree = useMemo(
    () => (doc ? browserTree({ doc, bodies: rows, filter, produces }) : null),
    [doc, rows, filter],
  );
  const facts = useMemo<OccurrenceFacts>(
    () => ({
      failed: failedComponents(doc?.features, statuses),
      dependencies: dependencies?.components ?? {},
      linkedConfigurations,
      selectedPaths: selectedOccurrences(selection, metas),
    }),
    [doc, statuses, dependencies, linkedConfigurations, selection, metas],
  );
  if (!doc || !tree) return null;
  const filtering = filter.trim() !== "";
  const setFilter = (text: string) => {
    if (docId !== null) useBrowserStore.getState().update(docId, (s) => withFilter(s, text));
  };
  return (
    <nav
      aria-label="Browser"
      className="flex flex-col gap-1 p-2"
      onMouseDown={(event) => {
        const target = event.target as HTMLElement;
        if (target.closest("[data-eye], input")) return;
        // A right press keeps the selection, which the body menu acts on.
        if (event.button === 0) selectionState().clear();
        if (!target.closest("[data-occurrence-row], [data-joint-row]"))
          useBrowserStore.getState().focus(null);
        if (!target.closest("[data-feature-row]") && mainState().selectedFeatureId !== null)
          mainState().selectFeature(null);
      }}
    >
      <h2 className="zorvi-eyebrow">Browser</h2>
      <div
        ref={box}
        onKeyDown={(event) => {
          // Leaving the empty field is this Escape's whole work.
          if (event.key !== "Escape" || filter !== "") return;
          event.preventDefault();
          (event.target as HTMLElement).blur();
        }}
      >
        <SearchField
          aria-label="Filter the browser"
          placeholder={hintWithKeys("Filter", command("browser.filter")?.keys)}
          size="sm"
          value={filter}
          onChange={setFilter}
        />
      </div>
      <Breadcrumb />
      <ul>
        <li>
          <button
            type="button"
            aria-label={tree.root.name + ROOT_SUFFIX}
            onDoubleClick={() => activateLevel(null)}
            onContextMenu={(event) => {
              event.preventDefault();
              mainState().openTreeMenu(event.clientX, event.clientY, null, null);
            }}
            className="zorvi-body-s flex w-full items-center gap-1 px-1 py-0.5 text-left font-medium"
          >
            <Icon name="component" size={14} />
            <span className="truncate">{tree.root.name}</span>
          </button>
          <ul className="pl-2">
            <LevelContents node={tree.root} filtering={filtering} facts={facts} />
            <Slot name="browserJoints" />
            <Slot name="browserRoutes" />
            {tree.unplaced.length > 0 ? (
              <>
                <li role="separator" className="my-1 border-t border-hairline" />
                <Unplaced components={tree.unplaced} />
              </>
            ) : null}
            <Slot name="browserReports" />
          </ul>
          {tree.noMatches ? <p className="zorvi-body-s px-1 text-fg-subtle">{NO_MATCHES}</p> : null}
        </li>
      </ul>
    </nav>
  );
}

export const installBrowser = () => fillSlot("browser", BrowserTree);
