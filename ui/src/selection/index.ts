// Selection: the pick record, the selection store, the input registry, pick
// targets and filters, codecs between picks and stored values, and the bridge
// to the viewport.

export * from "./types";
export * from "./targets";
export * from "./meshIndex";
export * from "./codecs";
export * from "./selectionStore";
export * from "./inputRegistry";
export * from "./selectionInput";
export * from "./bridge";

// What the rest of the page imports from the folder's other modules.
export { PICK_TEXTS, featurePick, selectionHandles } from "./testHandles";
