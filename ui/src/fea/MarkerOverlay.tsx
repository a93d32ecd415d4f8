// The markers' callouts and legend over the viewport: a lettered label beside
// each anchored marker on a leader line, and the "Boundary conditions" legend
// listing them all. A click selects a marker, a double click opens its dialog.

import { useEffect, useRef } from "react";
import { useShallow } from "zustand/react/shallow";
import { useCurrentViewport } from "../viewport";
import { cx } from "../ui/cx";
import { layoutCallouts } from "./callouts";
import { feaState, useFeaStore } from "./feaStore";
import { openItemDialog, useMarkerStore } from "./markerFeed";
import { DRAFT_ID, type BcMarker } from "./markers";

export const LEGEND_TITLE = "Boundary conditions";
export const LEGEND_TEST_ID = "fea-legend";

const ROLE_CLASS: Record<BcMarker["role"], string> = {
  support: "bg-[var(--cad-fea-support,#5b7fb4)]",
  load: "bg-[var(--cad-fea-load,#ef4444)]",
  thermal: "bg-[var(--cad-fea-thermal,#f59e0b)]",
  contact: "bg-[var(--cad-fea-contact,#22c55e)]",
};

function select(marker: BcMarker) {
  if (marker.id === DRAFT_ID) return;
  feaState().set((s) => ({ selectedLoad: s.selectedLoad === marker.id ? null : marker.id }));
}

function open(marker: BcMarker) {
  const studyId = feaState().studyId;
  if (studyId && marker.id !== DRAFT_ID) openItemDialog(studyId, marker.what, marker.id);
}

function Letter({ marker, className }: { marker: BcMarker; className?: string }) {
  return (
    <span
      className={cx(
        "inline-flex min-w-5 items-center justify-center rounded-mark px-1 font-mono text-[10px] font-semibold text-white",
        ROLE_CLASS[marker.role],
        className,
      )}
    >
      {marker.letter}
    </span>
  );
}

function Callouts({ markers, faded }: { markers: readonly BcMarker[]; faded: (m: BcMarker) => boolean }) {
  const viewport = useCurrentViewport();
  const centre = useMarkerStore((s) => s.centre);
  const labels = useRef<(HTMLButtonElement | null)[]>([]);
  const leaders = useRef<(SVGLineElement | null)[]>([]);
  const anchored = markers.filter((m) => m.anchor !== null);

  useEffect(() => {
    if (!viewport || anchored.length === 0) return;
    const place = () => {
      const projector = viewport.screenProjector();
      const points = anchored.map((m) => ({ id: m.id, ...projector.project(m.anchor as number[]) }));
      const mid = projector.project(centre);
      const laid = layoutCallouts(points, mid, projector.width, projector.height);
      laid.forEach((callout, i) => {
        const label = labels.current[i];
        const line = leaders.current[i];
        const hidden = points[i].behind;
        if (label) {
          label.style.visibility = hidden ? "hidden" : "visible";
          label.style.transform = `translate(${callout.labelX}px, ${callout.labelY}px) translate(-50%, -50%)`;
        }
        if (line) {
          line.style.visibility = hidden ? "hidden" : "visible";
          line.setAttribute("x1", String(callout.x));
          line.setAttribute("y1", String(callout.y));
          line.setAttribute("x2", String(callout.labelX));
          line.setAttribute("y2", String(callout.labelY));
        }
      });
    };
    place();
    return viewport.onRender(place);
  }, [viewport, anchored, centre]);

  return (
    <>
      <svg className="pointer-events-none absolute inset-0 size-full" aria-hidden>
        {anchored.map((m, i) => (
          <line
            key={m.id}
            ref={(el) => {
              leaders.current[i] = el;
            }}
            stroke="currentColor"
            strokeWidth={1}
            className={cx("text-fg-muted", faded(m) && "opacity-30")}
            style={{ visibility: "hidden" }}
          />
        ))}
      </svg>
      {anchored.map((m, i) => (
        <button
          key={m.id}
          ref={(el) => {
            labels.current[i] = el;
          }}
          type="button"
          aria-label={"Marker " + m.letter + ": " + m.name}
          className={cx("pointer-events-auto absolute top-0 left-0 shadow-control", faded(m) && "opacity-30")}
          style={{ visibility: "hidden" }}
          onClick={() => select(m)}
          onDoubleClick={() => open(m)}
        >
          <Letter marker={m} />
        </button>
      ))}
    </>
  );
}

function Legend({ markers, faded }: { markers: readonly BcMarker[]; faded: (m: BcMarker) => boolean }) {
  const selected = useFeaStore((s) => s.selectedLoad);
  return (
    <section
      aria-label={LEGEND_TITLE}
      data-testid={LEGEND_TEST_ID}
      className="pointer-events-auto absolute bottom-12 left-3 max-h-[40%] w-72 overflow-auto rounded-panel border border-hairline bg-surface/95 p-2 shadow-overlay"
    >
      <h3 className="zorvi-eyebrow mb-1">{LEGEND_TITLE}</h3>
      <ul className="flex flex-col gap-0.5">
        {markers.map((m) => (
          <li key={m.id}>
            <button
              type="button"
              data-marker={m.id}
              className={cx(
                "flex w-full items-start gap-1.5 rounded-mark px-1 py-0.5 text-left hover:bg-raised",
                selected === m.id && "bg-selected",
                faded(m) && "opacity-40",
              )}
              onClick={() => select(m)}
              onDoubleClick={() => open(m)}
            >
              <Letter marker={m} className="mt-0.5" />
              <span className="flex min-w-0 flex-col">
                <span className="zorvi-body-s truncate">
                  {m.name}
                  {m.name !== m.kind ? <span className="text-fg-subtle">{" · " + m.kind}</span> : null}
                </span>
                <span className="zorvi-caption truncate text-fg-subtle">{m.value}</span>
              </span>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function MarkerOverlay() {
  const { markers, emphasis, dim } = useMarkerStore(
    useShallow((s) => ({ markers: s.markers, emphasis: s.emphasis, dim: s.dim })),
  );
  if (markers.length === 0) return null;
  const faded = (m: BcMarker) => dim && m.id !== emphasis;
  return (
    <div
      className="pointer-events-none absolute inset-0 z-10 overflow-hidden"
      role="group"
      aria-label="Simulation markers"
    >
      <Callouts markers={markers} faded={faded} />
      <Legend markers={markers} faded={faded} />
    </div>
  );
}
