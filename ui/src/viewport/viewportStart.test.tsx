// @vitest-environment jsdom
// The viewport's chunk is asked for once the page's start-up has ended, or VIEWPORT_WAIT_MS after
// the frame was drawn should it take longer; until then its region shows the chunk's spinner.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountRoot, unmountRoot, type MountedRoot } from "../base/domTesting";

vi.mock("./ViewportPanel", () => ({ ViewportPanel: () => <canvas data-testid="view" /> }));

let mounted: MountedRoot;
let startup: typeof import("../registry/startup");
let VIEWPORT_WAIT_MS: number;

beforeEach(async () => {
  vi.resetModules();
  vi.useFakeTimers();
  startup = await import("../registry/startup");
  const install = await import("./install");
  VIEWPORT_WAIT_MS = install.VIEWPORT_WAIT_MS;
  const { Slot } = await import("../registry/slots");
  install.installViewport();
  startup.startupBegins();
  mounted = mountRoot();
  act(() => mounted.root.render(<Slot name="viewport" />));
});

afterEach(() => {
  unmountRoot(mounted);
  vi.useRealTimers();
});

const shows = () =>
  mounted.container.querySelector("[data-testid=view]")
    ? "view"
    : mounted.container.querySelector("[role=status]")
      ? "spinner"
      : "nothing";

/** Runs the timers due within `ms` and lets the chunk's import settle. */
async function pass(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
  await vi.dynamicImportSettled();
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

describe("the viewport's start", () => {
  it("waits for the start-up's end, showing the spinner, then loads the view", async () => {
    await pass(VIEWPORT_WAIT_MS / 2);
    expect(shows()).toBe("spinner");
    startup.startupEnds();
    await pass(0);
    expect(shows()).toBe("view");
  });

  it("starts after VIEWPORT_WAIT_MS when the start-up takes longer", async () => {
    await pass(VIEWPORT_WAIT_MS - 1);
    expect(shows()).toBe("spinner");
    await pass(1);
    expect(shows()).toBe("view");
  });

  it("shows the view at once when drawn again after it started", async () => {
    startup.startupEnds();
    await pass(0);
    act(() => mounted.root.render(<div />));
    const { Slot } = await import("../registry/slots");
    act(() => mounted.root.render(<Slot name="viewport" />));
    expect(shows()).toBe("view");
  });
});
