// The page's running session. It lives apart from the session class so that the
// tab list, which the session drives, reaches it without importing the session.
import type { BackendSession } from "./backendSession";

let current: BackendSession | null = null;

/** The page's session, or null before one is made. */
export function currentSession(): BackendSession | null {
  return current;
}

export function setCurrentSession(session: BackendSession | null): void {
  current = session;
}
