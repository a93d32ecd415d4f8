// Every command family, registered once: the families of the features and those that
// belong to no one feature (editing, the header's view commands, the feature shortcuts,
// files, tabs).
import { COMPONENT_COMMANDS } from "../browser/componentCommands";
import { EDIT_COMMANDS } from "./edit";
import { FEATURE_COMMANDS, featureCommands } from "./features";
import { FEATURE_MENU_COMMANDS } from "../browser/featureMenu";
import { feaToolCommands } from "../fea/feaCommands";
import { FILE_COMMANDS } from "../files/fileCommands";
import { NAVIGATION_COMMANDS } from "../viewport/navigationRecords";
import { registerCommands } from "../registry/commands";
import { sketchCommands } from "../sketch/sketchCommands";
import { TAB_COMMANDS } from "./tabs";
import { toolCommands } from "../ribbon/tools";
import { inspectToolCommands } from "../inspect/inspectCommands";
import { formCommands, formToolCommands } from "../form/formCommands";
import { VIEW_COMMANDS } from "./view";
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
  ]);
  registerCommands(toolCommands());
  // The simulation part's study tools replace the ribbon's stand-ins for them.
  registerCommands(feaToolCommands());
  // Likewise the Inspect workspace's tools.
  registerCommands(inspectToolCommands());
  // The Form workspace's tools and the form editor's own commands replace their stand-ins.
  registerCommands([...formToolCommands(), ...formCommands()]);
  registerCommands(sketchCommands());
}
