// The 3D sketch editor is a chunk of its own, drawn in the feature dialog once the chunk came;
// it is asked for once the page's start-up has ended, with the sketcher, so that opening a 3D
// sketch seldom waits.
import { chunk, fromChunk, lazyComponent } from "../ui/chunk";

export { previewSolve, sketch3dInputs, type Sketch3dInputs } from "./sketch3dInputs";

export const sketch3dEditor = chunk("the 3D sketch editor", () => import("./sketch3dChunk"));

export const Sketch3dEditor = lazyComponent(fromChunk(sketch3dEditor, (module) => module.Sketch3dEditor));
export const Sketch3dOverlay = lazyComponent(fromChunk(sketch3dEditor, (module) => module.Sketch3dOverlay));
