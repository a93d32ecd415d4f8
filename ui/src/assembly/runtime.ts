// The Assembly workspace's working part, a chunk of its own: the session that follows the
// workspace and the shown document with its joint dialog, drag, animation and component
// actions, and what the browser tree and the joint menus draw of it. Its tools' records and
// stores stay with the page; this loads when the workspace is first shown, a document with
// joints or assembly records is shown, or one of its tools first runs.
import { extendTestHook } from "../registry/testHook";
import { assemblySession } from "./assemblySession";

export { AssemblyFolders } from "./RecordFolders";
export { JointMenus } from "./JointMenus";
export { assemblySession };

let stop: (() => void) | null = null;

/** Starts the page's assembly session, once. */
export function startSession(): void {
  if (stop) return;
  const session = assemblySession();
  stop = session.start();
  extendTestHook({ assemblySession: session });
}

export function stopSession(): void {
  stop?.();
  stop = null;
}
