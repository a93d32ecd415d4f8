// Every command family, registered once: the families of the features and those that
// belong to no one feature (editing, the header's view commands, the feature shortcuts,
// files, tabs). The workspaces' tools are registered by the parts that own them.
import { COMPONENT_COMMANDS } from "../browser/componentCommands";
import { EDIT_COMMANDS } from "./edit";
import { FEATURE_COMMANDS, featureCommands } from "./features";
import { FEATURE_MENU_COMMANDS } from "../browser/featureMenu";
import { FILE_COMMANDS } from "../files/fileCommands";
import { NAVIGATION_COMMANDS } from "../viewport";
import { registerCommands } from "../registry/commands";
import { TAB_COMMANDS } from "./tabs";
import { registerTools } from "../ribbon/toolRecords";
import { formCommands } from "../form/formCommands";
import { VIEW_COMMANDS, VIEW_TOOLS } from "./view";
import { FLOATING_PANEL_COMMANDS } from "../ui/floatingPanels";

let installed = false;

export function installCommands(): void {
  if (installed) return;
  installed = true;
  registerCommands([
    ...TAB_COMMANDS,
    ...EDIT_COMMANDS,
    ...FILE_COMMANDS,
    ...VIEW_COMMANDS,
    ...NAVIGATION_COMMANDS,
    ...featureCommands(),
    ...FEATURE_COMMANDS,
    ...COMPONENT_COMMANDS,
    ...FEATURE_MENU_COMMANDS,
    ...FLOATING_PANEL_COMMANDS,
    ...formCommands(),
  ]);
  registerTools("Model", VIEW_TOOLS);
}
