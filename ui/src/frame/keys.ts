// The window-level key handler: builds the dispatcher's context from the
// stores and runs the command it picks.
import {
  dispatchKey,
  isTextField,
  sketchKeyHandler,
  takesOwnKeys,
  type KeyContext,
} from "../registry/keyboard";
import { currentViewport } from "../viewport";
import { isEnabled, keyBindings, runCommand } from "../registry/commands";
import { mainState, frameState } from "../store";

export function keyContext(target: EventTarget | null): KeyContext {
  const frame = frameState();
  const main = mainState();
  return {
    inTextField: isTextField(target as Element | null) || isTextField(document.activeElement),
    reportInFront: frame.reportInFront,
    sketchEditing: frame.sketchEditing,
    planePicking: frame.planePicking,
    formEditing: frame.formEditing,
    inputArmed: frame.inputArmed,
    menuOpen: main.menu !== null || main.bodyMenu !== null || main.treeMenu !== null,
    dialog: main.dialog?.kind ?? null,
    materialBrowserOpen: frame.materialBrowserOpen,
    jointDialogOpen: frame.jointDialogOpen,
    viewportShown: currentViewport()?.showsModel() ?? false,
    inWidget: takesOwnKeys(document.activeElement),
    sketchKey: sketchKeyHandler() ?? undefined,
  };
}

export function onWindowKey(event: KeyboardEvent): void {
  if (event.defaultPrevented || event.isComposing) return;
  const decision = dispatchKey(event, keyContext(event.target), keyBindings(), isEnabled);
  if (!decision) return;
  event.preventDefault();
  if (decision.kind === "command") runCommand(decision.id);
}
