// The parameters, configurations and occurrence dialogs; one chunk, loaded when one is first
// opened (see ./install.tsx).
export { ConfigurationsDialog } from "./ConfigurationsDialog";
export { OccurrenceDialog } from "./OccurrenceDialog";
export { ParametersDialog } from "./ParametersDialog";
