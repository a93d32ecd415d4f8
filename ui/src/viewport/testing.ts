/**
 * A stand-in host element for running the viewport controller without a
 * browser: enough DOM for the controller to attach a canvas and keep its
 * dataset, no drawing.
 */
export function fakeHost(width = 800, height = 600) {
  const canvas = {
    tabIndex: -1,
    style: { cssText: "", cursor: "" },
    className: "",
    dataset: {} as Record<string, string>,
    addEventListener() {},
    removeEventListener() {},
    getBoundingClientRect: () => ({ left: 0, top: 0, width, height, right: width, bottom: height }),
    focus() {},
    setPointerCapture() {},
    remove() {},
    offsetParent: {},
  };
  const host = {
    clientWidth: width,
    clientHeight: height,
    ownerDocument: { createElement: () => canvas, documentElement: null, activeElement: null },
    appendChild() {},
  };
  return { host: host as unknown as HTMLElement, canvas: canvas as unknown as HTMLCanvasElement };
}

/** Frame callbacks run when the test says so. */
export function manualFrames() {
  let queue: (() => void)[] = [];
  return {
    requestFrame: (cb: () => void) => queue.push(cb),
    cancelFrame: () => {},
    flush() {
      const run = queue;
      queue = [];
      for (const cb of run) cb();
    },
  };
}
