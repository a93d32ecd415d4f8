// Brings the page's session up: find the backend, make the session, start it.
// The application root calls this once; a failed start shows a toast, and a
// start that lost the connection runs again by itself at the next open.

import { errorText } from "../base/errors";
import { resolveBackendUrl } from "../desktop/bridge";
import { mainState, useMainStore } from "../store";
import { BackendSession, currentSession, SESSION_TEXTS } from "./backendSession";
import { tabTitle, useTabsStore } from "./tabs";

export interface BootOptions {
  /** The build-time backend address setting; unset in release builds. */
  backendSetting?: string | null;
  /** Publishes the stores on the window outside mock mode too (test builds only). */
  testHook?: boolean;
}

/** The page's mock mode: the address carries mock=1. */
export function isMockMode(search: string = typeof location === "undefined" ? "" : location.search): boolean {
  return new URLSearchParams(search).get("mock") === "1";
}

export { resolveBackendUrl };

export async function bootSession(options: BootOptions = {}): Promise<BackendSession | null> {
  const mock = isMockMode();
  let session: BackendSession;
  try {
    const backendUrl = await resolveBackendUrl(options.backendSetting);
    mainState().setBackendUrl(backendUrl);
    session = new BackendSession({ mock, backendUrl });
  } catch (error) {
    mainState().toast("error", SESSION_TEXTS.startFailed(errorText(error)));
    return null;
  }
  if (mock || options.testHook) installTestHook();
  try {
    await session.start();
  } catch (error) {
    if (currentSession() === session) mainState().toast("error", SESSION_TEXTS.startFailed(errorText(error)));
  }
  return session;
}

export const TEST_HOOK_KEY = "__kelda";

/** Handles for automated tests, merged into window.__kelda. */
export function installTestHook(extra: Record<string, unknown> = {}): void {
  const host = globalThis as unknown as Record<string, Record<string, unknown> | undefined>;
  host[TEST_HOOK_KEY] = {
    ...host[TEST_HOOK_KEY],
    mainStore: useMainStore,
    tabs: useTabsStore,
    tabTitle,
    get session() {
      return currentSession();
    },
    ...extra,
  };
}
