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
import { selectionState, useSelectionStore } from "../selection/selectionStore";
import { useMainStore } from "../store/mainStore";
import { useSceneLayerStore } from "../viewport/layers/layerStore";
import { faceNormalSum } from "./partActions";
import { chunk, fromChunk, lazyComponent, lazyOverlay, LoadingBody } from "../ui/lazy";
import { printSession } from "./printSession";
import { printState, usePrintStore } from "./printStore";
import { inPrint, partOfBody, syncPrint } from "./printSync";
import type { ProfileKind } from "./plateModel";

export const LAY_FLAT_INPUT = "am:lay-flat";

const toolId = (name: string) => toolCommandId("Print", name);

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

const hasJob = () => printSession().view().job !== null;
const hasPart = () => printSession().placed() !== null;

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
    usePrintStore.subscribe(
      (s, was) => (s.jobId !== was.jobId || s.partId !== was.partId) && commandsChanged(),
    ),
    useMainStore.subscribe((s, was) => s.document !== was.document && commandsChanged()),
  ];
  return () => {
    stops.forEach((stop) => stop());
    registerCommands(records);
  };
}

function toggles(): (() => void)[] {
  const follow = (field: "jobPanel" | "layFlat" | "overhangs") => (listener: () => void) =>
    usePrintStore.subscribe((s, was) => s[field] !== was[field] && listener());
  return [
    implementSelected(toolId("job_settings"), () => printState().jobPanel, follow("jobPanel")),
    implementSelected(toolId("lay_flat"), () => printState().layFlat, follow("layFlat")),
    implementSelected(toolId("overhangs"), () => printState().overhangs, follow("overhangs")),
  ];
}

function openProfile(kind: ProfileKind): void {
  const job = printSession().view().job;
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
  const session = printSession();
  const withJob = (run: (job: NonNullable<ReturnType<typeof session.view>["job"]>) => unknown) => () => {
    const job = session.view().job;
    return job ? run(job) : undefined;
  };
  return [
    implement(toolId("new_job"), () => printState().set({ dialog: { kind: "job" } })),
    implement(toolId("job_settings"), () => printState().set({ jobPanel: !printState().jobPanel })),
    implement(toolId("machine_profile"), () => openProfile("machine")),
    implement(toolId("material_profile"), () => openProfile("material")),
    implement(toolId("process_profile"), () => openProfile("process")),
    implement(toolId("add_selection"), () =>
      session.addSelected(selectionState().selection.map((ref) => ref.bodyId)),
    ),
    implement(toolId("add_all"), () => session.addAll()),
    implement(
      toolId("add_plate"),
      withJob((job) => session.addPlate(job)),
    ),
    implement(toolId("remove_part"), () => {
      const partId = printState().partId;
      return partId ? session.removePart(partId) : undefined;
    }),
    implement(toolId("lay_flat"), () => printState().set({ layFlat: !printState().layFlat })),
    implement(toolId("drop"), () => session.drop()),
    implement(toolId("centre"), () => session.centre()),
    implement(toolId("mirror_x"), () => session.mirror(0)),
    implement(toolId("mirror_y"), () => session.mirror(1)),
    implement(toolId("mirror_z"), () => session.mirror(2)),
    implement(toolId("copy"), () => session.copies(1)),
    implement(toolId("overhangs"), () => printState().set({ overhangs: !printState().overhangs })),
    implement(toolId("fit_plate"), () => printState().set({ fitRequest: printState().fitRequest + 1 })),
  ];
}

/** Lay-flat mode arms a face pick; the picked face's part lies down on it and the mode ends. */
function layFlatInput(): () => void {
  const pick = (bodyId: string, face: string) => {
    const partId = partOfBody(bodyId);
    printState().set({ layFlat: false });
    if (!partId) return;
    const body = printSession()
      .view()
      .bodies.find((b) => b.meta.id === bodyId) as
      | {
          positions: ArrayLike<number>;
          indices: ArrayLike<number>;
          meta: { faces?: { name: string; tri_start: number; tri_count: number }[] };
        }
      | undefined;
    const range = body?.meta.faces?.find((f) => f.name === face);
    printState().set({ partId });
    if (!body || !range) return;
    void printSession().layFlat(
      faceNormalSum(body.positions, body.indices, range.tri_start, range.tri_count),
    );
  };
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
    usePrintStore.subscribe((s, was) => s.layFlat !== was.layFlat && arm(s.layFlat && inPrint())),
    // An input let go of (Escape, another tool) ends the mode.
    useInputRegistry.subscribe((s, was) => {
      if (was.active === LAY_FLAT_INPUT && s.active !== LAY_FLAT_INPUT && printState().layFlat)
        printState().set({ layFlat: false });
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
  const session = printSession();
  session.onMap = (map) => useSceneLayerStore.getState().setColorMap(map);
  const stops: (() => void)[] = [
    ...tools(),
    ...toggles(),
    enabledRules(),
    layFlatInput(),
    fillSlot("printBrowser", PrintBrowser),
    joinSlot("dialogs", PrintPanels),
    joinSlot("viewportOverlays", PrintOverlay),
    useMainStore.subscribe((s, was) => {
      if (s.connection !== was.connection && s.connection === "open" && was.connection !== "idle")
        session.reconnected();
      if (
        s.workspace !== was.workspace ||
        s.document !== was.document ||
        s.qovr !== was.qovr ||
        s.heldQovr !== was.heldQovr ||
        s.mesh !== was.mesh ||
        s.hidden !== was.hidden
      )
        syncPrint();
      if (s.workspace !== was.workspace && was.workspace === "Print") {
        printState().set({ layFlat: false, draft: null, dragLabel: null });
        if (printState().overhangs) session.stopOverhangs();
      }
    }),
    usePrintStore.subscribe((s, was) => {
      if (s.overhangs !== was.overhangs) {
        if (s.overhangs) session.scheduleOverhangs();
        else session.stopOverhangs();
      }
      syncPrint();
    }),
    // A body picked in the viewport selects the part that owns it.
    useSelectionStore.subscribe((s, was) => {
      if (s.selection === was.selection || !inPrint()) return;
      const body = s.selection.find((ref) => ref.kind === "body" || ref.kind === "face");
      const partId = body ? partOfBody(body.bodyId) : null;
      if (partId && partId !== printState().partId) printState().set({ partId });
    }),
  ];
  syncPrint();
  extendTestHook({ printStore: usePrintStore, printSession: session });
  return () => {
    installed = false;
    stops.forEach((stop) => stop());
  };
}
