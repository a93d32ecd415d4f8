// @vitest-environment jsdom
import { act, useState } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { mainState, resetMainStore } from "../store";
import { chunk, fromChunk, LAZY_TEXTS, lazyAction, lazyComponent, lazyFeed } from "./lazy";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => resetMainStore());

/** A module load the test settles by hand, counting how often it was asked for. */
function pendingLoad<T>() {
  const load = {
    asked: 0,
    settle: (_value: T) => {},
    fail: (_error: Error) => {},
    run: () => {
      load.asked++;
      return new Promise<T>((resolve, reject) => {
        load.settle = resolve;
        load.fail = reject;
      });
    },
  };
  return load;
}

const toastTexts = () => mainState().toasts.map((t) => `${t.kind}: ${t.text}`);

describe("a lazy action", () => {
  it("asks for its chunk once and runs the calls made while it loads in their order", async () => {
    const load = pendingLoad<{ add(n: number): number }>();
    const ran: number[] = [];
    const add = lazyAction(chunk("the adder", load.run), (m) => m.add);
    const answers = [add(1), add(2), add(3)];
    expect(load.asked).toBe(1);
    expect(ran).toEqual([]);
    load.settle({ add: (n) => (ran.push(n), n * 10) });
    expect(await Promise.all(answers)).toEqual([10, 20, 30]);
    expect(ran).toEqual([1, 2, 3]);
    expect(await add(4)).toBe(40);
    expect(load.asked).toBe(1);
  });

  it("tells a failed load in a toast, answers undefined and asks again on the next call", async () => {
    const load = pendingLoad<{ run(): string }>();
    const run = lazyAction(chunk("the exporter", load.run), (m) => m.run);
    const first = run();
    load.fail(new Error("Failed to fetch dynamically imported module"));
    expect(await first).toBeUndefined();
    expect(toastTexts()).toEqual([
      "error: " + LAZY_TEXTS.failed("the exporter", "Failed to fetch dynamically imported module"),
    ]);
    const second = run();
    expect(load.asked).toBe(2);
    load.settle({ run: () => "done" });
    expect(await second).toBe("done");
  });
});

describe("a lazy feed", () => {
  /** A switch the feed watches, and the feed's starts and stops. */
  function setup() {
    const load = pendingLoad<{ start(): () => void }>();
    const listeners = new Set<() => void>();
    const log: string[] = [];
    let on = false;
    const turn = (next: boolean) => {
      on = next;
      listeners.forEach((listener) => listener());
    };
    const stop = lazyFeed(chunk("the feed", load.run), {
      wanted: () => on,
      subscribe: (listener) => (listeners.add(listener), () => listeners.delete(listener)),
      start: (m) => m.start(),
    });
    const module = { start: () => (log.push("start"), () => log.push("stop")) };
    return { load, log, turn, stop, listeners, module };
  }
  const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

  it("loads nothing until wanted, starts once and runs on after it is no longer wanted", async () => {
    const t = setup();
    t.turn(false);
    expect(t.load.asked).toBe(0);
    t.turn(true);
    t.turn(false);
    t.turn(true);
    expect(t.load.asked).toBe(1);
    t.load.settle(t.module);
    await settled();
    expect(t.log).toEqual(["start"]);
    t.turn(false);
    t.turn(true);
    await settled();
    expect(t.log).toEqual(["start"]);
    t.stop();
    expect(t.log).toEqual(["start", "stop"]);
    expect(t.listeners.size).toBe(0);
  });

  it("does not start when stopped while its chunk loads", async () => {
    const t = setup();
    t.turn(true);
    t.stop();
    t.load.settle(t.module);
    await settled();
    expect(t.log).toEqual([]);
  });

  it("tells a failed load and asks again only when wanted anew", async () => {
    const t = setup();
    t.turn(true);
    t.load.fail(new Error("offline"));
    await settled();
    expect(toastTexts()).toEqual(["error: " + LAZY_TEXTS.failed("the feed", "offline")]);
    t.turn(true);
    expect(t.load.asked).toBe(1);
    t.turn(false);
    t.turn(true);
    expect(t.load.asked).toBe(2);
    t.load.settle(t.module);
    await settled();
    expect(t.log).toEqual(["start"]);
  });
});

describe("a lazy component", () => {
  function mount(node: React.ReactNode) {
    const container = document.createElement("div");
    const root = createRoot(container);
    act(() => root.render(node));
    return { container, unmount: () => act(() => root.unmount()) };
  }

  it("draws nothing and loads nothing until wanted, then its placeholder, then itself with its props", async () => {
    const load = pendingLoad<{ Panel(props: { name: string }): React.ReactNode }>();
    const panels = chunk("the panel", load.run);
    let want: (on: boolean) => void = () => {};
    const Panel = lazyComponent(
      fromChunk(panels, (m) => m.Panel),
      {
        useWanted: () => {
          const [on, setOn] = useState(false);
          want = setOn;
          return on;
        },
        placeholder: (props, { failure }) => <i>{failure ?? "loading " + props.name}</i>,
      },
    );
    const shown = mount(<Panel name="study" />);
    expect(shown.container.innerHTML).toBe("");
    expect(load.asked).toBe(0);
    act(() => want(true));
    expect(load.asked).toBe(1);
    expect(shown.container.textContent).toBe("loading study");
    await act(async () => load.settle({ Panel: ({ name }) => <b>{name}</b> }));
    expect(shown.container.innerHTML).toBe("<b>study</b>");
    // Once it came it stays, whatever the rule says.
    act(() => want(false));
    expect(shown.container.innerHTML).toBe("<b>study</b>");
    shown.unmount();
  });

  it("shows a failed load in its placeholder and a toast, and asks again when next drawn", async () => {
    const load = pendingLoad<{ Panel(): React.ReactNode }>();
    const Panel = lazyComponent(
      fromChunk(chunk("the results", load.run), (m) => m.Panel),
      { placeholder: (_props, { failure }) => <i>{failure ?? "loading"}</i> },
    );
    const first = mount(<Panel />);
    await act(async () => load.fail(new Error("offline")));
    expect(first.container.textContent).toBe("offline");
    expect(toastTexts()).toEqual(["error: " + LAZY_TEXTS.failed("the results", "offline")]);
    first.unmount();
    const second = mount(<Panel />);
    expect(load.asked).toBe(2);
    await act(async () => load.settle({ Panel: () => <b>results</b> }));
    expect(second.container.innerHTML).toBe("<b>results</b>");
    second.unmount();
  });
});
