// What the session starts besides itself, and the few hooks other workspaces
// give it. Each is owned by the module that registers it; the session only
// starts them in their fixed order and stops them when it stops.

import type { TransportFactory } from "../backend";
import type { FrameHeader, QovrMesh } from "../mesh/qovr";
import type { BackendSession } from "./backendSession";

/** A service returns the function that stops it. */
export type SessionService = (session: BackendSession) => (() => void) | void;

/**
 * Start-up order: the tessellation-quality sync right after the hello, the others
 * once the tabs are open.
 */
export const EARLY_SERVICES = ["tessellation"] as const;
export const LATE_SERVICES = [
  "selection",
  "capture",
  "assistant",
  "docActivate",
  "reports",
  "feaJobs",
] as const;
export type ServiceName = (typeof EARLY_SERVICES)[number] | (typeof LATE_SERVICES)[number];

const services = new Map<ServiceName, SessionService>();

export function registerSessionService(name: ServiceName, service: SessionService): () => void {
  services.set(name, service);
  return () => {
    if (services.get(name) === service) services.delete(name);
  };
}

export function sessionService(name: ServiceName): SessionService | undefined {
  return services.get(name);
}

/** The branch view of the panels (assistant follow mode). */
export interface BranchView {
  /** Returns to main; gives the branch that was shown, or null when main was shown already. */
  leave(): string | null;
  /** Whether a mesh frame of another branch or a version is the view's, read from its header alone. */
  takesFrame?(header: FrameHeader): boolean;
  /** A frame the view takes. */
  frame?(header: FrameHeader, mesh: QovrMesh): void;
}

let branchView: BranchView | null = null;

export function setBranchView(view: BranchView | null): void {
  branchView = view;
}

/** The branch view, when one is registered. */
export function registeredBranchView(): BranchView | null {
  return branchView;
}

/** Leaves the branch view; the branch that was shown, or null. */
export function leaveBranchView(): string | null {
  return branchView ? branchView.leave() : null;
}

/** The in-browser backend of mock mode: a server for an actor, and a transport to reach it. */
export interface MockBackend {
  server: unknown;
  transport: TransportFactory;
}

export type MockBackendFactory = (actor: string) => MockBackend;

let mockBackend: MockBackendFactory | null = null;

export function registerMockBackend(factory: MockBackendFactory | null): void {
  mockBackend = factory;
}

export function mockBackendFactory(): MockBackendFactory | null {
  return mockBackend;
}
