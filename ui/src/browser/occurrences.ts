// What an occurrence row of the browser tree says about its occurrence: the
// title of its name and its badges, derived from the document, the feature
// statuses, the in-context dependencies and the configuration names.

import type { Component, Document, Occurrence } from "../schema";
import type { Dependency } from "./dependencies";

export type BadgeKind =
  "error" | "dof" | "grounded" | "ctx" | "link" | "config" | "flex" | "ovr" | "lw" | "rigid";

export interface Badge {
  kind: BadgeKind;
  text: string;
  title: string;
  tone?: "danger" | "warn";
}

export const CTX_TITLE = "designed in context (shares the root's model space)";
export const FLEX_TITLE = "flexible: the joints inside move in the parent assembly";
export const LW_TITLE =
  "lightweight: shown from its display mesh; loaded fully when exact geometry is needed";
export const FAILED_TITLE = "a feature of this component failed";

type BadgeDoc = Pick<Document, "components" | "occurrences" | "configurations">;

export interface BadgeInput {
  doc: BadgeDoc;
  occurrence: Occurrence;
  component: Component | null;
  /** A feature of the occurrence's component failed to recompute. */
  failed: boolean;
  /** Degrees of freedom from the assembly status, when known. */
  dof?: number | null;
  dependencies?: readonly Dependency[];
  /** Configuration names of linked components, by component id. */
  linkedConfigurations?: Readonly<Record<string, Record<string, string>>>;
}

const text = (value: unknown): string =>
  typeof value === "string"
    ? value
    : typeof value === "number" || typeof value === "boolean"
      ? String(value)
      : JSON.stringify(value);

/** How a dependency reads in the ctx badge's title. */
export function dependencyText(
  dependency: Dependency,
  componentName: (id: string) => string | undefined,
): string {
  const owner =
    dependency.component === null ? "root" : (componentName(dependency.component) ?? dependency.component);
  const claimed = dependency.reasons.includes("reference") ? "" : ", claimed";
  return dependency.name + " (" + owner + claimed + ")";
}

export function ctxTitle(
  dependencies: readonly Dependency[],
  componentName: (id: string) => string | undefined,
): string {
  if (dependencies.length === 0) return CTX_TITLE;
  return (
    CTX_TITLE +
    "\ndepends on steps outside its timeline: " +
    dependencies.map((d) => dependencyText(d, componentName)).join(", ") +
    "\nclick to go to them"
  );
}

/** The name of the configuration an occurrence uses; its id when no name is known. */
export function configurationName(
  doc: BadgeDoc,
  component: Component | null,
  configuration: string,
  linked?: Readonly<Record<string, Record<string, string>>>,
): string {
  if (component === null) return configuration;
  const fromLink = linked?.[component.id]?.[configuration];
  if (fromLink !== undefined) return fromLink;
  const table = (doc.configurations ?? []).find((t) => t.component === component.id);
  return table?.rows?.find((r) => r.id === configuration)?.name ?? configuration;
}

export function occurrenceBadges(input: BadgeInput): Badge[] {
  const { doc, occurrence, component, dependencies = [] } = input;
  const componentName = (id: string) => (doc.components ?? []).find((c) => c.id === id)?.name;
  const badges: Badge[] = [];
  if (input.failed) badges.push({ kind: "error", text: "!", title: FAILED_TITLE, tone: "danger" });
  if (typeof input.dof === "number")
    badges.push({ kind: "dof", text: input.dof + " DOF", title: input.dof + " DOF" });
  if (occurrence.grounded === true) badges.push({ kind: "grounded", text: "⏚", title: "grounded" });
  if (component?.in_context === true)
    badges.push({ kind: "ctx", text: "ctx", title: ctxTitle(dependencies, componentName) });
  const source = component?.source as { path?: unknown; revision?: unknown } | null | undefined;
  if (source != null) {
    const revision = source.revision == null ? "" : " @" + text(source.revision);
    badges.push({ kind: "link", text: "link", title: "linked: " + text(source.path ?? "") + revision });
  }
  if (typeof occurrence.configuration === "string" && occurrence.configuration !== "") {
    const name = configurationName(doc, component, occurrence.configuration, input.linkedConfigurations);
    badges.push({ kind: "config", text: name, title: "configuration " + name });
  }
  if (occurrence.flexible === true) badges.push({ kind: "flex", text: "flex", title: FLEX_TITLE });
  const overrides = occurrence.parameters;
  if (typeof overrides === "object" && overrides !== null && Object.keys(overrides).length > 0) {
    const list = Object.entries(overrides).map(([name, value]) => name + " = " + text(value));
    badges.push({ kind: "ovr", text: "ovr", title: "overridden: " + list.join(", "), tone: "warn" });
  }
  if (component?.lightweight === true) badges.push({ kind: "lw", text: "lw", title: LW_TITLE });
  if (typeof occurrence.rigid_group === "string" && occurrence.rigid_group !== "")
    badges.push({ kind: "rigid", text: "⛓", title: "rigid group " + occurrence.rigid_group });
  return badges;
}

/** The title of an occurrence's name: its component, part or assembly, and how often it is placed. */
export function occurrenceTitle(doc: BadgeDoc, occurrence: Occurrence, component: Component | null): string {
  const occurrences = doc.occurrences ?? [];
  const assembly = occurrences.some((o) => o.parent_component === occurrence.component_id);
  const instances = occurrences.filter((o) => o.component_id === occurrence.component_id).length;
  return (
    (component?.name ?? occurrence.component_id) +
    (assembly ? " (assembly)" : " (part)") +
    (instances > 1 ? ", " + instances + " instances" : "")
  );
}

/** Whether an occurrence is hidden: listed in the document's hidden paths or marked not visible. */
export function occurrenceHidden(
  doc: Pick<Document, "hidden_occurrences">,
  path: string,
  occurrence: Occurrence,
): boolean {
  return (doc.hidden_occurrences ?? []).includes(path) || occurrence.visible === false;
}

/** Whether an occurrence lies outside the component being edited in place (those are dimmed). */
export function outsideActive(
  path: string,
  activePath: string | null,
  activeComponent: string | null,
): boolean {
  if (activeComponent === null) return false;
  if (activePath === null) return true;
  return path !== activePath && !path.startsWith(activePath + "/");
}

/** The components whose features failed to recompute. */
export function failedComponents(
  features: Document["features"],
  statuses: Readonly<Record<string, { state?: string }>>,
): ReadonlySet<string> {
  const failed = new Set<string>();
  for (const feature of features ?? []) {
    const state = statuses[feature.id]?.state;
    if ((state === "error" || state === "upstream_error") && typeof feature.component === "string")
      failed.add(feature.component);
  }
  return failed;
}
