// @vitest-environment jsdom
// The overlays following the viewport's frames: drawn within a frame the browser's callback
// draws, and never with flushSync while React is at work, when a frame is drawn from inside a
// render or an effect.
import { act, useEffect, useLayoutEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mountRoot, unmountRoot, type MountedRoot } from "../base/domTesting";
import type { ViewportController } from "./controller";
import { setCurrentViewport } from "./current";
import { inBrowserCallback, useFrameFollow, type FrameSource } from "./frameFollow";
import { currentMarkerView } from "./viewPorts";

/** A source whose frames the test draws. */
function testFrames() {
  const listeners = new Set<() => void>();
  return {
    onRender(listener: () => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    draw() {
      for (const listener of [...listeners]) listener();
    },
    following: () => listeners.size,
  };
}

/** What the frames show; an overlay draws it. */
let camera = 0;

function Overlay({ source, on = true, name }: { source: FrameSource; on?: boolean; name: string }) {
  useFrameFollow(source, on);
  return <span data-testid={name}>{camera}</span>;
}

let mounted: MountedRoot;
const shown = (name: string) => mounted.container.querySelector(`[data-testid=${name}]`)?.textContent;

beforeEach(() => {
  camera = 0;
  mounted = mountRoot();
});

afterEach(() => {
  unmountRoot(mounted);
  setCurrentViewport(null);
  vi.restoreAllMocks();
});

describe("an overlay following the frames", () => {
  it("is drawn within a frame that a browser callback draws, before the callback returns", () => {
    const frames = testFrames();
    act(() => mounted.root.render(<Overlay source={frames} name="overlay" />));
    let during: string | null | undefined = null;
    act(() =>
      inBrowserCallback(() => {
        camera = 1;
        frames.draw();
        during = shown("overlay");
      }),
    );
    expect(during).toBe("1");
  });

  it("follows the frames only while it is shown", () => {
    const frames = testFrames();
    act(() => mounted.root.render(<Overlay source={frames} on={false} name="overlay" />));
    expect(frames.following()).toBe(0);
    act(() => mounted.root.render(<Overlay source={frames} name="overlay" />));
    expect(frames.following()).toBe(1);
    act(() => mounted.root.render(<Overlay source={frames} on={false} name="overlay" />));
    expect(frames.following()).toBe(0);
  });

  // Each draws a frame while React renders or commits: the overlay is drawn in the microtask
  // after, before the browser paints, and React never hears flushSync called while it is at work.
  type Frames = ReturnType<typeof testFrames>;
  const inReactWork: [string, (frames: Frames) => FrameSource, (frames: Frames) => Promise<void>][] = [
    [
      "an effect that draws a frame at once (the graphics settings resizing the canvas)",
      (frames) => frames,
      async (frames) => {
        function Settings() {
          useEffect(() => {
            camera = 1;
            frames.draw();
          }, []);
          return null;
        }
        await act(async () => mounted.root.render(<Settings />));
      },
    ],
    [
      "another overlay's drawing, in a browser callback's frame, whose layout effect draws a frame",
      (frames) => frames,
      async (frames) => {
        function Drawing() {
          useFrameFollow(frames);
          useLayoutEffect(() => {
            if (camera !== 1) return;
            camera = 2;
            frames.draw();
          });
          return null;
        }
        await act(async () => mounted.root.render(<Drawing />));
        await act(async () =>
          inBrowserCallback(() => {
            camera = 1;
            frames.draw();
          }),
        );
      },
    ],
    [
      "the viewport becoming the current one in an effect (the markers' port)",
      () => currentMarkerView,
      async (frames) => {
        function Panel() {
          useEffect(() => {
            camera = 1;
            setCurrentViewport(frames as unknown as ViewportController);
          }, []);
          return null;
        }
        await act(async () => mounted.root.render(<Panel />));
      },
    ],
  ];

  it.each(inReactWork)("waits for React's work when a frame is drawn by %s", async (_, follows, draw) => {
    const frames = testFrames();
    const overlays = mountRoot();
    const errors = vi.spyOn(console, "error");
    try {
      act(() => overlays.root.render(<Overlay source={follows(frames)} name="overlay" />));
      await draw(frames);
      expect(errors).not.toHaveBeenCalled();
      expect(camera).toBeGreaterThan(0);
      expect(overlays.container.textContent).toBe(String(camera));
    } finally {
      unmountRoot(overlays);
    }
  });
});
