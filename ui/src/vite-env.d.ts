/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** The backend address of the page in a plain browser; release builds set none. */
  readonly VITE_BACKEND_URL?: string;
  /** "1" in the browser-test build: the stores are published on the window. */
  readonly VITE_TEST_HOOK?: string;
}
