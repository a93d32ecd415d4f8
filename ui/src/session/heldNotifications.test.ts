import { describe, expect, it } from "vitest";
import { HELD_MAX, heldNotifications, type NotificationSource } from "./heldNotifications";

function fakeClient() {
  const listeners = new Map<string, Set<(params: unknown) => void>>();
  const client: NotificationSource = {
    on(method, listener) {
      const set = listeners.get(method) ?? new Set();
      listeners.set(method, set);
      set.add(listener);
      return () => set.delete(listener);
    },
  };
  const send = (method: string, params: unknown) => listeners.get(method)?.forEach((l) => l(params));
  const count = () => [...listeners.values()].reduce((n, s) => n + s.size, 0);
  return { client, send, count };
}

describe("held notifications", () => {
  it("hands what came before the listener to it in order, then the later ones", () => {
    const { client, send } = fakeClient();
    const held = heldNotifications(client, ["a", "b"]);
    send("a", 1);
    send("b", 2);
    send("c", "not held");
    send("a", 3);
    const seen: string[] = [];
    const stop = held.release((source) => {
      const offs = [
        source.on("a", (p) => seen.push("a" + String(p))),
        source.on("b", (p) => seen.push("b" + String(p))),
      ];
      return () => offs.forEach((off) => off());
    });
    expect(seen).toEqual(["a1", "b2", "a3"]);
    send("b", 4);
    expect(seen).toEqual(["a1", "b2", "a3", "b4"]);
    stop();
    send("a", 5);
    expect(seen).toHaveLength(4);
  });

  it("passes a method it does not hold straight to the client, and stops listening on stop", () => {
    const { client, send, count } = fakeClient();
    const held = heldNotifications(client, ["a"]);
    const seen: unknown[] = [];
    held.release((source) => source.on("other", (p) => seen.push(p)));
    send("other", 7);
    expect(seen).toEqual([7]);
    held.stop();
    expect(count()).toBe(1);
  });

  it("keeps only the latest notifications while nothing takes them", () => {
    const { client, send } = fakeClient();
    const held = heldNotifications(client, ["a"]);
    for (let i = 0; i < HELD_MAX + 5; i++) send("a", i);
    const seen: unknown[] = [];
    held.release((source) => source.on("a", (p) => seen.push(p)));
    expect(seen).toHaveLength(HELD_MAX);
    expect(seen[0]).toBe(5);
    held.stop();
  });
});
