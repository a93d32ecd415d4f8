// The shape of a user command: one record read by the header's buttons, the
// menus, the ribbon and the keyboard alike.

/**
 * When a key binding may fire, in the order the keyboard dispatcher tries
 * the tiers:
 * - "always": even while typing or with a report in front (tab switching);
 * - "find": not with a report in front, the material browser or a dialog other than the feature dialog;
 * - "sketch": while a sketch is edited, outside text fields, after the sketcher's own keys;
 * - "planePick": while a sketch plane is being picked;
 * - "document": outside text fields (undo and redo);
 * - "file": anywhere but under a report (save, open);
 * - "form": outside text fields while a form's cage is edited (a gizmo drag, the loop tool and
 *   leaving the form take Escape, around the armed input's own turn);
 * - "input": outside text fields while a selection input is armed;
 * - "menu": outside text fields while a context menu is open;
 * - "dialog": outside text fields while a dialog (or the joint dialog) is open (Escape closes it);
 * - "view": while the viewport shows a model, with the focus in no control or widget that takes
 *   such keys itself (Home fits the view, but moves a slider);
 * - "canvas": single keys, only with no modifier, no text field, no dialog and no sketch;
 * - "panel": as "canvas", once no canvas key took it (Escape closes the last floating panel opened).
 */
export type KeyTier =
  | "always"
  | "find"
  | "sketch"
  | "planePick"
  | "document"
  | "file"
  | "form"
  | "input"
  | "menu"
  | "dialog"
  | "view"
  | "canvas"
  | "panel";

export interface KeyBinding {
  /** "Mod+Shift+Z", "F2", "e": Mod is Ctrl, or Cmd on a Mac keyboard. */
  chord: string;
  tier: KeyTier;
}

export interface Command {
  id: string;
  /** The name in menus and on buttons; a function where it follows the state. */
  label: string | (() => string);
  icon?: string;
  /** Tooltip text, for example "Undo (Ctrl+Z)". */
  hint?: string;
  keys?: readonly KeyBinding[];
  /** Whether the command can run now; absent means always. */
  enabled?: () => boolean;
  run: () => unknown;
  /** A toggle's state: whether it is on now. */
  selected?: () => boolean;
  /**
   * Where the action comes from when the record carries none of its own, through
   * `implement` (./commands.ts): "part", from the part of the page that owns it once
   * that part is installed (until then it is disabled, or says it is not available
   * yet); "screen", from the part only while it is on screen (the viewport's camera,
   * the browser tree's filter field).
   */
  later?: "part" | "screen";
}

export function labelOf(command: Pick<Command, "label">): string {
  return typeof command.label === "function" ? command.label() : command.label;
}
