// The component menu's commands, for the component or occurrence the menu was
// opened on (the main store's `treeMenu`). Activating, renaming, showing and
// hiding are the browser tree's own; the assembly actions (inserting,
// externalising, linking, instances, deleting…) belong to the assembly part of
// the page, which provides them with `implement` and reads the same target.
import { occurrenceHidden } from "./occurrences";
import { selectionState } from "../selection";
import type { Component, Document, Occurrence } from "../schema";
import { componentById, instances, occurrenceByPath } from "../store";
import { currentSession, hasDocument, mainState } from "../session";
import { placeholder } from "../registry/placeholder";
import type { Command } from "../registry/commandTypes";

/** What the component menu was opened on: the root (both null), an occurrence, or an unplaced component. */
export interface ComponentTarget {
  component: string | null;
  path: string | null;
}

// The menu closes before a chosen command runs (commands run after the
// event), so the last target is kept for it.
let lastTarget: ComponentTarget | null = null;

export function componentTarget(): ComponentTarget | null {
  const menu = mainState().treeMenu;
  if (menu) {
    lastTarget = {
      component: typeof menu.component === "string" ? menu.component : null,
      path: typeof menu.path === "string" ? menu.path : null,
    };
  }
  return lastTarget;
}

export interface TargetFacts {
  root: boolean;
  linked: boolean;
  occurrence: Occurrence | null;
  component: Component | null;
  /** The component has occurrences of its own. */
  hasChildren: boolean;
}

type FactsDoc = Pick<Document, "components" | "occurrences">;

export function targetFacts(doc: FactsDoc | null, target: ComponentTarget): TargetFacts {
  const component = doc ? componentById(doc, target.component) : null;
  const occurrence = doc && target.path !== null ? occurrenceByPath(doc, target.path) : null;
  return {
    root: target.component === null,
    linked: component?.source != null,
    occurrence,
    component,
    hasChildren:
      target.component !== null &&
      (doc?.occurrences ?? []).some((o) => o.parent_component === target.component),
  };
}

function facts(): TargetFacts | null {
  const target = componentTarget();
  return target ? targetFacts(mainState().document, target) : null;
}

/** Whether the target is the component edited in place now. */
function isActive(target: ComponentTarget): boolean {
  const { activeComponent, activePath } = mainState();
  if (target.component === null) return activeComponent === null;
  return activeComponent === target.component && (target.path === null || activePath === target.path);
}

function parentPath(path: string | null): string | null {
  if (path === null || !path.includes("/")) return null;
  return path.slice(0, path.lastIndexOf("/"));
}

/** Why a linked component is not edited in place. */
export const linkedText = (name: string) => name + " is linked: open its file to edit it (Edit linked)";

/** Activates a level: null is the root. A linked component is edited in its own file, not here. */
export function activateLevel(path: string | null, component: string | null = null): void {
  const session = currentSession();
  if (!session) return;
  const doc = mainState().document;
  const occurrence = doc && path !== null ? occurrenceByPath(doc, path) : null;
  const id = path === null ? component : (occurrence?.component_id ?? null);
  const linked = doc && id !== null ? componentById(doc, id) : null;
  if (linked?.source != null) {
    mainState().toast("info", linkedText(linked.name));
    return;
  }
  if (path === null) session.activate(component);
  else if (occurrence) session.activate(occurrence.component_id, path);
}

function toggleActive(): void {
  const target = componentTarget();
  if (!target) return;
  if (!isActive(target)) {
    activateLevel(target.path, target.component);
    return;
  }
  const up = parentPath(target.path);
  activateLevel(up);
}

/** Shows or hides an occurrence: `visibility.set` with its path. */
export function setOccurrenceVisible(path: string, visible: boolean) {
  return currentSession()?.run({ op: "visibility.set", targets: ["occurrence:" + path], visible });
}

/** Every hidden occurrence path, for "Show All". */
export function hiddenPaths(doc: Document): string[] {
  const paths = new Set(doc.hidden_occurrences ?? []);
  for (const { path, occurrence } of instances(doc)) if (occurrence.visible === false) paths.add(path);
  return [...paths];
}

const notLinked = () => hasDocument() && facts()?.linked === false;
const whenOccurrence = () => hasDocument() && facts()?.occurrence != null;
const bodiesSelected = () => selectionState().selection.some((p) => p.kind === "body");

export const COMPONENT_COMMANDS: Command[] = [
  {
    id: "component.activate",
    label: () => {
      const target = componentTarget();
      return target && isActive(target) ? "Deactivate" : "Activate";
    },
    enabled: () => {
      const target = componentTarget();
      return hasDocument() && target !== null && !(target.component === null && isActive(target));
    },
    run: toggleActive,
  },
  placeholder({
    id: "component.new",
    label: () => (bodiesSelected() ? "New Component from Selection" : "New Component"),
    enabled: notLinked,
  }),
  placeholder({ id: "component.insert", label: "Insert Component…", enabled: notLinked }),
  placeholder({ id: "component.insertCopy", label: "Insert Copy of Component…", enabled: notLinked }),
  placeholder({ id: "component.editLinked", label: "Edit Linked Component", enabled: hasDocument }),
  placeholder({ id: "component.externalise", label: "Externalise…", enabled: hasDocument }),
  placeholder({ id: "component.breakLink", label: "Break Link", enabled: hasDocument }),
  placeholder({
    id: "component.lightweight",
    label: () => (facts()?.component?.lightweight === true ? "Load Full" : "Lightweight"),
    enabled: hasDocument,
  }),
  placeholder({ id: "component.properties", label: "Properties…", enabled: whenOccurrence }),
  placeholder({ id: "component.material", label: "Material", enabled: whenOccurrence }),
  placeholder({ id: "component.configurations", label: "Configurations…", enabled: hasDocument }),
  placeholder({ id: "component.saveLibrary", label: "Save as Library Part…", enabled: hasDocument }),
  placeholder({ id: "component.newInstance", label: "New Instance", enabled: whenOccurrence }),
  placeholder({ id: "component.copy", label: "Make Independent Copy", enabled: whenOccurrence }),
  {
    id: "component.rename",
    label: "Rename",
    enabled: whenOccurrence,
    run: () => mainState().startRenamingPath(componentTarget()?.path ?? null),
  },
  {
    id: "component.visibility",
    label: () => {
      const doc = mainState().document;
      const target = componentTarget();
      const occurrence = facts()?.occurrence;
      return doc && target?.path && occurrence && occurrenceHidden(doc, target.path, occurrence)
        ? "Show"
        : "Hide";
    },
    enabled: whenOccurrence,
    run: () => {
      const doc = mainState().document;
      const target = componentTarget();
      const occurrence = facts()?.occurrence;
      if (!doc || !target?.path || !occurrence) return;
      return setOccurrenceVisible(target.path, occurrenceHidden(doc, target.path, occurrence));
    },
  },
  placeholder({ id: "component.isolate", label: "Isolate", enabled: whenOccurrence }),
  placeholder({
    id: "component.flexible",
    label: () => (facts()?.occurrence?.flexible === true ? "Make Rigid" : "Make Flexible"),
    enabled: whenOccurrence,
  }),
  {
    id: "component.renameDocument",
    label: "Rename Document",
    enabled: hasDocument,
    run: () => mainState().startRenamingDoc(),
  },
  {
    id: "component.showAll",
    label: "Show All",
    enabled: hasDocument,
    run: () => {
      const doc = mainState().document;
      const targets = doc ? hiddenPaths(doc).map((p) => "occurrence:" + p) : [];
      if (targets.length > 0) return currentSession()?.run({ op: "visibility.set", targets, visible: true });
    },
  },
  placeholder({ id: "component.delete", label: "Delete", enabled: whenOccurrence }),
];

export const SEPARATOR = "-";

/** The component menu's entries for a target, in order; SEPARATOR stands before the danger entry. */
export function componentMenuIds(f: TargetFacts): string[] {
  const occurrence = f.occurrence !== null;
  const ids = ["component.activate", "component.new", "component.insert", "component.insertCopy"];
  if (!f.root) ids.push(f.linked ? "component.editLinked" : "component.externalise");
  if (f.linked) ids.push("component.breakLink", "component.lightweight");
  if (occurrence) ids.push("component.properties", "component.material");
  if (!f.linked) {
    ids.push("component.configurations");
    if (!f.root) ids.push("component.saveLibrary");
  }
  if (occurrence) {
    ids.push("component.newInstance", "component.copy", "component.rename", "component.visibility");
    ids.push("component.isolate");
    if (f.hasChildren) ids.push("component.flexible");
  }
  if (f.root) ids.push("component.renameDocument");
  ids.push("component.showAll");
  if (occurrence) ids.push(SEPARATOR, "component.delete");
  return ids;
}

/** The menu's accessible name: the component's name + " component actions". */
export function componentMenuTitle(f: TargetFacts, rootName: string): string {
  const name = f.root ? rootName : (f.occurrence?.name ?? f.component?.name ?? "Component");
  return name + " component actions";
}
