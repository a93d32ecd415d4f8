// The version history's and change sets' panels and the merge dialog; one chunk, loaded when one
// is first opened (see ./install.tsx).
export { ChangeSetsPanel } from "./ChangeSetsPanel";
export { MergeDialog } from "./MergeDialog";
export { VersionsPanel } from "./VersionsPanel";
export { loadQueue, loadVersions } from "./versionsService";
