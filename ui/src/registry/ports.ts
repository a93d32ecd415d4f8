// The page's ports: where one part of the page plugs into another that cannot
// import it (a lower layer needs something of a higher one, or two features
// must not know each other). Each port is named here with the part that fills
// it; that part's `install*` fills it from `installPage()`, or the component it
// puts into a frame slot fills it while mounted. The part that uses a port asks
// it for its value and says plainly what is missing when it is empty.
//
// A port filled nowhere is a dead end a person meets on screen while every
// unit test passes with its own fake, so the page's install test fails on any
// port left empty once the page is installed and its frame mounted.

import type { ComponentType, ReactNode } from "react";
import { create } from "zustand";

export interface PortInfo {
  readonly name: string;
  /** The part of the page that fills the port. */
  readonly filledBy: string;
  /** Several parts join the port (each adds its own entry) rather than one filling it. */
  readonly joined: boolean;
}

/** One part fills it; a later fill replaces the earlier one, and taking a fill back empties it. */
export interface Port<T> extends PortInfo {
  fill(value: T): () => void;
  /** The fill, or null while the port is empty. */
  get(): T | null;
  /** The fill, for a component that redraws when it changes. */
  use(): T | null;
}

/** Every part with something to add joins it; the users take all entries, in joining order. */
export interface JoinedPort<T> extends PortInfo {
  join(entry: T): () => void;
  all(): readonly T[];
}

const NONE: readonly unknown[] = [];
const usePortStore = create<Record<string, readonly unknown[]>>()(() => ({}));
const catalogue: PortInfo[] = [];

const entries = (name: string) => usePortStore.getState()[name] ?? NONE;

function add(name: string, entry: unknown, replace: boolean): () => void {
  usePortStore.setState((state) => ({ [name]: replace ? [entry] : [...(state[name] ?? NONE), entry] }));
  return () => {
    if (!entries(name).includes(entry)) return;
    usePortStore.setState((state) => ({ [name]: (state[name] ?? NONE).filter((e) => e !== entry) }));
  };
}

function port<T>(name: string, filledBy: string): Port<T> {
  catalogue.push({ name, filledBy, joined: false });
  const first = (list: readonly unknown[]) => (list.length > 0 ? (list[0] as T) : null);
  return {
    name,
    filledBy,
    joined: false,
    fill: (value) => add(name, value, true),
    get: () => first(entries(name)),
    use: () => usePortStore((state) => first(state[name] ?? NONE)),
  };
}

function joinedPort<T>(name: string, filledBy: string): JoinedPort<T> {
  catalogue.push({ name, filledBy, joined: true });
  return {
    name,
    filledBy,
    joined: true,
    join: (entry) => add(name, entry, false),
    all: () => entries(name) as readonly T[],
  };
}

/** Every port, in the order named below. */
export function allPorts(): readonly PortInfo[] {
  return catalogue;
}

/** Whether the port has its fill, or for a joined port at least one entry. */
export function portFilled(name: string): boolean {
  return entries(name).length > 0;
}

// ---------------------------------------------------------------------------
// What the ports carry

/** How the viewport projects points for markers drawn over it and tells about its renders. */
export interface MarkerView {
  project(point: readonly number[]): { x: number; y: number } | null;
  onRender(listener: () => void): () => void;
}

/** A study's PDF report, shown as a tab beside the document tabs. */
export interface PdfTab {
  id: string;
  title: string;
  fileName: string;
  bytes: Uint8Array;
  docId: string | null;
}

/** A solved topology job's design at a density threshold, named for the panel's title. */
export interface TopologyConversion {
  kind: "topology";
  studyId: string;
  jobId: string;
  threshold: number;
  name: string;
}

// ---------------------------------------------------------------------------
// The ports

/** A PNG of what the viewport shows; null while no viewport is shown. Used by Export View. */
export const viewCapture = port<() => Promise<Uint8Array | null>>("viewCapture", "viewport");

/** Places the feature dialog's instance markers over the viewport. */
export const markerView = port<MarkerView>("markerView", "viewport");

/** Which sketch the sketcher edits, or null; the files' DXF import and export target it. */
export const sketchTarget = port<() => string | null>("sketchTarget", "sketch");

/** Opens the study setting a link names ("kelda://fea/…") in the shown document. */
export const studyLinkOpener = port<(link: string) => void>("studyLinkOpener", "fea");

/** Draws a study link in notes and the assistant's messages: its label, opening the setting or saying why not. */
export const studyLinkView = port<ComponentType<{ href: string; children?: ReactNode }>>(
  "studyLinkView",
  "fea",
);

/** Shows a study's results (and a field of them) in the FEA workspace. */
export const resultsOpener = port<(studyId: string, field: string | null) => void>("resultsOpener", "fea");

/** Shows a study's PDF report as a report tab. */
export const pdfOpener = port<(tab: PdfTab) => void>("pdfOpener", "reports");

/** Opens the conversion of a topology design into a smooth body. */
export const topologyConversion = port<(source: TopologyConversion) => void>("topologyConversion", "form");

/** Opens the assistant panel on a session in its chat view (the build agent's session, say). */
export const assistantOpener = port<(sessionId: string) => void>("assistantOpener", "assistant");

/** How the close question saves the shown document. */
export const documentSaver = port<() => Promise<boolean>>("documentSaver", "files");

/** Whether a part's work on a document (a simulation job, say) makes its auto-save wait. */
export const autoSaveBusy = joinedPort<(docId: string) => boolean>("autoSaveBusy", "fea");

/** A mode that has to be left before the shown document is parked (form editing, for one). */
export const leaveDocument = joinedPort<() => void>("leaveDocument", "form");
