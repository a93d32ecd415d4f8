import { describe, expect, it, vi } from "vitest";
import { createStore } from "zustand/vanilla";
import { watchFields } from "./watchFields";

interface State {
  a: number;
  b: { n: number };
  c: string;
}

function setUp(fields: Parameters<typeof watchFields<State>>[1]) {
  const store = createStore<State>(() => ({ a: 0, b: { n: 0 }, c: "" }));
  const onChange = vi.fn();
  const stop = watchFields(store, fields, onChange);
  return { store, onChange, stop };
}

describe("watchFields", () => {
  it("is not called on subscribing, only after a set", () => {
    const { onChange } = setUp(["a"]);
    expect(onChange).not.toHaveBeenCalled();
  });

  it.each([
    ["an unwatched field changes", { c: "x" }],
    ["a watched field is set to the same value", { a: 0 }],
  ])("is not called when %s", (_, change) => {
    const { store, onChange } = setUp(["a", "b"]);
    store.setState(change);
    expect(onChange).not.toHaveBeenCalled();
  });

  it("is called once, with the state after and before, when several watched fields change in one set", () => {
    const { store, onChange } = setUp(["a", "b", "c"]);
    const before = store.getState();
    store.setState({ a: 1, b: { n: 1 }, c: "x" });
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenCalledWith(store.getState(), before);
  });

  it("compares by identity: a new object with the same contents is a change", () => {
    const { store, onChange } = setUp(["b"]);
    store.setState({ b: { n: 0 } });
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it("watches a value read from the state", () => {
    const { store, onChange } = setUp([(s) => s.b.n]);
    store.setState({ b: { n: 0 } });
    expect(onChange).not.toHaveBeenCalled();
    store.setState({ b: { n: 2 } });
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it("is called no more after the unsubscribe", () => {
    const { store, onChange, stop } = setUp(["a"]);
    store.setState({ a: 1 });
    stop();
    store.setState({ a: 2 });
    expect(onChange).toHaveBeenCalledTimes(1);
  });
});
