// Notes join the page: their side panel, the pins over the viewport, the
// highlight layer "notes", and the test hook's handle on their store.
import { fillSlot, joinSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { useFrameStore, useMainStore } from "../store";
import { readThreads } from "./noteRules";
import { showNoteLayers } from "./notePicks";
import { NotePins, pinTiming, resetPinTiming } from "./NotePins";
import { chunk, fromChunk, lazySidePanel } from "../ui/lazy";
import { initialNotesState, notesState, toggleNotesPanel, useNotesStore } from "./notesStore";
import { watchFields } from "../base/watchFields";

const NotesPanel = lazySidePanel(
  fromChunk(
    chunk("the notes", () => import("./NotesPanel")),
    (m) => m.NotesPanel,
  ),
  { id: "notes", label: { command: "panel.notes" }, onClose: toggleNotesPanel },
);

function refreshHighlight(): void {
  const { document, qovr, mesh } = useMainStore.getState();
  const notes = notesState();
  showNoteLayers(
    {
      panelOpen: useFrameStore.getState().panels.notes,
      threads: readThreads(document?.comments),
      activeId: notes.activeId,
      hover: notes.hover,
      hoverRef: notes.hoverRef,
    },
    qovr ?? mesh,
  );
}

let installed = false;

export function installNotes(): () => void {
  if (installed) return () => {};
  installed = true;
  extendTestHook({
    notesStore: useNotesStore,
    notePinTiming: { read: () => [...pinTiming.samples], reset: resetPinTiming },
  });
  const stops = [
    fillSlot("panel.notes", NotesPanel),
    joinSlot("viewportOverlays", NotePins),
    watchFields(useFrameStore, [(s) => s.panels.notes], () => {
      // Opening or closing the panel ends a pending re-anchor pick.
      notesState().set({ reanchor: null });
      refreshHighlight();
    }),
    watchFields(useNotesStore, ["activeId", "hover", "hoverRef"], () => refreshHighlight()),
    watchFields(useMainStore, ["docId", "document", "qovr", "mesh"], (state, before) => {
      if (state.docId !== before.docId) {
        const { filter, shots } = notesState();
        notesState().set({ ...initialNotesState(), filter, shots });
      }
      if (state.document !== before.document || state.qovr !== before.qovr || state.mesh !== before.mesh)
        refreshHighlight();
    }),
  ];
  return () => {
    installed = false;
    for (const stop of stops) stop();
  };
}
