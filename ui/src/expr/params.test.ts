import { describe, expect, it } from "vitest";
import type { ParameterRecord } from "./document";
import { resolveParameters, type ParamResult } from "./params";
import type { Quantity } from "./quantity";

const p = (name: string, expression: string, unit?: string | null): ParameterRecord =>
  unit === undefined ? { name, expression } : { name, expression, unit };

function outcome(result: ParamResult | undefined) {
  if (!result) return undefined;
  return result.q ? result.q : { code: result.error.code, message: result.error.message };
}

function resolved(parameters: ParameterRecord[], fallback?: (name: string) => Quantity | undefined) {
  const results = resolveParameters(parameters, undefined, fallback);
  return Object.fromEntries(
    parameters.map((parameter) => [parameter.name, outcome(results.get(parameter.name))]),
  );
}

describe("resolveParameters", () => {
  it("resolves names before and after their users, in the parameter's unit", () => {
    expect(
      resolved([p("a", "b * 2"), p("b", "3"), p("angle", "45", "deg"), p("n", "2 + b / 1 mm", "")]),
    ).toEqual({
      a: { v: 6, L: 1, A: 0 },
      b: { v: 3, L: 1, A: 0 },
      angle: { v: Math.PI / 4, L: 0, A: 1 },
      n: { v: 5, L: 0, A: 0 },
    });
  });

  it.each([
    ["1 deg", "mm", { code: "unit_mismatch", message: "expected a length (mm), got an angle" }],
    ["1 deg", undefined, { code: "unit_mismatch", message: "expected a length (mm), got an angle" }],
    ["1 deg", null, { code: "unit_mismatch", message: "expected a length (mm), got an angle" }],
    ["2 mm", "deg", { code: "unit_mismatch", message: "expected an angle (deg), got a length" }],
    ["2 mm * 1 mm", "cm", { code: "unit_mismatch", message: "expected a length (cm), got L^2·A^0" }],
    ["2", "cm", { v: 20, L: 1, A: 0 }],
    ["2 mm", "in", { v: 2, L: 1, A: 0 }],
    ["3 mm", "", { v: 3, L: 1, A: 0 }],
    ["2", "", { v: 2, L: 0, A: 0 }],
    ["2", "ft", { v: 2, L: 0, A: 0 }],
  ] as [string, string | null | undefined, unknown][])(
    "%j with unit %j gives %j",
    (expression, unit, expected) => {
      expect(resolved([p("x", expression, unit)]).x).toEqual(expected);
    },
  );

  it("names a cycle from its first repeated name, and marks its users", () => {
    expect(resolved([p("a", "b + 1"), p("b", "a"), p("c", "a * 2"), p("s", "s + 1")])).toEqual({
      a: { code: "cycle", message: "cycle: a -> b -> a" },
      b: { code: "cycle", message: "cycle: a -> b -> a" },
      c: { code: "cycle", message: "a has an error" },
      s: { code: "cycle", message: "cycle: s -> s" },
    });
    expect(resolved([p("p", "q"), p("q", "r + 1"), p("r", "2 * q")])).toEqual({
      p: { code: "cycle", message: "cycle: q -> r -> q" },
      q: { code: "cycle", message: "cycle: q -> r -> q" },
      r: { code: "cycle", message: "cycle: q -> r -> q" },
    });
  });

  it("reports a user of a parameter that failed otherwise as an unknown reference", () => {
    expect(resolved([p("x", "nope + 1"), p("y", "x * 2"), p("z", "y + (1")])).toEqual({
      x: { code: "unknown_reference", message: "unknown name nope" },
      y: { code: "unknown_reference", message: "x has an error" },
      z: { code: "expr_syntax", message: "expected ) at end" },
    });
    // The first failure travels up the chain unchanged.
    expect(resolved([p("u", "v"), p("v", "1/0")])).toEqual({
      u: { code: "domain", message: "division by zero" },
      v: { code: "domain", message: "division by zero" },
    });
  });

  it("asks the fallback for other names, once per parameter, and wraps its failures", () => {
    const asked: string[] = [];
    const fallback = (name: string) => {
      asked.push(name);
      if (name === "broken") throw new TypeError("lookup failed");
      return name === "w" ? { v: 40, L: 1, A: 0 } : undefined;
    };
    expect(
      resolved([p("a", "w / 2"), p("b", "a + a + a"), p("c", "broken"), p("d", "i + 1", "")], fallback),
    ).toEqual({
      a: { v: 20, L: 1, A: 0 },
      b: { v: 60, L: 1, A: 0 },
      c: { code: "expr_syntax", message: "lookup failed" },
      d: { v: 1, L: 0, A: 0 },
    });
    expect(asked).toEqual(["w", "broken", "i"]);
  });

  it("reads bare numbers in the given display units", () => {
    const results = resolveParameters([p("a", "2 + 1 cm")], { length: "cm", angle: "deg" });
    expect(results.get("a")?.q).toEqual({ v: 30, L: 1, A: 0 });
  });

  // The work is linear, yet two resolutions of 50,000 parameters take seconds on a loaded two-core
  // machine; the wide bound only stops a runaway, it measures nothing.
  it("follows a chain of 50,000 parameters listed against their order of use", { timeout: 60_000 }, () => {
    const count = 50_000;
    const parameters = Array.from({ length: count }, (_, k) =>
      p(`p${k}`, k === count - 1 ? "1" : `p${k + 1} + 1`),
    );
    const results = resolveParameters(parameters);
    expect(results.get("p0")?.q).toEqual({ v: count, L: 1, A: 0 });
    const looped = [...parameters.slice(0, -1), p(`p${count - 1}`, "p0")];
    const error = resolveParameters(looped).get("p0")?.error;
    expect(error?.code).toBe("cycle");
    expect(error?.message.split(" -> ")).toHaveLength(count + 1);
  });
});
