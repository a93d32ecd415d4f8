// What the print session needs of the page: backend calls and operations
// through the document session, the document and its bodies, toasts, and the
// viewport controller's public methods. Tests give it a scripted host and a
// fake controller.
import { errorText } from "../base/errors";
import type { ApplyResult } from "../backend";
import { currentSession } from "../session";
import { mainState } from "../store";
import { currentViewport, bodyHidden, shownMesh, type BuildVolume } from "../viewport";
import type { MeshBody } from "../mesh/qovr";
import type { PrintBody } from "./plateModel";
import { PRINT_TEXTS } from "./printTexts";

export interface PrintHost {
  request(method: string, params: Record<string, unknown>, timeoutMs: number): Promise<unknown>;
  apply(op: { op: string; [key: string]: unknown }): Promise<ApplyResult>;
  refreshDoc(): Promise<void>;
  docId(): string | null;
  document(): { build_jobs?: unknown; features?: unknown } | null;
  bodies(): PrintBody[];
  /** Whether the document shows a body (the plate's own rule aside). */
  bodyShown(id: string): boolean;
  toast(kind: "info" | "error", text: string): void;
}

export interface PrintViewport {
  setBodyMatrix(id: string, matrix: number[] | null): void;
  setGroundGrid(on: boolean): void;
  setBuildVolume(volume: BuildVolume | null): void;
  fitBuildVolume(animate?: boolean): void;
  project(point: number[]): { x: number; y: number };
  onRender(listener: () => void): () => void;
  getCameraState(): { direction: [number, number, number] };
}

const noSession = () => Promise.reject(new Error(PRINT_TEXTS.noSession));

/** One empty list, so that a mesh without bodies reads the same each time. */
const NO_BODIES: PrintBody[] = [];

function meshBodies(): PrintBody[] {
  const state = mainState();
  const mesh = shownMesh(state).mesh as { bodies?: unknown } | null;
  return Array.isArray(mesh?.bodies) ? (mesh.bodies as PrintBody[]) : NO_BODIES;
}

export const pagePrintHost: PrintHost = {
  request(method, params, timeoutMs) {
    const session = currentSession();
    return session ? session.client.request(method, params, timeoutMs) : noSession();
  },
  apply(op) {
    const session = currentSession();
    return session ? session.apply(op) : noSession();
  },
  async refreshDoc() {
    await currentSession()?.refreshDoc();
  },
  docId: () => mainState().docId,
  document: () => mainState().document,
  bodies: meshBodies,
  bodyShown(id) {
    const body = meshBodies().find((b) => b.meta.id === id);
    return body !== undefined && !bodyHidden(body as unknown as MeshBody, mainState());
  },
  toast: (kind, text) => mainState().toast(kind, text),
};

export const pagePrintViewport = (): PrintViewport | null => currentViewport();

export { errorText };
