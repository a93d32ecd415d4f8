export * from "./services";
export * from "./backendSession";
export * from "./tabs";

// What the rest of the page imports from the folder's other modules.
export { bootSession, installTestHook, isMockMode, resolveBackendUrl } from "./boot";
export { fileIdle, frameState, hasDocument, mainState, tabsState } from "./commandContext";
export { setCurrentSession } from "./current";
export {
  deleteFeature,
  editFeature,
  editGroup,
  groupFeatures,
  renameBody,
  renameFeature,
  reorder,
  rollback,
  send,
  setVisible,
  suppress,
  ungroup,
} from "./featureActions";
export { heldNotifications } from "./heldNotifications";
export type { LatestOutcome } from "./latestRequest";
export { HOOK_TEXTS, mockHandles } from "./mockHandles";
