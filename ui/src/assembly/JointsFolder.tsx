// The Joints folder of the browser tree: one row per stored joint with its
// value, its "limit" badge, Animate/Stop and Delete, a warning mark over the
// joints that failed or are over-constrained, and the row keys (F2 renames,
// Alt+Enter edits, the context-menu key or Shift+F10 opens the joint menu).
import { useEffect, useMemo, type KeyboardEvent } from "react";
import { ChevronDown, ChevronRight, Play, Square, Trash2 } from "lucide-react";
import { docBrowserState, useBrowserStore, withOpen } from "../browser/browserStore";
import { useFolder } from "../browser/rows";
import { Icon } from "../icons/Icon";
import { useMainStore } from "../store";
import { cx } from "../ui/cx";
import { assemblySession } from "./assemblySession";
import { assemblyState, useAssemblyStore } from "./assemblyStore";
import { folderWarning, jointRows, type JointRow } from "./jointMarkers";

export const JOINTS_FOLDER = { label: "Joints", key: "folder:Joints", limit: "limit" } as const;

const below = (element: HTMLElement) => {
  const box = element.getBoundingClientRect();
  return { x: box.left, y: box.bottom };
};

function rowKeys(row: JointRow) {
  return (event: KeyboardEvent<HTMLElement>) => {
    const at = below(event.currentTarget);
    if (event.key === "F2") assemblyState().set({ renaming: { ...at, jointId: row.id } });
    else if (event.key === "Enter" && event.altKey) assemblySession().joints.edit(row.id);
    else if (event.key === "ContextMenu" || (event.shiftKey && event.key === "F10"))
      assemblyState().set({ jointMenu: { ...at, jointId: row.id } });
    else return;
    event.preventDefault();
  };
}

function JointRowView({ row }: { row: JointRow }) {
  const selected = useAssemblyStore((s) => s.selectedJoint === row.id);
  const animating = useAssemblyStore((s) => s.animating === row.id);
  const session = assemblySession();
  return (
    <li
      data-joint-row={row.id}
      data-referenced={row.referenced || undefined}
      className={cx(
        "flex items-center gap-1 rounded-mark px-1 py-0.5",
        selected && "bg-selected text-on-selected",
        row.referenced && !selected && "bg-press",
        row.suppressed && "opacity-45",
      )}
    >
      <Icon name="joint" size={14} />
      <button
        type="button"
        title={row.title}
        onClick={() => assemblyState().set({ selectedJoint: row.id })}
        onDoubleClick={() => session.joints.edit(row.id)}
        onKeyDown={rowKeys(row)}
        onContextMenu={(event) => {
          event.preventDefault();
          assemblyState().set({
            selectedJoint: row.id,
            jointMenu: { x: event.clientX, y: event.clientY, jointId: row.id },
          });
        }}
        className={cx(
          "zorvi-body-s min-w-0 flex-1 truncate text-left",
          row.suppressed && "line-through",
          row.problem !== null && "text-danger",
        )}
      >
        {row.name}
      </button>
      {row.value ? <span className="zorvi-caption text-fg-muted">{row.value}</span> : null}
      {row.atLimit ? (
        <span className="zorvi-caption rounded-mark bg-raised px-1 text-warn">{JOINTS_FOLDER.limit}</span>
      ) : null}
      {row.animatable ? (
        <button
          type="button"
          aria-label={(animating ? "Stop " : "Animate ") + row.name}
          title={animating ? "Stop" : "Animate"}
          className="rounded-mark p-0.5 text-fg-subtle hover:text-fg"
          onClick={() => (animating ? session.stopAnimation() : void session.animate(row.id))}
        >
          {animating ? <Square size={12} aria-hidden /> : <Play size={12} aria-hidden />}
        </button>
      ) : null}
      <button
        type="button"
        aria-label={"Delete " + row.name}
        title="Delete"
        className="rounded-mark p-0.5 text-fg-subtle hover:text-danger"
        onClick={() => void session.joints.remove(row.id)}
      >
        <Trash2 size={12} aria-hidden />
      </button>
    </li>
  );
}

export function JointsFolder() {
  const doc = useMainStore((s) => s.document);
  const docId = useMainStore((s) => s.docId);
  const { status, preview, selectedJoint } = useAssemblyStore();
  const focusedPath = useBrowserStore((s) => s.focusedPath);
  const rows = useMemo(
    () => jointRows(doc, status, preview, new Set(focusedPath === null ? [] : [focusedPath])),
    [doc, status, preview, focusedPath],
  );
  const [open, toggle] = useFolder(JOINTS_FOLDER.key, false);
  // The folder opens to show the selected joint, or the joints of the focused occurrence.
  const reveal = rows.some((r) => r.id === selectedJoint || r.referenced);
  useEffect(() => {
    if (!reveal || docId === null) return;
    const state = docBrowserState(useBrowserStore.getState().docs, docId);
    if (state.open[JOINTS_FOLDER.key] !== true)
      useBrowserStore.getState().update(docId, (s) => withOpen(s, JOINTS_FOLDER.key, true));
  }, [reveal, docId, selectedJoint, focusedPath]);
  if (rows.length === 0) return null;
  const warning = folderWarning(rows);
  return (
    <li data-joints-folder>
      <button
        type="button"
        aria-expanded={open}
        onClick={toggle}
        className="zorvi-body-s flex w-full items-center gap-1 rounded-mark px-1 py-0.5 text-left text-fg-muted hover:bg-press"
      >
        {open ? <ChevronDown size={12} aria-hidden /> : <ChevronRight size={12} aria-hidden />}
        <span className="flex-1 truncate">{JOINTS_FOLDER.label}</span>
        {warning ? (
          <span title={warning.tooltip} className="zorvi-caption text-warn">
            <span aria-hidden>{warning.mark}</span>
            <span className="sr-only">{warning.label}</span>
          </span>
        ) : null}
        <span className="zorvi-caption text-fg-subtle">{rows.length}</span>
      </button>
      {open ? (
        <ul className="pl-3">
          {rows.map((row) => (
            <JointRowView key={row.id} row={row} />
          ))}
        </ul>
      ) : null}
    </li>
  );
}
