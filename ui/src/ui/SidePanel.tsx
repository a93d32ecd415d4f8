// A side panel at the right of the frame (notes, the assistant, change sets,
// versions …): a header with the title, actions and a close button, and a
// scrolling body. On a desktop window it stands beside the view with a resize
// handle and remembers its width; on a tablet it lies over the view, on a
// phone it fills the window.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { X } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { pageStorage } from "../base/storage";
import {
  clampSidebarWidth,
  layoutClass,
  frameState,
  useFrameStore,
  keyedWidth,
  PANEL_DEFAULT,
  PANEL_MIN,
  placePanels,
  readPanelWidth,
  SIDE_PANEL_ORDER,
  writePanelWidth,
  type PanelPlace,
  type SidePanelId,
} from "../store";
import { IconButton } from "./Button";
import { cx } from "./cx";
import { ErrorBoundary } from "./ErrorBoundary";
import { useWindowWidth } from "./useWindowWidth";

export const RESIZE_HINT = "Drag to resize, double-click to reset";

export interface SidePanelProps {
  id: SidePanelId;
  /** The panel's name ("Notes"), also its accessible name. */
  label: string;
  title: ReactNode;
  actions?: ReactNode;
  closeLabel?: string;
  onClose(): void;
  defaultWidth?: number;
  children: ReactNode;
}

/** Where this panel stands among the open ones, following window, sidebar and the others. */
function usePlace(id: SidePanelId, wanted: number): PanelPlace {
  const windowWidth = useWindowWidth();
  const sidebar = useFrameStore((s) => s.sidebarWidth);
  const widths = useFrameStore(useShallow((s) => s.panelWidths));
  const open = SIDE_PANEL_ORDER.filter((p) => p === id || widths[p] !== undefined).map((p) => ({
    id: p,
    wanted: p === id ? wanted : widths[p],
  }));
  const shownSidebar = layoutClass(windowWidth) === "desktop" ? clampSidebarWidth(sidebar, windowWidth) : 0;
  return placePanels(open, windowWidth, shownSidebar)[open.findIndex((p) => p.id === id)];
}

function ResizeHandle({
  label,
  place,
  resize,
  commit,
  reset,
}: {
  label: string;
  place: PanelPlace;
  resize(width: number): void;
  commit(width: number): void;
  reset(): void;
}) {
  const drag = useRef<{ x: number; width: number; next: number; frame: number | null } | null>(null);
  const clamp = (w: number) => Math.round(Math.min(place.max, Math.max(PANEL_MIN, w)));
  const end = () => {
    const d = drag.current;
    if (!d) return;
    if (d.frame !== null) cancelAnimationFrame(d.frame);
    drag.current = null;
    commit(d.next);
  };
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label={"Resize " + label.toLowerCase()}
      aria-valuenow={place.width}
      aria-valuemin={PANEL_MIN}
      aria-valuemax={place.max}
      title={RESIZE_HINT}
      tabIndex={0}
      className="group relative z-10 -mx-1 w-2 shrink-0 cursor-col-resize touch-none outline-none"
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.currentTarget.setPointerCapture(event.pointerId);
        drag.current = { x: event.clientX, width: place.width, next: place.width, frame: null };
      }}
      onPointerMove={(event) => {
        const d = drag.current;
        if (!d) return;
        // The handle is the panel's left edge: moving it left widens the panel.
        d.next = clamp(d.width + d.x - event.clientX);
        if (d.frame === null)
          d.frame = requestAnimationFrame(() => {
            if (drag.current !== d) return;
            d.frame = null;
            resize(d.next);
          });
      }}
      onPointerUp={end}
      onPointerCancel={end}
      onDoubleClick={reset}
      onKeyDown={(event) => {
        const next = keyedWidth(event.key, event.shiftKey, place.width, place.max);
        if (next === null) return;
        event.preventDefault();
        commit(next);
      }}
    >
      <span className="absolute inset-y-0 left-1/2 w-px bg-rule group-hover:bg-focus group-focus-visible:bg-focus" />
    </div>
  );
}

export function SidePanel({
  id,
  label,
  title,
  actions,
  closeLabel = "Close",
  onClose,
  defaultWidth = PANEL_DEFAULT,
  children,
}: SidePanelProps) {
  const [wanted, setWanted] = useState(() => readPanelWidth(pageStorage(), id, defaultWidth));
  const place = usePlace(id, wanted);

  useEffect(() => frameState().setPanelWidth(id, wanted), [id, wanted]);
  useEffect(() => () => frameState().setPanelWidth(id, null), [id]);

  const commit = (width: number) => {
    setWanted(width);
    writePanelWidth(pageStorage(), id, width);
  };
  const reset = () => {
    setWanted(defaultWidth);
    writePanelWidth(pageStorage(), id, null);
  };

  return (
    <div
      className={cx("flex shrink-0", place.overlay && "absolute inset-y-0 right-0 z-30 shadow-overlay")}
      data-panel={id}
    >
      {place.resizable ? (
        <ResizeHandle label={label} place={place} resize={setWanted} commit={commit} reset={reset} />
      ) : null}
      <aside
        aria-label={label}
        className="flex min-h-0 flex-col border-l border-hairline bg-surface"
        style={{ width: place.width }}
      >
        <header className="flex min-h-10 shrink-0 items-center gap-2 border-b border-hairline px-3 py-1.5">
          <div className="min-w-0 flex-1">{title}</div>
          {actions}
          <IconButton
            icon={<X size={16} />}
            label={closeLabel}
            tip={closeLabel}
            size="sq-sm"
            onPress={onClose}
          />
        </header>
        <div className="zorvi-scrollbar min-h-0 flex-1 overflow-auto">
          <ErrorBoundary what={`The panel "${label}"`}>{children}</ErrorBoundary>
        </div>
      </aside>
    </div>
  );
}
