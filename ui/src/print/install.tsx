// The Print workspace joins the page: its ribbon tools get their actions,
// enabled rules and toggles, its browser fills its slot, its panels join the
// dialogs and its overlay the viewport's, and the plate follows the document,
// the selection and the lay-flat pick.
import {
  command,
  commandsChanged,
  implement,
  implementSelected,
  registerCommands,
} from "../registry/commands";
import { fillSlot, joinSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { toolCommandId } from "../ribbon/toolMap";
import type { ToolCommand } from "../ribbon/tools";
import { registryState, useInputRegistry } from "../selection/inputRegistry";
import { selectionState } from "../selection/selectionStore";
import { mainState, useMainStore } from "../store/mainStore";
import { chunk, fromChunk, lazyAction, lazyComponent, lazyFeed, lazyOverlay, LoadingBody } from "../ui/lazy";
import { printState, usePrintStore } from "./printStore";
import type { ProfileKind } from "./plateModel";
import type { PrintSession } from "./printSession";
import { watchFields } from "../base/watchFields";

export const LAY_FLAT_INPUT = "am:lay-flat";

const toolId = (name: string) => toolCommandId("Print", name);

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

const JOB_TOOLS = [
  "job_settings",
  "machine_profile",
  "material_profile",
  "process_profile",
  "add_plate",
  "lay_flat",
  "overhangs",
  "fit_plate",
];
const PART_TOOLS = ["remove_part", "drop", "centre", "mirror_x", "mirror_y", "mirror_z", "copy"];

const hasJob = () => (loadedSession()?.view().job ?? null) !== null;
const hasPart = () => (loadedSession()?.placed() ?? null) !== null;

/** The tools that want a job or a selected part say so; they redraw when the plate changes. */
function enabledRules(): () => void {
  const before = [...JOB_TOOLS, ...PART_TOOLS].map(
    (name) => command(toolId(name)) as ToolCommand | undefined,
  );
  const records = before.filter((r): r is ToolCommand => r !== undefined);
  registerCommands(
    records.map((r) => {
      const rule = PART_TOOLS.includes(r.id.slice(r.id.lastIndexOf(".") + 1)) ? hasPart : hasJob;
      return { ...r, enabled: () => (r.enabled ? r.enabled() : true) && rule() };
    }),
  );
  const stops = [
    watchFields(usePrintStore, ["jobId", "partId"], () => commandsChanged()),
    watchFields(useMainStore, ["document"], () => commandsChanged()),
  ];
  return () => {
    stops.forEach((stop) => stop());
    registerCommands(records);
  };
}

function toggles(): (() => void)[] {
  const follow = (field: "jobPanel" | "layFlat" | "overhangs") => (listener: () => void) =>
    watchFields(usePrintStore, [field], () => listener());
  return [
    implementSelected(toolId("job_settings"), () => printState().jobPanel, follow("jobPanel")),
    implementSelected(toolId("lay_flat"), () => printState().layFlat, follow("layFlat")),
    implementSelected(toolId("overhangs"), () => printState().overhangs, follow("overhangs")),
  ];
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

function tools(): (() => void)[] {
  const on = (run: (session: PrintSession) => unknown) => () => withSession(run);
  const withJob = (
    run: (session: PrintSession, job: NonNullable<ReturnType<PrintSession["view"]>["job"]>) => unknown,
  ) =>
    on((session) => {
      const job = session.view().job;
      return job ? run(session, job) : undefined;
    });
  return [
    implement(toolId("new_job"), () => printState().set({ dialog: { kind: "job" } })),
    implement(toolId("job_settings"), () => printState().set({ jobPanel: !printState().jobPanel })),
    implement(
      toolId("machine_profile"),
      on((session) => openProfile(session, "machine")),
    ),
    implement(
      toolId("material_profile"),
      on((session) => openProfile(session, "material")),
    ),
    implement(
      toolId("process_profile"),
      on((session) => openProfile(session, "process")),
    ),
    implement(
      toolId("add_selection"),
      on((session) => session.addSelected(selectionState().selection.map((ref) => ref.bodyId))),
    ),
    implement(
      toolId("add_all"),
      on((session) => session.addAll()),
    ),
    implement(
      toolId("add_plate"),
      withJob((session, job) => session.addPlate(job)),
    ),
    implement(
      toolId("remove_part"),
      on((session) => {
        const partId = printState().partId;
        return partId ? session.removePart(partId) : undefined;
      }),
    ),
    implement(toolId("lay_flat"), () => printState().set({ layFlat: !printState().layFlat })),
    implement(
      toolId("drop"),
      on((session) => session.drop()),
    ),
    implement(
      toolId("centre"),
      on((session) => session.centre()),
    ),
    implement(
      toolId("mirror_x"),
      on((session) => session.mirror(0)),
    ),
    implement(
      toolId("mirror_y"),
      on((session) => session.mirror(1)),
    ),
    implement(
      toolId("mirror_z"),
      on((session) => session.mirror(2)),
    ),
    implement(
      toolId("copy"),
      on((session) => session.copies(1)),
    ),
    implement(toolId("overhangs"), () => printState().set({ overhangs: !printState().overhangs })),
    implement(toolId("fit_plate"), () => printState().set({ fitRequest: printState().fitRequest + 1 })),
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
    ...tools(),
    ...toggles(),
    enabledRules(),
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
