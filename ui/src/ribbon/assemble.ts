// Assembling a workspace's ribbon from the catalogue and the tools its toolbar
// holds, and the rule for which command a split button runs.

import { RIBBON_CATALOGUE, type RibbonFamily, type RibbonPanel, type RibbonWorkspace } from "./catalogue";

export const MORE_PANEL = "More";

export interface ShownFamily extends RibbonFamily {
  /** Where the family's last choice is remembered. */
  key: string;
}

export interface ShownPanel extends Omit<RibbonPanel, "families"> {
  families: ShownFamily[];
}

/**
 * The key of a family in "kelda.ribbon.lastUsed": workspace + "/" + family; a
 * family name that recurs in the workspace's catalogue also carries its panel,
 * so two families never share a remembered choice.
 */
export function familyKey(workspace: RibbonWorkspace, panel: string, family: string): string {
  const panels = RIBBON_CATALOGUE[workspace] ?? [];
  const uses = panels.reduce((n, p) => n + p.families.filter((f) => f.name === family).length, 0);
  return uses > 1 ? workspace + "/" + panel + "/" + family : workspace + "/" + family;
}

/**
 * The panels shown for a tool map: each catalogue panel with the families'
 * commands the map holds (a panel with a slot shows even when none are left),
 * then a "More" panel of the map's commands no panel lists.
 */
export function assembleRibbon(
  workspace: RibbonWorkspace,
  toolIds: readonly string[],
  slots: ReadonlySet<string> = new Set(),
): ShownPanel[] {
  const held = new Set(toolIds);
  const listed = new Set<string>();
  const shown: ShownPanel[] = [];
  for (const panel of RIBBON_CATALOGUE[workspace] ?? []) {
    const families: ShownFamily[] = [];
    for (const family of panel.families) {
      family.ids.forEach((id) => listed.add(id));
      const ids = family.ids.filter((id) => held.has(id));
      if (ids.length > 0)
        families.push({ name: family.name, ids, key: familyKey(workspace, panel.label, family.name) });
    }
    if (families.length > 0 || slots.has(panel.label)) shown.push({ ...panel, families });
  }
  const rest = toolIds.filter((id) => !listed.has(id));
  if (rest.length > 0) {
    shown.push({
      label: MORE_PANEL,
      families: rest.map((id) => {
        const name = id.replaceAll("_", " ");
        return { name, ids: [id], key: workspace + "/" + name };
      }),
    });
  }
  return shown;
}

/**
 * The command a family's main button runs: its first toggle that is on, else
 * the remembered command while the family still holds it, else its first.
 */
export function currentCommand(
  ids: readonly string[],
  isOn: (id: string) => boolean,
  remembered: string | undefined,
): string {
  return ids.find(isOn) ?? (remembered !== undefined && ids.includes(remembered) ? remembered : ids[0]);
}

/** A hint's first sentence, shown in menus unless it only repeats the label. */
export function menuHint(
  hint: string | undefined,
  label: string,
  shortcut: string | undefined,
): string | null {
  if (!hint) return null;
  const end = hint.search(/[.!?](\s|$)/);
  const first = end < 0 ? hint : hint.slice(0, end + 1);
  if (first === label || (shortcut !== undefined && first === label + " (" + shortcut + ")")) return null;
  return first;
}
