// Numbered pins over the viewport, one per anchor with a known position of the
// notes shown (the panel's filter while it is open, else the open notes).
// React draws the pins when the notes change; every rendered frame moves them
// in place, so following an orbit costs no render of the component.
import { useEffect, useMemo, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { useFrameStore, useMainStore } from "../store";
import { cx } from "../ui/cx";
import { type ProjectionRole, useCurrentViewport } from "../viewport";
import {
  anchorState,
  authorLabel,
  facesAway,
  isResolved,
  lastReplyLine,
  NOTE_TEXTS,
  pinInView,
  pinIntent,
  pinnedThreads,
  readThreads,
  type NoteThread,
  type PinIntent,
} from "./noteRules";
import { showThread, useNotesStore } from "./notesStore";

export const PIN_SIZE = 24;

/**
 * Characters of a note's text that its card lays out: more than the card's four lines hold, so
 * a long note costs no more to show there than a short one.
 */
const CARD_TEXT = 1000;

interface Pin {
  key: string;
  thread: NoteThread;
  position: [number, number, number];
  normal: [number, number, number] | null;
  intent: PinIntent;
  resolved: boolean;
}

const INTENT_CLASS: Record<PinIntent, string> = {
  primary: "bg-action text-on-action border-transparent",
  outline: "bg-surface text-warn border-warn",
  danger: "bg-danger text-on-action border-transparent",
  secondary: "bg-raised text-fg-muted border-control",
};

const isPoint = (v: unknown): v is [number, number, number] =>
  Array.isArray(v) &&
  v.length >= 3 &&
  v.slice(0, 3).every((n) => typeof n === "number" && Number.isFinite(n));

function pinsOf(threads: readonly NoteThread[]): Pin[] {
  const pins: Pin[] = [];
  for (const thread of threads) {
    const resolved = isResolved(thread);
    thread.anchors.forEach((_, i) => {
      const status = thread.anchor_status[i];
      if (!isPoint(status?.position)) return;
      pins.push({
        key: thread.id + ":" + i,
        thread,
        position: status.position,
        normal: isPoint(status.normal) ? status.normal : null,
        intent: pinIntent(anchorState(status), resolved),
        resolved,
      });
    });
  }
  return pins;
}

/** How long moving the pins took per rendered frame, the last few thousand frames (read by the benchmark). */
export const pinTiming: { samples: number[] } = { samples: [] };
const TIMING_SAMPLES = 4_000;

export function resetPinTiming(): void {
  pinTiming.samples = [];
}

/** What a pin shows now, kept so that a frame writes only what changed. */
interface PinLook {
  transform: string;
  /** Null until the first frame writes it. */
  shown: boolean | null;
  faded: boolean | null;
}

/** Moves every pin to its anchor's place on screen, writing only what changed since the last frame. */
function placePins(
  viewport: ProjectionRole,
  pins: readonly Pin[],
  elements: readonly (HTMLElement | null)[],
  looks: PinLook[],
) {
  const start = performance.now();
  const projector = viewport.screenProjector();
  const { width, height } = projector;
  for (let i = 0; i < pins.length; i++) {
    const element = elements[i];
    if (!element) continue;
    const pin = pins[i];
    const p = projector.project(pin.position);
    const shown = !p.behind && pinInView(p.x, p.y, width, height);
    const look = (looks[i] ??= { transform: "", shown: null, faded: null });
    if (shown) {
      const x = Math.round((p.x - PIN_SIZE / 2) * 10) / 10;
      const y = Math.round((p.y - PIN_SIZE / 2) * 10) / 10;
      const transform = "translate(" + x + "px," + y + "px)";
      if (transform !== look.transform) {
        look.transform = transform;
        element.style.transform = transform;
      }
      const faded = pin.resolved || facesAway(pin.normal, projector.toCamera(pin.position));
      if (faded !== look.faded) {
        look.faded = faded;
        element.dataset.faded = String(faded);
      }
    }
    if (shown !== look.shown) {
      look.shown = shown;
      element.style.visibility = shown ? "visible" : "hidden";
    }
  }
  if (pinTiming.samples.length >= TIMING_SAMPLES) pinTiming.samples.shift();
  pinTiming.samples.push(performance.now() - start);
}

function PinCard({ pin, at }: { pin: Pin; at: { x: number; y: number } }) {
  const { thread } = pin;
  const last = lastReplyLine(thread);
  return (
    <div
      role="tooltip"
      className="zorvi-body-s pointer-events-none absolute z-10 flex w-64 flex-col gap-1 rounded-control border border-hairline bg-elevated p-2.5 text-fg shadow-float"
      style={{ left: at.x + PIN_SIZE + 6, top: at.y }}
    >
      <div className="flex items-center gap-1.5">
        <span className="font-medium">{"#" + thread.number}</span>
        <span className="zorvi-caption text-fg-subtle">{authorLabel(thread.author)}</span>
        {pin.resolved ? <span className="zorvi-caption text-fg-subtle">resolved</span> : null}
      </div>
      <p className="zorvi-user-text line-clamp-4 whitespace-pre-wrap">{thread.text.slice(0, CARD_TEXT)}</p>
      {last ? <p className="zorvi-caption text-fg-muted">{last}</p> : null}
    </div>
  );
}

/** Where a pin was last placed. */
function placeOf(element: HTMLElement): { x: number; y: number } {
  const match = element.style.transform.match(/translate\(([-\d.]+)px,\s*([-\d.]+)px\)/);
  return match ? { x: Number(match[1]), y: Number(match[2]) } : { x: 0, y: 0 };
}

export function NotePins() {
  const comments = useMainStore((s) => s.document?.comments);
  const panelOpen = useFrameStore((s) => s.panels.notes);
  const { filter, activeId } = useNotesStore(useShallow((s) => ({ filter: s.filter, activeId: s.activeId })));
  const viewport = useCurrentViewport();
  const pins = useMemo(
    () => pinsOf(pinnedThreads(readThreads(comments), panelOpen, filter)),
    [comments, panelOpen, filter],
  );
  const elements = useRef<(HTMLElement | null)[]>([]);
  const [hovered, setHovered] = useState<{ key: string; at: { x: number; y: number } } | null>(null);

  useEffect(() => {
    elements.current.length = pins.length;
    if (!viewport || pins.length === 0) return;
    const looks: PinLook[] = [];
    const follow = () => placePins(viewport, pins, elements.current, looks);
    follow();
    return viewport.onRender(follow);
  }, [viewport, pins]);

  if (pins.length === 0) return null;
  const hoveredPin = hovered ? pins.find((p) => p.key === hovered.key) : undefined;
  return (
    <div
      role="group"
      aria-label="Note pins"
      className="pointer-events-none absolute inset-0 z-10 overflow-hidden"
    >
      {pins.map((pin, i) => (
        <button
          key={pin.key}
          ref={(element) => {
            elements.current[i] = element;
          }}
          type="button"
          aria-label={NOTE_TEXTS.pin(pin.thread.number)}
          data-intent={pin.intent}
          className={cx(
            "zorvi-caption pointer-events-auto absolute top-0 left-0 flex size-6 items-center justify-center rounded-full border font-medium shadow-control",
            "data-[faded=true]:opacity-40",
            INTENT_CLASS[pin.intent],
            pin.thread.id === activeId && "ring-2 ring-focus ring-offset-1",
          )}
          style={{ visibility: "hidden" }}
          onPointerEnter={(event) => setHovered({ key: pin.key, at: placeOf(event.currentTarget) })}
          onPointerLeave={() => setHovered((h) => (h?.key === pin.key ? null : h))}
          onClick={() => showThread(pin.thread)}
        >
          {pin.thread.number}
        </button>
      ))}
      {hoveredPin && hovered ? <PinCard pin={hoveredPin} at={hovered.at} /> : null}
    </div>
  );
}
