// The kit's variants build every class string as tailwind-variants did: each widget's variants,
// in every combination of their values, with a caller's class or none, against the library
// given the same configuration and the same merger.
import { describe, expect, it, vi } from "vitest";
import { createTV } from "tailwind-variants/lite";
import { cx, type Variants } from "./cx";

type Config = Parameters<typeof import("./cx").tv>[0];
const made: { config: Config; built: Variants<never> }[] = [];

vi.mock("./cx", async (original) => {
  const module = await original<typeof import("./cx")>();
  return {
    ...module,
    tv: (config: Config) => {
      const built = module.tv(config);
      made.push({ config, built: built as Variants<never> });
      return built;
    },
  };
});

const CALLER_CLASSES = [
  undefined,
  "",
  "px-1",
  "p-0",
  "text-fg",
  "text-xs",
  "zorvi-body",
  "h-10 w-full",
  "rounded-none",
  "text-left outline-none",
  "bg-danger text-on-action",
  "border-0 shadow-none",
  "size-3 gap-0",
];

function combinations(variants: Record<string, Record<string, unknown>>): Record<string, unknown>[] {
  let out: Record<string, unknown>[] = [{}];
  for (const [name, values] of Object.entries(variants)) {
    const keys: unknown[] = [undefined, ...Object.keys(values)];
    if ("true" in values || "false" in values) keys.push(true, false);
    out = out.flatMap((props) => keys.map((key) => ({ ...props, [name]: key })));
  }
  return out;
}

describe("the kit's variants", () => {
  it("build each class string as the library did", async () => {
    await Promise.all([
      import("./Button"),
      import("./Display"),
      import("./textFields"),
      import("./Feedback"),
      import("./widgets/modal"),
      import("./widgets/display"),
      import("./widgets/choice"),
      import("./widgets/toasts"),
    ]);
    expect(made.length).toBe(11);
    const reference = createTV({ twMerge: (...classes: string[]) => cx(...classes) });
    const theirs = new Map<unknown, ReturnType<typeof reference>>();
    let compared = 0;
    for (const { config, built } of made) {
      const { extend, ...rest } = config;
      const library = reference({ ...rest, ...(extend ? { extend: theirs.get(extend) } : {}) } as never);
      theirs.set(built, library);
      for (const props of combinations(built.config.variants))
        for (const className of CALLER_CLASSES) {
          const input = { ...props, className };
          expect(built(input as never), JSON.stringify(input)).toBe(library(input as never));
          compared++;
        }
    }
    expect(compared).toBeGreaterThan(1000);
  });
});
