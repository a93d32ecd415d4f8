/** The editor's tabs, which tab an issue belongs to, and the line under the tabs. */
import { propertyAt, SECTIONS, type SectionId } from "./catalogue";
import { checkMaterial, type DisplayUnits } from "./checks";
import type { Material, MaterialIssue } from "./types";
import { COLOUR_RULE } from "./format";

export type EditorTab = "identity" | SectionId | "appearance" | "tables" | "sources";

export const EDITOR_TABS: readonly { id: EditorTab; label: string }[] = [
  { id: "identity", label: "Identity" },
  // A tab for each section of properties, as the details show them.
  ...SECTIONS,
  { id: "appearance", label: "Appearance & process" },
  { id: "tables", label: "Tables & curves" },
  { id: "sources", label: "Sources" },
];

export { COLOUR_RULE };
export const COLOUR_ERROR = "the colour must be #rrggbb";

/** The record's checks and the editor's own: a colour that is not "#rrggbb". */
export function editorIssues(material: Material, units?: DisplayUnits): MaterialIssue[] {
  const issues = checkMaterial(material, units);
  const color = material.appearance?.color;
  if (color !== undefined && !COLOUR_RULE.test(color)) {
    issues.push({ path: "appearance.color", level: "error", message: COLOUR_ERROR });
  }
  return issues;
}

export function tabOf(path: string): EditorTab {
  const property = propertyAt(path);
  if (property) return property.section;
  const head = path.split(".")[0];
  switch (head) {
    case "name":
    case "id":
    case "category":
    case "designations":
      return "identity";
    case "elastic":
      return "elastic";
    case "strength":
      return "axis_strength";
    case "appearance":
    case "process":
    case "anisotropy":
      return "appearance";
    case "sources":
      return "sources";
    case "temperature_tables":
    case "section_tables":
    case "stress_strain":
    case "cyclic":
    case "hyperelastic":
      return "tables";
    case "thermal":
      return "thermal";
    case "mechanical":
      return "mechanical";
    default:
      return "physical";
  }
}

/** Errors per tab, for the " (n)" after each tab's label. */
export function tabErrorCounts(issues: readonly MaterialIssue[]): Map<EditorTab, number> {
  const counts = new Map<EditorTab, number>();
  for (const issue of issues) {
    if (issue.level !== "error") continue;
    const tab = tabOf(issue.path);
    counts.set(tab, (counts.get(tab) ?? 0) + 1);
  }
  return counts;
}

export function tabLabel(
  tab: { id: EditorTab; label: string },
  counts: ReadonlyMap<EditorTab, number>,
): string {
  const n = counts.get(tab.id) ?? 0;
  return n > 0 ? tab.label + " (" + n + ")" : tab.label;
}

/** The line under the tabs: the first error, else the first warning, else nothing. */
export function issueSummary(issues: readonly MaterialIssue[]): string | null {
  const errors = issues.filter((i) => i.level === "error");
  if (errors.length > 0) return errors.length + " problem(s) to fix before saving: " + errors[0].message;
  const warnings = issues.filter((i) => i.level === "warning");
  if (warnings.length > 0) return warnings.length + " warning(s): " + warnings[0].message;
  return null;
}

export function canSave(options: {
  issues: readonly MaterialIssue[];
  saving: boolean;
  isNew: boolean;
  changed: boolean;
}): boolean {
  if (options.saving || options.issues.some((i) => i.level === "error")) return false;
  return options.isNew || options.changed;
}

/** The users a library update reaches: up to three names, else a count of places. */
export function usersText(names: readonly string[]): string {
  return names.length <= 3 ? names.join(", ") : names.length + " places";
}
