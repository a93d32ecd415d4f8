// Component tests in jsdom: a React root on a div of the document's body, taken
// down again after each test so no test sees another's page.

import { act } from "react";
import { createRoot, type Root } from "react-dom/client";

// React checks that state changes in tests happen inside act() only where told it runs under test.
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface MountedRoot {
  root: Root;
  container: HTMLElement;
}

/** A fresh root for a test's beforeEach. */
export function mountRoot(): MountedRoot {
  const container = document.createElement("div");
  document.body.append(container);
  return { root: createRoot(container), container };
}

/** Unmounts what the test rendered and takes its container off the page, for the test's afterEach. */
export function unmountRoot({ root, container }: MountedRoot): void {
  act(() => root.unmount());
  container.remove();
}
