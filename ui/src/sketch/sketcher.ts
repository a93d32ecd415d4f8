// The sketcher's code is a chunk of its own. The first screen shows the Solid workspace, so the
// session, its tools, solver talk and overlays load when Sketch is first used; they are asked
// for once the page's start-up has ended, so that first use seldom waits. What the ribbon, the
// keyboard and other parts ask of the session before it came waits for it, in order; a failed
// load is told in a toast and asked for again on the next use. No sketch is open before the
// chunk came, so what only matters while one is open reads the loaded session alone.
import { callsOn, chunk } from "../ui/chunk";
import type { SketchSession } from "./sketchSession";
import { sketch3dEditor } from "./sketch3dParts";

export const sketcher = chunk("the sketcher", () => import("./sketcherChunk"));

/** The session once the sketcher has loaded, or null: then no sketch is open. */
export function loadedSketchSession(): SketchSession | null {
  return sketcher.current()?.sketchSession ?? null;
}

const onSketcher = callsOn(sketcher);

/** Runs `work` on the session, at once or once the sketcher came (see `callsOn`). */
export function withSketchSession<R>(work: (session: SketchSession) => R): R | Promise<R | undefined> {
  return onSketcher((module) => work(module.sketchSession));
}

/** Asks for the sketcher and the 3D sketch editor ahead of their first use. */
export function preloadSketcher(): void {
  void sketcher.load().catch(() => undefined);
  void sketch3dEditor.load().catch(() => undefined);
}
