// The Assembly workspace joins the page: the session follows the workspace and
// the shown document, the workspace's tools (their records here) join the
// ribbon and the component menu's commands get their actions, the
// joint markers join the viewport's overlays, the joint dialog and menus join
// the frame's dialogs, the Joints folder fills its place in the browser tree,
// and the store travels with its tab.
import { useBrowserStore } from "../browser/browserStore";
import { componentTarget } from "../browser/componentCommands";
import { commandsChanged, implement, registerCommands } from "../registry/commands";
import { fillSlot, joinSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { registerTools, type WorkspaceTool } from "../ribbon/toolRecords";
import { hasDocument } from "../session";
import { frameState, mainState, useMainStore, registerSlice } from "../store";
import { useBomStore } from "./bomStore";
import {
  assemblyState,
  initialAssemblyState,
  occurrenceDof,
  PARKED_FIELDS,
  useAssemblyStore,
} from "./assemblyStore";
import { PANEL_TOOLS, panelState, useAssemblyPanelStore, type AssemblyPanel } from "./panelStore";
import { chunk, fromChunk, lazyAction, lazyComponent, lazyFeed, lazyOverlay } from "../ui/lazy";
import type { Document } from "../schema";
import type { ComponentActions } from "./componentActions";
import type { AssemblySession } from "./assemblySession";
import { watchFields } from "../base/watchFields";

// The workspace's working part (./runtime.ts): its session starts as the chunk comes.
const runtime = chunk("the Assembly workspace", () =>
  import("./runtime").then((m) => {
    m.startSession();
    return m;
  }),
);
/** Runs with the page's assembly session once the working part has come. */
const withSession = <A extends unknown[]>(run: (session: AssemblySession, ...args: A) => unknown) =>
  lazyAction(
    runtime,
    (m) =>
      (...args: A) =>
        run(m.assemblySession(), ...args),
  );

// What the workspace draws over the viewport and the frame: one chunk, loaded when the
// Assembly workspace is first shown or the joint dialog first opens, after the working part.
const drawn = chunk("the Assembly workspace", () => runtime.load().then(() => import("./drawn")));
const useInAssembly = () => useMainStore((s) => s.workspace === "Assembly");
const AssemblyPanels = lazyOverlay(
  fromChunk(drawn, (m) => m.AssemblyPanels),
  () => useAssemblyPanelStore((s) => s.panel !== null),
);
const JointOverlay = lazyOverlay(
  fromChunk(drawn, (m) => m.JointOverlay),
  useInAssembly,
  { card: false },
);
const TrailsOverlay = lazyOverlay(
  fromChunk(drawn, (m) => m.TrailsOverlay),
  useInAssembly,
  { card: false },
);
const JointDialog = lazyOverlay(
  fromChunk(drawn, (m) => m.JointDialog),
  () => useAssemblyStore((s) => s.dialog !== null),
);
// The records' folders in the browser tree draw nothing for a document without them.
const RECORD_LISTS = [
  "joints",
  "motion_links",
  "contact_sets",
  "motion_studies",
  "storyboards",
  "exploded_views",
] as const;
export const hasAssemblyRecords = (doc: Document | null) =>
  doc !== null && RECORD_LISTS.some((list) => (doc[list]?.length ?? 0) > 0);
const AssemblyFolders = lazyComponent(
  fromChunk(runtime, (m) => m.AssemblyFolders),
  { useWanted: () => useMainStore((s) => hasAssemblyRecords(s.document)) },
);
const JointMenus = lazyComponent(
  fromChunk(runtime, (m) => m.JointMenus),
  { useWanted: () => useAssemblyStore((s) => s.jointMenu !== null || s.renaming !== null) },
);

export const ASSEMBLY_TEXTS = {
  selectJoint: "Select a joint in the browser first",
  animate: "Animate Joint",
  stop: "Stop",
} as const;

/** Runs a component command on the component or occurrence its menu was opened on. */
function onTarget(run: (target: { component: string | null; path: string | null }) => unknown) {
  return () => {
    const target = componentTarget();
    return target ? run(target) : undefined;
  };
}

function onPath(run: (path: string) => unknown) {
  return onTarget((target) => (target.path !== null ? run(target.path) : undefined));
}

function onComponent(run: (component: string) => unknown) {
  return onTarget((target) => (target.component !== null ? run(target.component) : undefined));
}

const occurrenceOf = (path: string) => {
  const doc = mainState().document;
  const id = path.slice(path.lastIndexOf("/") + 1);
  return doc?.occurrences?.find((o) => o.id === id) ?? null;
};

/** The joint to animate: the one selected in the browser, else a toast. */
export const toggleAnimation = withSession((session) => {
  const { animating, selectedJoint } = assemblyState();
  if (animating !== null) {
    session.stopAnimation();
    return;
  }
  if (selectedJoint === null) {
    mainState().toast("info", ASSEMBLY_TEXTS.selectJoint);
    return;
  }
  void session.animate(selectedJoint);
});

/** A panel's tool opens it in place of any other panel or the joint dialog, and closes it when it is open. */
export function togglePanel(panel: AssemblyPanel): Promise<void> | void {
  if (panelState().panel === panel) {
    panelState().close();
    return;
  }
  if (assemblyState().dialog) return closeJointDialog().then(() => panelState().open(panel));
  panelState().open(panel);
}

/** Acts with the session's component actions; the arguments are read before it loads. */
const actOn = withSession((session, act: (components: ComponentActions) => unknown) =>
  act(session.components),
);

const closeJointDialog = withSession((session) => session.joints.close());
/** The session's preview, when the working part has come (before, there is none). */
const clearPreview = () => runtime.current()?.assemblySession().clearPreview();

export const CLOSE_PANEL_COMMAND = "assembly.closePanel";
export const CLOSE_JOINT_DIALOG_COMMAND = "assembly.closeJointDialog";

function panelRecords(): () => void {
  registerCommands([
    {
      // Wherever the focus is (the ribbon's Joint keeps it), but after an armed origin picker.
      id: CLOSE_JOINT_DIALOG_COMMAND,
      label: "Close Joint Dialog",
      keys: [{ chord: "Escape", tier: "dialog" }],
      enabled: () => assemblyState().dialog !== null,
      run: () => runtime.current()?.assemblySession().joints.close(),
    },
    {
      id: CLOSE_PANEL_COMMAND,
      label: "Close Panel",
      // After an armed pick input, an open menu and a dialog.
      keys: [{ chord: "Escape", tier: "canvas" }],
      enabled: () => panelState().panel !== null,
      run: () => panelState().close(),
    },
  ]);
  const stops = [
    joinSlot("dialogs", AssemblyPanels),
    // The joint dialog and the panels take turns.
    watchFields(useAssemblyStore, [(s) => s.dialog === null], (state) => {
      if (state.dialog !== null && panelState().panel !== null) panelState().close();
    }),
    watchFields(useMainStore, ["workspace"], (_, was) => {
      if (was.workspace === "Assembly" && panelState().panel !== null) panelState().close();
    }),
    // A closed panel leaves no preview behind.
    watchFields(useAssemblyPanelStore, [(s) => s.panel === null], (state) => {
      if (state.panel === null) clearPreview();
    }),
  ];
  return () => stops.forEach((stop) => stop());
}

/** The workspace's tools; the panels' tools open one panel at a time. */
function assemblyTools(): WorkspaceTool[] {
  const tool = (id: string, label: string, hint: string, run: () => unknown): WorkspaceTool => ({
    id,
    label,
    hint,
    enabled: hasDocument,
    run,
  });
  const panel = (open: AssemblyPanel, label: string, hint: string, icon?: string): WorkspaceTool => ({
    ...tool(PANEL_TOOLS[open], label, hint, () => togglePanel(open)),
    ...(icon ? { icon } : {}),
    selected: () => panelState().panel === open,
  });
  return [
    tool(
      "new_component",
      "New Component",
      "Make the selected bodies a component (placed where they are)",
      () => actOn((c) => c.newComponent()),
    ),
    tool("insert_component", "Insert Component", "Insert another document file as a linked component", () =>
      actOn((c) => c.insertFromRibbon()),
    ),
    tool(
      "joint",
      "Joint",
      "Joint between two components (pick an origin on each)",
      withSession((session) => session.openJoint("revolute")),
    ),
    tool(
      "as_built_joint",
      "As-built Joint",
      "Joint keeping the current relative placement",
      withSession((session) => session.openJoint("rigid", true)),
    ),
    tool("ground", "Ground", "Ground / unground the selected components", () => actOn((c) => c.ground())),
    tool("rigid_group", "Rigid Group", "Lock the selected components together", () =>
      actOn((c) => c.rigidGroup()),
    ),
    {
      ...tool(
        "drag",
        "Drag",
        "Drag components through their joints",
        withSession((session) => session.setDragMode(!assemblyState().dragMode)),
      ),
      selected: () => assemblyState().dragMode,
    },
    {
      ...tool("animate", "", "Sweep the selected joint from its minimum to its maximum", toggleAnimation),
      label: () => (assemblyState().animating !== null ? ASSEMBLY_TEXTS.stop : ASSEMBLY_TEXTS.animate),
      selected: () => assemblyState().animating !== null,
    },
    panel("link", "Motion Link", "Couple two joint values: gears, rack and pinion, screw"),
    panel("pattern", "Pattern", "Pattern components (linear or circular instances)", "pattern_rectangular"),
    panel("mirror", "Mirror", "Mirror components (instance of a symmetric part, or a mirrored copy)"),
    panel("study", "Motion Study", "Drive joints over a timeline, play and export frames"),
    panel("storyboard", "Storyboard", "Animation: joint and camera keys, explode; export GLB or video"),
    panel(
      "contact",
      "Contact Set",
      "Components that must not pass through each other (stops drags and studies)",
    ),
    panel("explode", "Exploded View", "Exploded view: steps, trails, auto explode"),
    panel("interference", "Interference", "Bodies of different components overlapping"),
    panel("bom", "BOM", "Bill of materials: quantities, part numbers, standard parts, masses, CSV"),
  ];
}

let installed = false;

export function installAssembly(): () => void {
  if (installed) return () => {};
  installed = true;
  runtime.current()?.startSession();
  const stops: (() => void)[] = [
    () => runtime.current()?.stopSession(),
    // The session follows the workspace once it is first shown, or a document with its records.
    lazyFeed(runtime, {
      wanted: () => {
        const state = mainState();
        return state.workspace === "Assembly" || hasAssemblyRecords(state.document);
      },
      subscribe: (listener) => useMainStore.subscribe(listener),
      start: () => () => {},
    }),
    registerTools("Assembly", assemblyTools()),
    // The tools' toggles and the Animate tool's label read the stores.
    watchFields(useAssemblyStore, ["dragMode", "animating"], () => commandsChanged()),
    watchFields(useAssemblyPanelStore, ["panel"], () => commandsChanged()),
    panelRecords(),
    // The component menu of the browser tree: its target is read as the menu's entry is chosen.
    implement("component.new", () => {
      const target = componentTarget()?.component ?? null;
      return actOn((c) => c.newComponent(target));
    }),
    implement("component.insert", () => {
      const target = componentTarget()?.component ?? null;
      return actOn((c) => c.insert(target, "link"));
    }),
    implement("component.insertCopy", () => {
      const target = componentTarget()?.component ?? null;
      return actOn((c) => c.insert(target, "copy"));
    }),
    implement(
      "component.editLinked",
      onComponent((id) => actOn((c) => c.editLinked(id))),
    ),
    implement(
      "component.externalise",
      onComponent((id) => actOn((c) => c.externalise(id))),
    ),
    implement(
      "component.breakLink",
      onComponent((id) => actOn((c) => c.breakLink(id))),
    ),
    implement(
      "component.lightweight",
      onComponent((id) => {
        const component = mainState().document?.components?.find((c) => c.id === id);
        return actOn((c) => c.setLightweight(id, component?.lightweight !== true));
      }),
    ),
    implement(
      "component.newInstance",
      onPath((path) => actOn((c) => c.newInstance(path))),
    ),
    implement(
      "component.copy",
      onPath((path) => actOn((c) => c.copy(path))),
    ),
    implement(
      "component.isolate",
      onPath((path) => actOn((c) => c.isolate(path))),
    ),
    implement(
      "component.flexible",
      onPath((path) => {
        const flexible = occurrenceOf(path)?.flexible !== true;
        return actOn((c) => c.setFlexible(path, flexible));
      }),
    ),
    implement(
      "component.delete",
      onPath((path) => actOn((c) => c.remove(path))),
    ),
    // What the workspace draws.
    joinSlot("viewportOverlays", JointOverlay),
    joinSlot("viewportOverlays", TrailsOverlay),
    joinSlot("dialogs", JointDialog),
    joinSlot("dialogs", JointMenus),
    fillSlot("browserJoints", AssemblyFolders),
    // The open joint dialog keeps single-key tools away.
    watchFields(useAssemblyStore, [(s) => s.dialog === null], (state) =>
      frameState().set({ jointDialogOpen: state.dialog !== null }),
    ),
    // Degrees of freedom of occurrences, where the status gives them.
    watchFields(useAssemblyStore, ["status"], (state) =>
      useBrowserStore.getState().set({ dof: occurrenceDof(state.status) }),
    ),
    registerSlice({
      name: "assembly",
      leave: () => {
        runtime.current()?.assemblySession().leave();
        panelState().close();
      },
      park: () => {
        const state = assemblyState();
        return Object.fromEntries(PARKED_FIELDS.map((field) => [field, state[field]]));
      },
      restore: (fields) => {
        clearPreview();
        const initial = initialAssemblyState();
        const kept = Object.fromEntries(
          PARKED_FIELDS.map((field) => [field, fields?.[field] ?? initial[field]]),
        );
        assemblyState().set({ ...kept, dragMode: false, dragging: null, dialog: null, animating: null });
      },
    }),
  ];
  extendTestHook({
    assemblyStore: useAssemblyStore,
    assemblyPanelStore: useAssemblyPanelStore,
    bomStore: useBomStore,
    // The motion study's model comes with the panels' chunk.
    studyModel: () => import("./panelModels").then((m) => m.studyModel),
  });
  return () => {
    installed = false;
    stops.forEach((stop) => stop());
  };
}
