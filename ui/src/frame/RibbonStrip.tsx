// The ribbon's strip: scrolls sideways, and a vertical wheel over it scrolls
// it sideways too (16 px per line in line mode) when it overflows.
import { useEffect, useRef } from "react";
import { useMainStore, useFrameStore } from "../store";
import { Slot } from "../registry/slots";

export const WHEEL_LINE_PX = 16;

/** How far a wheel event moves the strip sideways, or none when it should scroll as it is. */
export function sidewaysDelta(
  event: { deltaX: number; deltaY: number; deltaMode: number },
  overflows: boolean,
): number | null {
  if (!overflows || event.deltaY === 0 || Math.abs(event.deltaX) >= Math.abs(event.deltaY)) return null;
  return event.deltaMode === 1 ? event.deltaY * WHEEL_LINE_PX : event.deltaY;
}

export function RibbonStrip() {
  const workspace = useMainStore((s) => s.workspace);
  const sketch = useFrameStore((s) => s.sketchEditing);
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const strip = ref.current;
    if (!strip) return;
    // Not a React handler: it must be able to prevent the page from scrolling.
    const onWheel = (event: WheelEvent) => {
      const delta = sidewaysDelta(event, strip.scrollWidth > strip.clientWidth);
      if (delta === null) return;
      event.preventDefault();
      strip.scrollLeft += delta;
    };
    strip.addEventListener("wheel", onWheel, { passive: false });
    return () => strip.removeEventListener("wheel", onWheel);
  }, []);
  return (
    <div
      ref={ref}
      role="toolbar"
      aria-label={sketch ? "Sketch tools" : workspace + " tools"}
      className="zorvi-scrollbar flex min-h-11 items-center gap-1 overflow-x-auto overflow-y-hidden border-t border-hairline px-2"
    >
      <Slot name="ribbon" />
    </div>
  );
}
