import { afterEach, describe, expect, it } from "vitest";
import { mainState, resetMainStore } from "../store";
import { callsOn, chunk, LAZY_TEXTS } from "../ui/chunk";
import { CREATION_TOOL_LABELS, isCreationTool } from "./palette";
import { CREATION_TOOLS, createTool } from "./tools";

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

type Tally = { calls: string[] };

describe("calls on the sketcher's chunk", () => {
  it("wait for the chunk in order, and run at once once it came and nothing waits", async () => {
    const load = pendingLoad<Tally>();
    const on = callsOn(chunk("the sketcher", load.run));
    const answers = ["a", "b", "c"].map((name) => on((m) => (m.calls.push(name), name)));
    expect(load.asked).toBe(1);
    load.settle({ calls: [] });
    expect(await Promise.all(answers)).toEqual(["a", "b", "c"]);
    // Loaded and nothing waiting: the work runs before the call returns, as a key press expects.
    let module: Tally | null = null;
    expect(on((m) => ((module = m), m.calls.push("d"), "d"))).toBe("d");
    expect(module!.calls).toEqual(["a", "b", "c", "d"]);
    expect(load.asked).toBe(1);
  });

  it("answer undefined after a failed load, told in a toast, and ask again on the next call", async () => {
    const load = pendingLoad<Tally>();
    const on = callsOn(chunk("the sketcher", load.run));
    const first = on(() => "ran");
    load.fail(new Error("Failed to fetch dynamically imported module"));
    expect(await first).toBeUndefined();
    expect(mainState().toasts.map((t) => t.text)).toEqual([
      LAZY_TEXTS.failed("the sketcher", "Failed to fetch dynamically imported module"),
    ]);
    const second = on(() => "ran");
    expect(load.asked).toBe(2);
    load.settle({ calls: [] });
    expect(await second).toBe("ran");
  });
});

describe("the palette's names", () => {
  it("name every creation tool as the tool itself does", () => {
    expect(Object.keys(CREATION_TOOL_LABELS).sort()).toEqual([...CREATION_TOOLS].sort());
    for (const id of CREATION_TOOLS) {
      expect(isCreationTool(id)).toBe(true);
      expect(createTool(id)!.label).toBe(CREATION_TOOL_LABELS[id as keyof typeof CREATION_TOOL_LABELS]);
    }
    expect(["select", "dimension", "trim", "constraint:fix", "toString"].map(isCreationTool)).toEqual([
      false,
      false,
      false,
      false,
      false,
    ]);
  });
});
