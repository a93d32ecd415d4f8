/**
 * A stand-in host element for running the viewport controller without a
 * browser: enough DOM for the controller to attach a canvas and keep its
 * dataset, no drawing.
 */
export function fakeHost(width = 800, height = 600) {
  const listeners = new Map<string, Set<(e: unknown) => void>>();
  const canvas = {
    tabIndex: -1,
    style: { cssText: "", cursor: "" },
    className: "",
    dataset: {} as Record<string, string>,
    addEventListener(type: string, listener: (e: unknown) => void) {
      if (!listeners.has(type)) listeners.set(type, new Set());
      listeners.get(type)!.add(listener);
    },
    removeEventListener(type: string, listener: (e: unknown) => void) {
      listeners.get(type)?.delete(listener);
    },
    getBoundingClientRect: () => ({ left: 0, top: 0, width, height, right: width, bottom: height }),
    focus() {},
    setPointerCapture() {},
    remove() {},
    offsetParent: {},
  };
  const host = {
    clientWidth: width,
    clientHeight: height,
    getBoundingClientRect: () => ({ left: 0, top: 0, width, height, right: width, bottom: height }),
    ownerDocument: { createElement: () => canvas, documentElement: null, activeElement: null },
    appendChild() {},
  };
  /** Sends a mouse pointer event to the canvas's listeners; pointer 1, left button, no keys unless given. */
  const pointer = (type: string, x: number, y: number, more: Record<string, unknown> = {}) => {
    const event = {
      pointerType: "mouse",
      pointerId: 1,
      button: 0,
      clientX: x,
      clientY: y,
      shiftKey: false,
      altKey: false,
      ctrlKey: false,
      metaKey: false,
      timeStamp: 0,
      preventDefault() {},
      ...more,
    };
    for (const listener of listeners.get(type) ?? []) listener(event);
  };
  return { host: host as unknown as HTMLElement, canvas: canvas as unknown as HTMLCanvasElement, pointer };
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
