// The Print workspace joins the page: its ribbon tools (their records here,
// with their actions, enabled rules and toggles), its browser fills its slot, its panels join the
// dialogs and its overlay the viewport's, and the plate follows the document,
// the selection and the lay-flat pick.
import { commandsChanged } from "../registry/commands";
import { fillSlot, joinSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { registerTools, type WorkspaceTool } from "../ribbon/toolRecords";
import { hasDocument } from "../session";
import { registryState, useInputRegistry, selectionState } from "../selection";
import { mainState, useMainStore } from "../store";
import { chunk, fromChunk, lazyAction, lazyComponent, lazyFeed, lazyOverlay, LoadingBody } from "../ui/lazy";
import { printState, usePrintStore } from "./printStore";
import type { ProfileKind } from "./plateModel";
import type { PrintSession } from "./printSession";
import { watchFields } from "../base/watchFields";

export const LAY_FLAT_INPUT = "am:lay-flat";

// The plate, its parts and what follows them load once the workspace is shown or the document has
// a build job (the tools' rules read the job); until then there is no job to act on.
const live = chunk("the Print workspace", () => import("./printFollow"));
const withSession = lazyAction(
  live,
  (m) => (run: (session: PrintSession) => unknown) => run(m.printSession()),
);
const layFlatPick = lazyAction(live, (m) => m.layFlatPick);
const loadedSession = () => live.current()?.printSession() ?? null;
const inPrint = () => mainState().workspace === "Print" && mainState().document !== null;

const hasJob = () => (loadedSession()?.view().job ?? null) !== null;
const hasPart = () => (loadedSession()?.placed() ?? null) !== null;

/** What the tools' rules, toggles and labels read changed: the plate, the chosen part, the panels. */
function followTools(): () => void {
  const stops = [
    watchFields(usePrintStore, ["jobId", "partId", "jobPanel", "layFlat", "overhangs"], () =>
      commandsChanged(),
    ),
    watchFields(useMainStore, ["document"], () => commandsChanged()),
  ];
  return () => stops.forEach((stop) => stop());
}

function openProfile(session: PrintSession, kind: ProfileKind): void {
  const job = session.view().job;
  const ref = job?.[kind];
  if (!job || !ref) return;
  printState().set({
    dialog: {
      kind: "profile",
      profileKind: kind,
      family: job.family,
      id: ref.id,
      parent: null,
      fromJob: false,
    },
  });
}

const profileHint = (kind: string) =>
  "Edit the job's " + kind + " profile (built-in ones: make an editable copy)";

/** The workspace's tools; those that want a job or a chosen part say so. */
function printTools(): WorkspaceTool[] {
  const on = (run: (session: PrintSession) => unknown) => () => withSession(run);
  const withJob = (
    run: (session: PrintSession, job: NonNullable<ReturnType<PrintSession["view"]>["job"]>) => unknown,
  ) =>
    on((session) => {
      const job = session.view().job;
      return job ? run(session, job) : undefined;
    });
  const tool = (id: string, label: string, hint: string, run: () => unknown): WorkspaceTool => ({
    id,
    label,
    hint,
    enabled: hasDocument,
    run,
  });
  const jobTool = (id: string, label: string, hint: string, run: () => unknown): WorkspaceTool => ({
    ...tool(id, label, hint, run),
    enabled: () => hasDocument() && hasJob(),
  });
  const partTool = (id: string, label: string, hint: string, run: () => unknown): WorkspaceTool => ({
    ...tool(id, label, hint, run),
    enabled: () => hasDocument() && hasPart(),
  });
  /** A toggle of the plate's store: on while its field is. */
  const jobToggle = (
    id: string,
    label: string,
    hint: string,
    field: "jobPanel" | "layFlat" | "overhangs",
  ): WorkspaceTool => ({
    ...jobTool(id, label, hint, () => printState().set({ [field]: !printState()[field] })),
    selected: () => printState()[field],
  });
  return [
    tool("new_job", "New Job", "A new build job: process family, machine, material and process", () =>
      printState().set({ dialog: { kind: "job" } }),
    ),
    jobToggle(
      "job_settings",
      "Job Settings",
      "Material and process settings of the whole job (over its profiles)",
      "jobPanel",
    ),
    jobTool(
      "machine_profile",
      "Machine",
      profileHint("machine"),
      on((session) => openProfile(session, "machine")),
    ),
    jobTool(
      "material_profile",
      "Material",
      profileHint("material"),
      on((session) => openProfile(session, "material")),
    ),
    jobTool(
      "process_profile",
      "Process",
      profileHint("process"),
      on((session) => openProfile(session, "process")),
    ),
    tool(
      "add_selection",
      "Add Selected",
      "Place the selected bodies on the plate (select them in the Solid or Assembly workspace or the browser)",
      on((session) => session.addSelected(selectionState().selection.map((ref) => ref.bodyId))),
    ),
    tool(
      "add_all",
      "Add All",
      "Place every body of the model on the plate as it is assembled (instances of an assembly as a whole)",
      on((session) => session.addAll()),
    ),
    jobTool(
      "add_plate",
      "Add Plate",
      "Another plate (a build of its own on the same machine)",
      withJob((session, job) => session.addPlate(job)),
    ),
    partTool(
      "remove_part",
      "Remove",
      "Take the selected part off the plate",
      on((session) => {
        const partId = printState().partId;
        return partId ? session.removePart(partId) : undefined;
      }),
    ),
    jobToggle(
      "lay_flat",
      "Lay Flat",
      "Lay the part flat on a face: pick the face that goes onto the plate",
      "layFlat",
    ),
    partTool(
      "drop",
      "Drop",
      "Move the part down onto the plate",
      on((session) => session.drop()),
    ),
    partTool(
      "centre",
      "Centre",
      "Move the part to the centre of the plate",
      on((session) => session.centre()),
    ),
    partTool(
      "mirror_x",
      "Mirror X",
      "Mirror the part across the plate's YZ plane (a mirrored copy of it)",
      on((session) => session.mirror(0)),
    ),
    partTool(
      "mirror_y",
      "Mirror Y",
      "Mirror the part across the plate's XZ plane",
      on((session) => session.mirror(1)),
    ),
    partTool(
      "mirror_z",
      "Mirror Z",
      "Mirror the part across the plate's XY plane (upside down, mirrored)",
      on((session) => session.mirror(2)),
    ),
    partTool(
      "copy",
      "Copy",
      "A copy of the part next to it (same body, placement and settings)",
      on((session) => session.copies(1)),
    ),
    jobToggle(
      "overhangs",
      "Overhangs",
      "Colour the overhangs of the plate's parts against the build direction (faces that need support)",
      "overhangs",
    ),
    jobTool("fit_plate", "Fit Plate", "Frame the build volume", () =>
      printState().set({ fitRequest: printState().fitRequest + 1 }),
    ),
  ];
}

/** Lay-flat mode arms a face pick; the picked face's part lies down on it and the mode ends. */
function layFlatInput(): () => void {
  const pick = (bodyId: string, face: string) => void layFlatPick(bodyId, face);
  const arm = (on: boolean) => {
    const registry = registryState();
    if (on) {
      registry.register({
        id: LAY_FLAT_INPUT,
        kinds: ["face"],
        refs: [],
        single: true,
        onPick: (ref) => ref && ref.kind === "face" && pick(ref.bodyId, ref.name),
      });
      registry.activate(LAY_FLAT_INPUT);
    } else registry.unregister(LAY_FLAT_INPUT);
  };
  const stops = [
    watchFields(usePrintStore, ["layFlat"], (s) => arm(s.layFlat && inPrint())),
    // An input let go of (Escape, another tool) ends the mode.
    watchFields(useInputRegistry, ["active"], (_, was) => {
      if (was.active === LAY_FLAT_INPUT && printState().layFlat) printState().set({ layFlat: false });
    }),
  ];
  return () => {
    stops.forEach((stop) => stop());
    registryState().unregister(LAY_FLAT_INPUT);
  };
}

// What the workspace draws, its browser, panels and plate: one chunk, loaded when the Print
// workspace is first shown.
const drawn = chunk("the Print workspace", () => import("./drawn"));
const useInPrint = () => useMainStore((s) => s.workspace === "Print");
const PrintBrowser = lazyComponent(
  fromChunk(drawn, (m) => m.PrintBrowser),
  { placeholder: (_props, { failure }) => <LoadingBody what={drawn.what} failure={failure} /> },
);
const PrintPanels = lazyOverlay(
  fromChunk(drawn, (m) => m.PrintPanels),
  useInPrint,
  { card: false },
);
const PrintOverlay = lazyOverlay(
  fromChunk(drawn, (m) => m.PrintOverlay),
  useInPrint,
  { card: false },
);

let installed = false;

export function installPrint(): () => void {
  if (installed) return () => {};
  installed = true;
  const stops: (() => void)[] = [
    registerTools("Print", printTools()),
    followTools(),
    layFlatInput(),
    fillSlot("printBrowser", PrintBrowser),
    joinSlot("dialogs", PrintPanels),
    joinSlot("viewportOverlays", PrintOverlay),
    watchFields(useMainStore, ["workspace"], (_, was) => {
      if (was.workspace === "Print") printState().set({ layFlat: false, draft: null, dragLabel: null });
    }),
    lazyFeed(live, {
      wanted: () => {
        const main = mainState();
        return main.workspace === "Print" || (main.document?.build_jobs?.length ?? 0) > 0;
      },
      subscribe: (listener) => useMainStore.subscribe(listener),
      start: (m) => {
        const stop = m.startPrintFollow();
        // The tools' rules read the plate, which is there now.
        commandsChanged();
        return stop;
      },
    }),
  ];
  extendTestHook({ printStore: usePrintStore });
  return () => {
    installed = false;
    stops.forEach((stop) => stop());
  };
}
