// Floating panels: placed at a corner of the area the frame gives them (the
// viewport's, wherever the panel is mounted) a gap clear of the panels opened
// before them and of the controls standing in that area (the navigation bar),
// also when one of those grows later, and no wider or taller than the room they
// have there; dragged by the header, resized by eight handles, kept inside that
// area, and remembered under a persistence key as an offset from their natural
// place and a size.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { X } from "lucide-react";
import {
  besideRect,
  clearOfOthers,
  dragStarted,
  EDGES,
  fittedSize,
  insideRect,
  layoutOf,
  MIN_SIZE_CAP,
  minimumSize,
  naturalRect,
  reachableRect,
  readLayouts,
  rectOf,
  resizedRect,
  restoredRect,
  roomAt,
  roomIn,
  storeLayout,
  tooClose,
  type Edge,
  type PanelLayout,
  type Placement,
  type Rect,
  type Size,
} from "./dialogLayout";
import { pageStorage } from "../base/storage";
import { areasKeptClear, panelArea, panelMoved, panelOpened, panelsBefore } from "./floatingPanels";
import { IconButton } from "./Button";
import { cx } from "./cx";
import { ErrorBoundary } from "./ErrorBoundary";

export type { Placement };

/** Controls inside the header that take the pointer themselves. */
const NOT_A_HANDLE = [
  "button",
  "a",
  "input",
  "select",
  "textarea",
  "label",
  "[role=checkbox]",
  "[role=switch]",
  "[role=tab]",
  "[role=combobox]",
  "[role=slider]",
  "[role=textbox]",
  "[contenteditable=true]",
  "[data-no-drag]",
].join(",");

const HANDLE_CLASS: Record<Edge, string> = {
  n: "top-0 inset-x-2 h-1.5 cursor-ns-resize",
  s: "bottom-0 inset-x-2 h-1.5 cursor-ns-resize",
  e: "right-0 inset-y-2 w-1.5 cursor-ew-resize",
  w: "left-0 inset-y-2 w-1.5 cursor-ew-resize",
  ne: "top-0 right-0 size-2.5 cursor-nesw-resize",
  sw: "bottom-0 left-0 size-2.5 cursor-nesw-resize",
  nw: "top-0 left-0 size-2.5 cursor-nwse-resize",
  se: "bottom-0 right-0 size-2.5 cursor-nwse-resize",
};

export interface FloatingPanelProps {
  title: ReactNode;
  /** Accessible name; the title when it is text. */
  label?: string;
  layoutKey?: string;
  placement?: Placement;
  onClose?: () => void;
  closeLabel?: string;
  footer?: ReactNode;
  /** The id of an element the panel should not cover when first opened. */
  beside?: string;
  minSize?: Partial<Size>;
  testId?: string;
  /** A modal panel over a backdrop of its own is placed in the whole backdrop, not the viewport's area. */
  overAll?: boolean;
  /** What the panel shows now (a tab, a create or edit mode), as its "data-mode". */
  mode?: string;
  className?: string;
  children?: ReactNode;
}

interface Geometry {
  /** The size of the area the panel is placed in; rectangles are in its coordinates. */
  container: Size;
  /** Where that area begins in the panel's offset parent. */
  origin: { left: number; top: number };
  /** The panel's own size as its content and class give it (before any resize). */
  natural: Size;
}

/** A panel's name for its failure message ("The panel" when its title is not text). */
const panelName = (name: ReactNode) =>
  typeof name === "string" && name !== "" ? `The panel "${name}"` : "The panel";

function sizeOf(element: Element): Size {
  const box = element.getBoundingClientRect();
  return { width: box.width, height: box.height };
}

/** Where the panel's offset parent lays out its content, on the page. */
function contentOrigin(parent: Element): { left: number; top: number } {
  const box = parent.getBoundingClientRect();
  return { left: box.left + parent.clientLeft, top: box.top + parent.clientTop };
}

/**
 * The part of the offset parent the panel is placed in: the frame's panel area where it lies
 * in the parent, else the whole parent.
 */
function areaIn(parent: Element, overAll: boolean): Rect {
  const whole = { left: 0, top: 0, width: parent.clientWidth, height: parent.clientHeight };
  const element = overAll ? null : panelArea();
  if (!element) return whole;
  const origin = contentOrigin(parent);
  const box = element.getBoundingClientRect();
  const left = Math.max(box.left - origin.left, 0);
  const top = Math.max(box.top - origin.top, 0);
  const right = Math.min(box.right - origin.left, whole.width);
  const bottom = Math.min(box.bottom - origin.top, whole.height);
  if (right - left < 1 || bottom - top < 1) return whole;
  return { left, top, width: right - left, height: bottom - top };
}

export function FloatingPanel({
  title,
  label,
  layoutKey,
  placement = "top-right",
  onClose,
  closeLabel = "Close",
  footer,
  beside,
  minSize,
  testId,
  overAll = false,
  mode,
  className,
  children,
}: FloatingPanelProps) {
  const ref = useRef<HTMLElement>(null);
  const [layout, setLayoutState] = useState<PanelLayout>({ x: 0, y: 0 });
  const [geometry, setGeometry] = useState<Geometry | null>(null);
  // How tall a panel the corner rule placed may grow where it stands (none for the others).
  const [room, setRoom] = useState<number | null>(null);
  const live = useRef({ layout, geometry });
  const closeRef = useRef(onClose);
  useEffect(() => {
    closeRef.current = onClose;
  });
  // Whether the panel stands where the corner rule put it: not remembered, opened beside an
  // element, moved or resized by the user. Such a panel keeps clear of those opened before it
  // and of the controls in its area.
  const cornerPlaced = useRef(true);
  const measureRef = useRef<(() => void) | null>(null);

  // Open panels keep clear of each other, and Escape closes the last one opened.
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    return panelOpened({
      element,
      overAll,
      close: () => closeRef.current,
      placeAgain: () => measureRef.current?.(),
    });
  }, [overAll]);
  const setLayout = useCallback((next: PanelLayout) => {
    live.current.layout = next;
    setLayoutState(next);
  }, []);

  /** The natural rectangle now, and the panel's rectangle under a layout. */
  const rects = useCallback(
    (current: PanelLayout) => {
      const g = live.current.geometry;
      if (!g) return null;
      const natural = naturalRect(placement, g.natural, g.container);
      return { natural, rect: rectOf(natural, current) };
    },
    [placement],
  );

  // Measure, restore the remembered layout (fully inside), step aside of
  // `beside` or keep clear of what stands in the area; then follow the
  // container's and the content's size.
  useLayoutEffect(() => {
    const element = ref.current;
    const parent = element?.offsetParent;
    if (!element || !parent) return;
    const measure = () => {
      const keep = live.current.layout;
      const area = areaIn(parent, overAll);
      // Its class may make the panel wider than the area (until it is drawn at its place, or
      // once the window narrowed): it is placed at the size it is drawn at.
      const own = fittedSize(sizeOf(element), area);
      const natural = {
        width: keep.width === undefined ? own.width : (live.current.geometry?.natural.width ?? own.width),
        height:
          keep.height === undefined ? own.height : (live.current.geometry?.natural.height ?? own.height),
      };
      const next = {
        container: { width: area.width, height: area.height },
        origin: { left: area.left, top: area.top },
        natural,
      };
      const first = live.current.geometry === null;
      live.current.geometry = next;
      setGeometry(next);
      const found = rects(keep);
      if (!found) return;
      // Page rectangles in the area's coordinates.
      const page = contentOrigin(parent);
      const inArea = (box: Rect): Rect => ({
        ...box,
        left: box.left - page.left - area.left,
        top: box.top - page.top - area.top,
      });
      // What the panel keeps clear of: the panels opened before it and the area's controls.
      const avoided = () => (overAll ? [] : [...panelsBefore(element), ...areasKeptClear()].map(inArea));
      if (first) {
        const stored = layoutKey ? readLayouts(pageStorage())[layoutKey] : undefined;
        if (stored) {
          cornerPlaced.current = false;
          setRoom(null);
          const rect = restoredRect(found.natural, stored, next.container);
          setLayout({
            x: rect.left - found.natural.left,
            y: rect.top - found.natural.top,
            ...(stored.width !== undefined ? { width: rect.width } : {}),
            ...(stored.height !== undefined ? { height: rect.height } : {}),
          });
          return;
        }
        const other = beside ? document.getElementById(beside) : null;
        if (other) {
          cornerPlaced.current = false;
          setRoom(null);
          const placed = besideRect(found.natural, inArea(other.getBoundingClientRect()), next.container);
          if (placed.left !== found.natural.left || placed.top !== found.natural.top)
            setLayout({ x: placed.left - found.natural.left, y: placed.top - found.natural.top });
          return;
        }
      }
      const others = cornerPlaced.current ? avoided() : [];
      let rect = found.rect;
      if (others.some((other) => tooClose(found.rect, other))) {
        // Opened, or something it keeps clear of grew (its content came) or moved up to it: it
        // steps aside.
        rect = clearOfOthers(found.natural, placement, others, next.container);
        setLayout({ x: rect.left - found.natural.left, y: rect.top - found.natural.top });
      } else if (!first) {
        const kept = reachableRect(found.rect, next.container);
        if (kept.left !== found.rect.left || kept.top !== found.rect.top) {
          setLayout({ ...keep, x: kept.left - found.natural.left, y: kept.top - found.natural.top });
          rect = kept;
        }
      }
      setRoom(cornerPlaced.current ? roomAt(rect, placement, others, next.container) : null);
    };
    measure();
    measureRef.current = measure;
    const observer = new ResizeObserver(measure);
    observer.observe(parent);
    observer.observe(element);
    const area = panelArea();
    if (area) observer.observe(area);
    return () => {
      observer.disconnect();
      measureRef.current = null;
    };
  }, [layoutKey, beside, placement, overAll, rects, setLayout]);

  const track = useCallback(
    (event: React.PointerEvent, onMove: (dx: number, dy: number) => PanelLayout | null) => {
      const startX = event.clientX;
      const startY = event.clientY;
      let moved = false;
      const move = (e: PointerEvent) => {
        const next = onMove(e.clientX - startX, e.clientY - startY);
        if (next) {
          moved = true;
          cornerPlaced.current = false;
          setRoom(null);
          setLayout(next);
        }
      };
      const end = () => {
        removeEventListener("pointermove", move);
        removeEventListener("pointerup", end);
        removeEventListener("pointercancel", end);
        const found = rects(live.current.layout);
        if (!moved || !found) return;
        // Let go partly outside the area, the panel comes back fully inside it.
        const inside = insideRect(found.rect, live.current.geometry!.container);
        if (
          inside.left !== found.rect.left ||
          inside.top !== found.rect.top ||
          inside.width !== found.rect.width ||
          inside.height !== found.rect.height
        ) {
          const { layout } = live.current;
          setLayout({
            x: inside.left - found.natural.left,
            y: inside.top - found.natural.top,
            ...(layout.width !== undefined ? { width: inside.width } : {}),
            ...(layout.height !== undefined ? { height: inside.height } : {}),
          });
        }
        if (layoutKey) storeLayout(pageStorage(), layoutKey, layoutOf(found.natural, inside));
      };
      addEventListener("pointermove", move);
      addEventListener("pointerup", end);
      addEventListener("pointercancel", end);
    },
    [layoutKey, rects, setLayout],
  );

  const onHeaderDown = (event: React.PointerEvent) => {
    const start = rects(live.current.layout);
    if (event.button !== 0 || !start || (event.target as Element).closest(NOT_A_HANDLE)) return;
    const keep = live.current.layout;
    let dragging = false;
    track(event, (dx, dy) => {
      if (!dragging && !dragStarted(dx, dy)) return null;
      dragging = true;
      const container = live.current.geometry!.container;
      const next = reachableRect(
        { ...start.rect, left: start.rect.left + dx, top: start.rect.top + dy },
        container,
      );
      return { ...keep, x: next.left - start.natural.left, y: next.top - start.natural.top };
    });
  };

  const onHandleDown = (edge: Edge) => (event: React.PointerEvent) => {
    const start = rects(live.current.layout);
    if (event.button !== 0 || !start) return;
    event.preventDefault();
    event.stopPropagation();
    const min = minimumSize(live.current.geometry!.natural, minSize);
    track(event, (dx, dy) => {
      const next = resizedRect(start.rect, edge, dx, dy, min);
      return {
        x: next.left - start.natural.left,
        y: next.top - start.natural.top,
        width: next.width,
        height: next.height,
      };
    });
  };

  const reset = (event: React.MouseEvent) => {
    if ((event.target as Element).closest(NOT_A_HANDLE)) return;
    cornerPlaced.current = false;
    setRoom(null);
    setLayout({ x: 0, y: 0 });
    if (layoutKey) storeLayout(pageStorage(), layoutKey, null);
  };

  // Until measured the panel stands at its natural corner by its classes.
  const rect: Rect | null = geometry
    ? rectOf(naturalRect(placement, geometry.natural, geometry.container), layout)
    : null;
  const origin = geometry?.origin ?? { left: 0, top: 0 };
  // Once the page shows the panel's new place, the panels opened after it at its corner look
  // again at theirs.
  const [placedLeft, placedTop, placedWidth, placedHeight] = rect
    ? [rect.left, rect.top, rect.width, rect.height]
    : [];
  useLayoutEffect(() => {
    if (ref.current && placedLeft !== undefined) panelMoved(ref.current);
  }, [placedLeft, placedTop, placedWidth, placedHeight]);
  return (
    <section
      ref={ref}
      role="dialog"
      aria-label={label ?? (typeof title === "string" ? title : undefined)}
      data-testid={testId}
      data-layout-key={layoutKey}
      data-mode={mode}
      className={cx(
        "absolute z-30 flex max-h-[calc(100%-24px)] w-[340px] flex-col rounded-surface bg-card text-fg shadow-float",
        rect ? "" : "invisible top-3 right-3",
        className,
      )}
      style={
        rect
          ? {
              left: origin.left + rect.left,
              top: origin.top + rect.top,
              width: layout.width,
              height: layout.height,
              maxWidth: layout.width === undefined ? roomIn(geometry!.container).width : "none",
              maxHeight:
                layout.height === undefined
                  ? Math.min(
                      roomIn(geometry!.container).height,
                      Math.max(room ?? Infinity, MIN_SIZE_CAP.height),
                    )
                  : "none",
            }
          : undefined
      }
    >
      <header
        className="flex cursor-grab items-center gap-2 border-b border-hairline py-1.5 pr-1.5 pl-3 select-none active:cursor-grabbing"
        onPointerDown={onHeaderDown}
        onDoubleClick={reset}
      >
        <h2 className="zorvi-title min-w-0 flex-1 truncate">{title}</h2>
        {onClose ? (
          <IconButton icon={<X size={16} />} label={closeLabel} size="sq-sm" onPress={onClose} />
        ) : null}
      </header>
      <div className="zorvi-body zorvi-scrollbar min-h-0 flex-1 overflow-auto p-3">
        <ErrorBoundary what={panelName(label ?? title)}>{children}</ErrorBoundary>
      </div>
      {footer ? (
        <footer className="flex justify-end gap-2 border-t border-hairline px-3 py-2">{footer}</footer>
      ) : null}
      {EDGES.map((edge) => (
        <span
          key={edge}
          aria-hidden
          className={cx("absolute touch-none", HANDLE_CLASS[edge])}
          onPointerDown={onHandleDown(edge)}
        />
      ))}
    </section>
  );
}
