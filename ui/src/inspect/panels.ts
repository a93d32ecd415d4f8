// The Inspect tools' panels and the mesh panel's conversion; one chunk, loaded on first use
// (see ./install.ts).
export { InspectPanel } from "./InspectPanel";
export { openToBrep } from "./MeshPanel";
