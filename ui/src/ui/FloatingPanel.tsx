// Floating panels: placed at a corner of their container, dragged by the
// header, resized by eight handles, and remembered under a persistence key.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { X } from "lucide-react";
import {
  besideRect,
  dragStarted,
  EDGES,
  layoutOf,
  minimumSize,
  reachableRect,
  readLayouts,
  resizedRect,
  restoredRect,
  storeLayout,
  type Edge,
  type Rect,
  type Size,
} from "../frame/dialogLayout";
import { pageStorage } from "../frame/layout";
import { IconButton } from "./Button";
import { cx, tv } from "./cx";

export type Placement = "top-right" | "top-left" | "bottom-right" | "bottom-left" | "top" | "center";

const place = tv({
  base: "absolute",
  variants: {
    placement: {
      "top-right": "top-3 right-3",
      "top-left": "top-3 left-3",
      "bottom-right": "right-3 bottom-3",
      "bottom-left": "bottom-3 left-3",
      top: "top-3 left-1/2 -translate-x-1/2",
      center: "top-1/2 left-1/2 -translate-1/2",
    },
  },
});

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

interface Offset {
  x: number;
  y: number;
  width?: number;
  height?: number;
}

function containerSize(element: HTMLElement | null): Size {
  const parent = element?.offsetParent as HTMLElement | null;
  return parent
    ? { width: parent.clientWidth, height: parent.clientHeight }
    : { width: innerWidth, height: innerHeight };
}

/** The panel's rectangle in its container, and where it would stand without an offset. */
function measure(element: HTMLElement, offset: Offset): { rect: Rect; natural: Rect } {
  const parent = element.offsetParent as HTMLElement | null;
  const box = element.getBoundingClientRect();
  const origin = parent?.getBoundingClientRect() ?? { left: 0, top: 0 };
  const rect = {
    left: box.left - origin.left,
    top: box.top - origin.top,
    width: box.width,
    height: box.height,
  };
  return { rect, natural: { ...rect, left: rect.left - offset.x, top: rect.top - offset.y } };
}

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
  className?: string;
  children?: ReactNode;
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
  className,
  children,
}: FloatingPanelProps) {
  const ref = useRef<HTMLElement>(null);
  const [offset, setOffsetState] = useState<Offset>({ x: 0, y: 0 });
  const offsetRef = useRef(offset);
  const setOffset = useCallback((next: Offset) => {
    offsetRef.current = next;
    setOffsetState(next);
  }, []);
  const natural = useRef<Rect | null>(null);

  const applyRect = useCallback(
    (rect: Rect, base: Rect, keepSize: Offset) =>
      setOffset({
        x: rect.left - base.left,
        y: rect.top - base.top,
        width: keepSize.width,
        height: keepSize.height,
      }),
    [setOffset],
  );

  // Restore the remembered layout (fully inside), or step aside of `beside`.
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const { natural: base } = measure(element, { x: 0, y: 0 });
    natural.current = base;
    const stored = layoutKey ? readLayouts(pageStorage())[layoutKey] : undefined;
    const container = containerSize(element);
    if (stored) {
      const rect = restoredRect(base, stored, container);
      setOffset({
        x: rect.left - base.left,
        y: rect.top - base.top,
        width: stored.width !== undefined ? rect.width : undefined,
        height: stored.height !== undefined ? rect.height : undefined,
      });
      return;
    }
    const other = beside ? document.getElementById(beside) : null;
    if (other) {
      const parentBox = (element.offsetParent as HTMLElement | null)?.getBoundingClientRect() ?? {
        left: 0,
        top: 0,
      };
      const box = other.getBoundingClientRect();
      const moved = besideRect(
        base,
        {
          left: box.left - parentBox.left,
          top: box.top - parentBox.top,
          width: box.width,
          height: box.height,
        },
        container,
      );
      if (moved !== base) setOffset({ x: moved.left - base.left, y: moved.top - base.top });
    }
  }, [layoutKey, beside, setOffset]);

  // Keep the panel reachable when the window or its container changes size.
  useEffect(() => {
    const element = ref.current;
    const parent = element?.offsetParent;
    if (!element || !parent) return;
    const observer = new ResizeObserver(() => {
      const current = offsetRef.current;
      const { rect, natural: base } = measure(element, current);
      const kept = reachableRect(rect, containerSize(element));
      if (kept.left !== rect.left || kept.top !== rect.top) applyRect(kept, base, current);
    });
    observer.observe(parent);
    return () => observer.disconnect();
  }, [applyRect]);

  const remember = useCallback(
    (rect: Rect) => {
      if (!layoutKey || !natural.current) return;
      storeLayout(pageStorage(), layoutKey, layoutOf(natural.current, rect));
    },
    [layoutKey],
  );

  const track = useCallback(
    (event: React.PointerEvent, onMove: (dx: number, dy: number) => Rect | null) => {
      const startX = event.clientX;
      const startY = event.clientY;
      let last: Rect | null = null;
      const move = (e: PointerEvent) => {
        last = onMove(e.clientX - startX, e.clientY - startY) ?? last;
      };
      const end = () => {
        removeEventListener("pointermove", move);
        removeEventListener("pointerup", end);
        removeEventListener("pointercancel", end);
        if (last) remember(last);
      };
      addEventListener("pointermove", move);
      addEventListener("pointerup", end);
      addEventListener("pointercancel", end);
    },
    [remember],
  );

  const onHeaderDown = (event: React.PointerEvent) => {
    const element = ref.current;
    if (event.button !== 0 || !element || (event.target as Element).closest(NOT_A_HANDLE)) return;
    const start = offsetRef.current;
    const { rect, natural: base } = measure(element, start);
    let dragging = false;
    track(event, (dx, dy) => {
      if (!dragging && !dragStarted(dx, dy)) return null;
      dragging = true;
      const next = reachableRect(
        { ...rect, left: rect.left + dx, top: rect.top + dy },
        containerSize(element),
      );
      applyRect(next, base, start);
      return next;
    });
  };

  const onHandleDown = (edge: Edge) => (event: React.PointerEvent) => {
    const element = ref.current;
    if (event.button !== 0 || !element) return;
    event.preventDefault();
    event.stopPropagation();
    const start = offsetRef.current;
    const { rect, natural: base } = measure(element, start);
    const min = minimumSize(natural.current ?? rect, minSize);
    track(event, (dx, dy) => {
      const next = resizedRect(rect, edge, dx, dy, min);
      setOffset({ x: next.left - base.left, y: next.top - base.top, width: next.width, height: next.height });
      return next;
    });
  };

  const reset = (event: React.MouseEvent) => {
    if ((event.target as Element).closest(NOT_A_HANDLE)) return;
    setOffset({ x: 0, y: 0 });
    if (layoutKey) storeLayout(pageStorage(), layoutKey, null);
  };

  return (
    <section
      ref={ref}
      role="dialog"
      aria-label={label ?? (typeof title === "string" ? title : undefined)}
      data-testid={testId}
      data-layout-key={layoutKey}
      className={cx(
        place({ placement }),
        "z-30 flex max-h-[calc(100%-24px)] w-[340px] flex-col rounded-surface bg-card text-fg shadow-float",
        className,
      )}
      style={{
        transform: `translate(${offset.x}px, ${offset.y}px)`,
        width: offset.width,
        height: offset.height,
      }}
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
      <div className="zorvi-body zorvi-scrollbar min-h-0 flex-1 overflow-auto p-3">{children}</div>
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
