// The commands and frame slots whose part of the page is not built yet: the one
// list of them. Such a command shows and, pressed, says plainly that it is not
// available yet; such a slot stays empty. The test beside this file holds every
// other command to an action and every other slot to a component once the page
// is installed, and each one listed here to having none, so a part that gets
// built takes its entries out and the list shrinks to nothing.
import type { DialogSlot, SlotName } from "../registry/slots";

export const NOT_BUILT_COMMANDS: readonly string[] = [];

export const NOT_BUILT_SLOTS: readonly (SlotName | DialogSlot)[] = [];
