// The header's view commands: theme, settings, the browser drawer and the
// side panels; the parameters dialog (also the Model panel's Parameters tool)
// and the browser filter.
import { frameState, hasDocument, mainState } from "../session";
import { provided, runCommand } from "../registry/commands";
import { hintWithKeys } from "../registry/keyboard";
import type { Command } from "../registry/commandTypes";
import type { PanelId } from "../store";
import type { WorkspaceTool } from "../ribbon/toolRecords";
import { useSettingsDialog } from "../settings/settingsText";

/** The parameter table's shortcut, on the header's command that opens it. */
const PARAMETERS_CHORD = "Mod+Shift+P";

const otherTheme = () => (mainState().theme === "dark" ? "light" : "dark");

const panel = (id: PanelId, label: string, icon: string, hint?: string): Command => ({
  id: "panel." + id,
  label,
  icon,
  ...(hint ? { hint } : {}),
  run: () => frameState().togglePanel(id),
});

export const VIEW_COMMANDS: Command[] = [
  {
    id: "view.theme",
    label: () => "Switch to " + otherTheme() + " theme",
    icon: "theme",
    run: () => mainState().toggleTheme(),
  },
  {
    id: "view.settings",
    label: "Settings",
    icon: "settings",
    hint: "Settings (graphics)",
    run: () => useSettingsDialog.setState({ open: true }),
  },
  {
    id: "view.browser",
    label: "Browser",
    hint: "Show the browser",
    run: () => frameState().set({ drawerOpen: !frameState().drawerOpen }),
  },
  {
    id: "panel.review",
    label: "Change sets",
    icon: "review",
    hint: "Agent change sets",
    run: () => mainState().toggleReview(),
  },
  panel("versions", "Versions", "history", "Version history: versions, branches, merges"),
  panel("notes", "Notes", "note"),
  panel("assistant", "Assistant", "assistant"),
  panel("optimisation", "Optimisation", "optimize"),
  panel("plugins", "Plug-ins", "plugin"),
  {
    id: "params.open",
    label: "Parameters",
    icon: "params",
    keys: [{ chord: PARAMETERS_CHORD, tier: "file" }],
    enabled: hasDocument,
    run: () => mainState().openDialog({ kind: "params" }),
  },
  // The browser tree provides it while its filter field is on screen.
  provided({
    id: "browser.filter",
    label: "Filter the Browser",
    keys: [{ chord: "Mod+F", tier: "find" }],
    later: "screen",
  }),
];

/** The Model panel's tools the header's commands perform. */
export const VIEW_TOOLS: WorkspaceTool[] = [
  {
    id: "parameters",
    icon: "params",
    label: "Parameters",
    hint: hintWithKeys("Parameter table", [{ chord: PARAMETERS_CHORD, tier: "file" }]),
    enabled: hasDocument,
    run: () => runCommand("params.open"),
  },
];
