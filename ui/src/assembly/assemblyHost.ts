// What the assembly session needs of the page: the backend (requests and
// operations through the document session), the viewport controller's public
// methods, a component file, and a document shown as a tab. Tests give it a
// scripted host and a fake controller.

import type { ApplyResult } from "../backend";
import { pickComponentFile } from "../files/fileBrowser";
import { COMPONENT_FILTER } from "../files/exchange";
import type { Document } from "../schema";
import { currentSession, useTabsStore } from "../session";
import { currentViewport } from "../viewport";
import type { AssemblyOp } from "./componentOps";

export interface AssemblyHost {
  request(method: string, params: Record<string, unknown>): Promise<unknown>;
  apply(op: AssemblyOp): Promise<ApplyResult>;
  /** Applies an op and toasts its failure. */
  run(op: AssemblyOp): Promise<boolean>;
  refreshDoc(): Promise<void>;
  activate(component: string | null, path?: string | null): void;
  /** A component file from the file dialog; a revision is asked when wanted. */
  pickFile(
    title: string,
    revision: boolean,
  ): Promise<{ path: string; revision?: string | number | null } | null>;
  /** Shows a document of the backend as a tab. */
  showDocument(docId: string, document: Document): Promise<void>;
}

interface Point {
  x: number;
  y: number;
  z: number;
}

/** The controller's public methods the assembly uses. */
export interface AssemblyViewport {
  readonly canvas: HTMLCanvasElement;
  setBodyMatrix(id: string, matrix: number[] | null): void;
  hitPoint(
    clientX: number,
    clientY: number,
    bodyId?: string,
    test?: (bodyId: string) => boolean,
  ): { bodyId: string; point: Point } | null;
  rayAt(clientX: number, clientY: number): { origin: Point; direction: Point };
  getCameraState(): { direction: [number, number, number] };
  project(point: number[]): { x: number; y: number };
  onRender(listener: () => void): () => void;
  toolActive: boolean;
}

export class NotConnected extends Error {
  constructor() {
    super("not connected");
  }
}

/** The page's host: the current session and viewport. */
export const pageHost: AssemblyHost = {
  request(method, params) {
    const session = currentSession();
    return session ? session.client.request(method, params) : Promise.reject(new NotConnected());
  },
  apply(op) {
    const session = currentSession();
    return session ? session.apply(op) : Promise.reject(new NotConnected());
  },
  async run(op) {
    return (await currentSession()?.run(op)) ?? false;
  },
  async refreshDoc() {
    await currentSession()?.refreshDoc();
  },
  activate(component, path = null) {
    currentSession()?.activate(component, path);
  },
  async pickFile(title, revision) {
    return pickComponentFile({ title, filters: [COMPONENT_FILTER], revision });
  },
  async showDocument(docId, document) {
    await useTabsStore.getState().openTab(docId, document);
  },
};

export const pageViewport = (): AssemblyViewport | null => currentViewport();
