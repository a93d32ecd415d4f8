// Every command family, registered once.
import { COMPONENT_COMMANDS } from "../browser/componentCommands";
import { EDIT_COMMANDS } from "./edit";
import { FEATURE_COMMANDS } from "./features";
import { FEATURE_MENU_COMMANDS } from "../browser/featureMenu";
import { FILE_COMMANDS } from "./file";
import { NAVIGATION_COMMANDS } from "../viewport/navigationRecords";
import { registerCommands } from "../registry/commands";
import { sketchCommands } from "../sketch/sketchCommands";
import { TAB_COMMANDS } from "./tabs";
import { toolCommands } from "../ribbon/tools";
import { VIEW_COMMANDS } from "./view";

let registered = false;

export function registerAllCommands(): void {
  if (registered) return;
  registered = true;
  registerCommands([
    ...TAB_COMMANDS,
    ...EDIT_COMMANDS,
    ...FILE_COMMANDS,
    ...VIEW_COMMANDS,
    ...NAVIGATION_COMMANDS,
    ...FEATURE_COMMANDS,
    ...COMPONENT_COMMANDS,
    ...FEATURE_MENU_COMMANDS,
  ]);
  // The ribbon's tools come last: a feature type's tool keeps the shortcut record above.
  registerCommands(toolCommands());
  registerCommands(sketchCommands());
}

export * from "../registry/commands";
export type * from "../registry/commandTypes";
export { labelOf } from "../registry/commandTypes";
export { dispatchKey, isTextField, chordText, type KeyContext, type KeyInput } from "../registry/keyboard";
