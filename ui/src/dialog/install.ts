// Plugs the feature dialog and the selection inputs into the frame: the
// dialog slot, the armed flag the keyboard dispatcher reads, and the test
// hook's handles.

import { useFrameStore, useMainStore } from "../store";
import { fillSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { installSelectionFeed, useInputRegistry, useSelectionStore } from "../selection";
import { afterStartup } from "../registry/startup";
import { chunk, fromChunk, lazyOverlay } from "../ui/lazy";
import { watchFields } from "../base/watchFields";

// The dialog and its fields are a chunk of their own, fetched once the page's start-up has ended
// (the first feature a user makes should not wait for it) or when a dialog first opens.
const dialogChunk = chunk("the feature dialog", () => import("./FeatureDialog"));
const FeatureDialog = lazyOverlay(
  fromChunk(dialogChunk, (m) => m.FeatureDialog),
  () => useMainStore((s) => s.dialog?.kind === "feature"),
);

let installed = false;

export function installFeatureDialog(): void {
  if (installed) return;
  installed = true;
  fillSlot("featureDialog", FeatureDialog);
  afterStartup(() => void dialogChunk.load().catch(() => undefined));
  installSelectionFeed();
  watchFields(useInputRegistry, [(s) => s.active === null], (state) =>
    useFrameStore.getState().set({ inputArmed: state.active !== null }),
  );
  extendTestHook({ inputRegistry: useInputRegistry, selection: useSelectionStore });
}
