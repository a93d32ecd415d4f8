// What form editing draws: the cage editor's panel and gizmo, and the conversion panel; one
// chunk, loaded on first use (see ./install.ts).
export { ConvertPanel } from "./ConvertPanel";
export { FormGizmo } from "./FormGizmo";
export { FormPanelHost } from "./FormPanelHost";
