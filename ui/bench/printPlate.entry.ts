// The plate's rules for the print benchmark.
export { buildSpace } from "../src/print/buildSpace";
export { buildChecks, placeParts } from "../src/print/plateModel";
export { encodeTransform, translation } from "../src/print/transforms";
export { dragged, gizmoShape } from "../src/print/gizmoModel";
export { plateScene } from "../src/print/printFeed";
