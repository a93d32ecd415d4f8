// The browser sidebar with its resize handle; on phone and tablet a drawer
// over the viewport, hidden until the header's "Browser" toggle opens it.
import { useRef } from "react";
import {
  useMainStore,
  clampSidebarWidth,
  drawerWidth,
  SIDEBAR_MIN,
  type LayoutClass,
  useFrameStore,
  frameState,
} from "../store";
import { cx } from "../ui/cx";
import { Slot, type SlotName } from "../registry/slots";

const KEY_STEP = 16;

function browserSlot(workspace: string): SlotName {
  if (workspace === "FEA") return "studyBrowser";
  if (workspace === "Print") return "printBrowser";
  return "browser";
}

function ResizeHandle({ width, windowWidth }: { width: number; windowWidth: number }) {
  const start = useRef<{ x: number; width: number } | null>(null);
  const resize = (next: number) => frameState().setSidebarWidth(clampSidebarWidth(next, windowWidth));
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label="Resize browser"
      aria-valuenow={width}
      aria-valuemin={SIDEBAR_MIN}
      aria-valuemax={clampSidebarWidth(Infinity, windowWidth)}
      tabIndex={0}
      className="group relative z-10 -mx-1 w-2 shrink-0 cursor-col-resize touch-none outline-none"
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.currentTarget.setPointerCapture(event.pointerId);
        start.current = { x: event.clientX, width };
      }}
      onPointerMove={(event) => {
        if (start.current) resize(start.current.width + event.clientX - start.current.x);
      }}
      onPointerUp={() => (start.current = null)}
      onPointerCancel={() => (start.current = null)}
      onKeyDown={(event) => {
        if (event.key === "ArrowLeft") resize(width - KEY_STEP);
        else if (event.key === "ArrowRight") resize(width + KEY_STEP);
        else return;
        event.preventDefault();
      }}
    >
      <span className="absolute inset-y-0 left-1/2 w-px bg-rule group-hover:bg-focus group-focus-visible:bg-focus" />
    </div>
  );
}

export function Sidebar({ layout, windowWidth }: { layout: LayoutClass; windowWidth: number }) {
  const stored = useFrameStore((s) => s.sidebarWidth);
  const drawerOpen = useFrameStore((s) => s.drawerOpen);
  const workspace = useMainStore((s) => s.workspace);
  const drawer = layout !== "desktop";
  if (drawer && !drawerOpen) return null;
  const width = drawer ? drawerWidth(stored, windowWidth) : clampSidebarWidth(stored, windowWidth);
  return (
    <>
      <aside
        aria-label="Browser"
        data-drawer={drawer || undefined}
        className={cx(
          "zorvi-scrollbar flex shrink-0 flex-col overflow-auto bg-surface",
          drawer && "absolute inset-y-0 left-0 z-40 shadow-overlay",
        )}
        style={{ width }}
      >
        <Slot name={browserSlot(workspace)} />
      </aside>
      {drawer ? null : <ResizeHandle width={width} windowWidth={windowWidth} />}
    </>
  );
}
