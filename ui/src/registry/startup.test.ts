import { beforeEach, describe, expect, it, vi } from "vitest";

type Registry = typeof import("./startup");
let registry: Registry;

beforeEach(async () => {
  vi.resetModules();
  vi.useFakeTimers();
  registry = await import("./startup");
  return () => vi.useRealTimers();
});

describe("work that waits for the start-up's end", () => {
  it("runs in a task of its own when no start-up is under way", () => {
    const work = vi.fn();
    registry.afterStartup(work);
    expect(work).not.toHaveBeenCalled();
    vi.runAllTimers();
    expect(work).toHaveBeenCalledOnce();
  });

  it("waits while the start-up runs, then runs in the order it was asked for", () => {
    const ran: string[] = [];
    registry.startupBegins();
    registry.afterStartup(() => ran.push("first"));
    registry.afterStartup(() => ran.push("second"));
    vi.runAllTimers();
    expect(ran).toEqual([]);
    registry.startupEnds();
    vi.runAllTimers();
    expect(ran).toEqual(["first", "second"]);
  });

  it("is dropped by its cancel, whether waiting or already due", () => {
    const waiting = vi.fn();
    const due = vi.fn();
    registry.startupBegins();
    const cancelWaiting = registry.afterStartup(waiting);
    const cancelDue = registry.afterStartup(due);
    cancelWaiting();
    registry.startupEnds();
    cancelDue();
    vi.runAllTimers();
    expect(waiting).not.toHaveBeenCalled();
    expect(due).not.toHaveBeenCalled();
  });

  it("asked for after the end runs soon; a second start-up does not hold it again", () => {
    const work = vi.fn();
    registry.startupBegins();
    registry.startupEnds();
    registry.startupBegins();
    registry.afterStartup(work);
    vi.runAllTimers();
    expect(work).toHaveBeenCalledOnce();
  });
});
