// The status bar's texts and the tones of their dots, from store values.
import type { ClientStatus } from "../backend";

import type { Tone } from "../ui/tone";

export type { Tone };

export interface Indicator {
  text: string;
  tone: Tone;
}

const CONNECTION: Record<ClientStatus, Indicator> = {
  idle: { text: "Not connected", tone: "offline" },
  connecting: { text: "Connecting…", tone: "idle" },
  open: { text: "Connected", tone: "online" },
  reconnecting: { text: "Reconnecting…", tone: "idle" },
  closed: { text: "Disconnected", tone: "offline" },
};

export function connectionIndicator(status: ClientStatus, mock: boolean): Indicator {
  const { text, tone } = CONNECTION[status] ?? CONNECTION.idle;
  return { text: mock ? text + " (mock)" : text, tone };
}

export function revisionText(revision: number | null | undefined): string {
  return revision === null || revision === undefined || revision < 0 ? "Rev –" : "Rev " + revision;
}

/** The part of the store's recompute record the status bar reads. */
export interface RecomputeView {
  state: string;
  done: readonly string[];
  timings: Record<string, number>;
  errorCount: number;
}

export function recomputeIndicator(recompute: RecomputeView): Indicator {
  if (recompute.errorCount > 0) {
    const n = recompute.errorCount;
    return { text: "Recompute: " + n + (n === 1 ? " error" : " errors"), tone: "busy" };
  }
  switch (recompute.state) {
    case "pending":
      return { text: "Recompute: pending", tone: "idle" };
    case "running":
      return { text: "Recompute: running (" + recompute.done.length + " done)", tone: "idle" };
    case "done": {
      const timings = Object.values(recompute.timings ?? {}).filter((ms) => Number.isFinite(ms));
      const total = timings.reduce((sum, ms) => sum + ms, 0);
      return {
        text: "Recompute: done" + (timings.length > 0 ? " in " + Math.round(total) + " ms" : ""),
        tone: "online",
      };
    }
    default:
      return { text: "Recompute: idle", tone: "unknown" };
  }
}

export type Health =
  { status: "pending" } | { status: "ok"; version: string } | { status: "error"; message: string };

export function healthIndicator(health: Health): Indicator {
  switch (health.status) {
    case "ok":
      return { text: "Backend OK (v" + health.version + ")", tone: "online" };
    case "error":
      return { text: "Backend error: " + health.message, tone: "busy" };
    default:
      return { text: "Backend: connecting…", tone: "idle" };
  }
}

const EN_US = new Intl.NumberFormat("en-US");

export function trianglesText(count: number): string {
  return EN_US.format(count) + " triangles";
}

/** Triangles of decoded bodies: three indices each. */
export function triangleCount(
  bodies: readonly { indices?: ArrayLike<number> | null }[] | null | undefined,
): number {
  let count = 0;
  for (const body of bodies ?? []) count += Math.floor((body.indices?.length ?? 0) / 3);
  return count;
}
