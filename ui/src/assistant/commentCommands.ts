// The comment composer's commands: C opens it outside sketches, Shift+C inside
// one (after the sketcher's own keys, where plain C draws a circle), and
// Escape closes it unless the focus is in a list box or menu.
import type { Command } from "../registry/commandTypes";
import { mainState } from "../store";
import { assistantState } from "./assistantStore";
import { lazyAction } from "../ui/lazy";
import { composerState } from "./composerStore";
import { COMPOSER_TEXTS } from "./composerTexts";
import { assistantRuntime } from "./runtimeChunk";

export const COMMENT_OPEN = "comment.open";
export const COMMENT_CLOSE = "comment.close";

// The composer comes with the assistant's chunk; a key pressed while it loads opens it once it came.
const openComposer = lazyAction(assistantRuntime, (m) => m.openComposer);
const closeComposer = lazyAction(assistantRuntime, (m) => m.closeComposer);

const LIST_ROLES = new Set(["listbox", "option", "menu", "menuitem", "menuitemradio", "menuitemcheckbox"]);

function focusInList(): boolean {
  if (typeof document === "undefined") return false;
  for (let el = document.activeElement; el; el = el.parentElement)
    if (LIST_ROLES.has(el.getAttribute("role") ?? "")) return true;
  return false;
}

export const COMMENT_COMMANDS: Command[] = [
  {
    id: COMMENT_OPEN,
    label: COMPOSER_TEXTS.label,
    hint: COMPOSER_TEXTS.buttonTip,
    keys: [
      { chord: "c", tier: "canvas" },
      { chord: "Shift+C", tier: "sketch" },
    ],
    enabled: () =>
      !composerState().open && assistantState().branchView === null && mainState().dialog === null,
    run: () => openComposer(),
  },
  {
    id: COMMENT_CLOSE,
    label: "Close",
    hint: "Close (Esc)",
    keys: [{ chord: "Escape", tier: "find" }],
    enabled: () => composerState().open && !focusInList(),
    run: () => closeComposer(),
  },
];
