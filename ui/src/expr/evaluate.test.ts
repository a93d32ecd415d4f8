import { describe, expect, it } from "vitest";
import { ExprError } from "./errors";
import {
  evaluateAs,
  evaluateExpression,
  isParameterName,
  referencedNames,
  withLengthVariables,
  withVariables,
} from "./evaluate";
import { MAX_EXPRESSION_LENGTH } from "./lexer";
import { previewExpression } from "./preview";
import { fixedScope } from "./testing";
import { unitDimensions, type Units } from "./units";

// Texts of tens of thousands of characters take a second or more on a loaded two-core machine;
// the wide bound only stops a runaway, it measures nothing.
const SIZE_TEST_TIMEOUT = 60_000;

const PI = Math.PI;
const DEG = PI / 180;

type ValueRow = [input: string, units: Partial<Units>, v: number, L: number, A: number];

const VALUES: ValueRow[] = [
  ["2 ** 3 ** 2", {}, 512, 0, 0],
  ["-2 ** 2", {}, -4, 0, 0],
  ["2 ** -1", {}, 0.5, 0, 0],
  ["-2 ** -2", {}, -0.25, 0, 0],
  ["(-2) ** 2", {}, 4, 0, 0],
  ["+-+3", {}, -3, 0, 0],
  ["2 + 3 * 4", {}, 14, 0, 0],
  ["(2 + 3) * 4", {}, 20, 0, 0],
  ["10 - 4 - 3", {}, 3, 0, 0],
  ["24 / 4 / 2", {}, 3, 0, 0],
  ["2.", {}, 2, 0, 0],
  [".5", {}, 0.5, 0, 0],
  ["1e3", {}, 1000, 0, 0],
  ["2.5E-2", {}, 0.025, 0, 0],
  ["2.e1", {}, 20, 0, 0],
  ["pi", {}, PI, 0, 0],
  ["pi rad", {}, PI, 0, 1],
  ["10mm", {}, 10, 1, 0],
  ["2.5 cm", {}, 25, 1, 0],
  ["1 m", {}, 1000, 1, 0],
  ["10 in", {}, 254, 1, 0],
  ["30 deg", {}, 30 * DEG, 0, 1],
  ["2 + 3 mm", {}, 5, 1, 0],
  ["2 + 3 mm", { length: "cm" }, 23, 1, 0],
  ["2 + 1 cm", { length: "cm" }, 30, 1, 0],
  ["1 cm - 2", { length: "in" }, 10 - 50.8, 1, 0],
  ["(2 + 3) mm", {}, 5, 1, 0],
  ["2 + 30 deg", {}, 32 * DEG, 0, 1],
  ["2 + 30 deg", { angle: "rad" }, 2 + 30 * DEG, 0, 1],
  ["(2 mm) ** 2", {}, 4, 2, 0],
  ["2 mm ** 2", {}, 4, 2, 0],
  ["2 mm * 3 mm / 1 mm", {}, 6, 1, 0],
  ["1 / 4 mm", {}, 0.25, -1, 0],
  ["2 mm * 1 deg", {}, 2 * DEG, 1, 1],
  ["sqrt(16 mm * 1 mm)", {}, 4, 1, 0],
  ["sqrt(4 mm)", {}, 2, 0.5, 0],
  ["(8 mm) ** (1/3)", {}, 2, 1 / 3, 0],
  ["0.5 ** 1e999", {}, 0, 0, 0],
  ["1 ** 1e999", {}, 1, 0, 0],
  ["sin(30)", {}, 0.5, 0, 0],
  ["sin(30)", { angle: "rad" }, Math.sin(30), 0, 0],
  ["sin((pi / 6) rad)", {}, 0.5, 0, 0],
  ["cos(60 deg)", { angle: "rad" }, 0.5, 0, 0],
  ["tan(45)", {}, 1, 0, 0],
  ["asin(1)", {}, PI / 2, 0, 1],
  ["acos(-1)", {}, PI, 0, 1],
  ["atan(1)", {}, PI / 4, 0, 1],
  ["atan2(1 mm, 1 mm)", {}, PI / 4, 0, 1],
  ["atan2(1, -1)", {}, (3 * PI) / 4, 0, 1],
  ["atan2(1 mm * 1 mm, 2 mm * 1 mm)", {}, Math.atan2(1, 2), 0, 1],
  ["abs(-3 mm)", {}, 3, 1, 0],
  ["min(3 mm, 2)", {}, 2, 1, 0],
  ["min(3 mm, 2)", { length: "in" }, 3, 1, 0],
  ["max(2, 3 mm)", {}, 3, 1, 0],
  ["min(2, 3, 1, 5)", {}, 1, 0, 0],
  ["max(1 deg, 0.5)", {}, DEG, 0, 1],
  ["max(1, 2 mm, 3)", { length: "cm" }, 30, 1, 0],
  ["sqrt(4) mm", {}, 2, 1, 0],
  ["i", {}, 0, 0, 0],
  ["2 * i + 1", {}, 1, 0, 0],
  ["-(3 mm)", {}, -3, 1, 0],
];

describe("evaluateExpression", () => {
  it.each(VALUES)("%j with display units %j", (input, units, v, L, A) => {
    const q = evaluateExpression(input, fixedScope(units));
    expect(q.v).toBeCloseTo(v, 12);
    expect(q.L).toBeCloseTo(L, 12);
    expect(q.A).toBeCloseTo(A, 12);
  });

  it("keeps the earlier argument of min and max on a tie", () => {
    expect(Object.is(evaluateExpression("min(0, -0)", fixedScope()).v, 0)).toBe(true);
    expect(Object.is(evaluateExpression("max(-0, 0)", fixedScope()).v, -0)).toBe(true);
  });

  it("reads names from the scope, a name i it lacks as 0, and pi before the scope", () => {
    const scope = fixedScope(
      {},
      { w: { v: 40, L: 1, A: 0 }, i: { v: 3, L: 0, A: 0 }, pi: { v: 1, L: 0, A: 0 } },
    );
    expect(evaluateExpression("w / 2 + i * 1 mm", scope)).toEqual({ v: 23, L: 1, A: 0 });
    expect(evaluateExpression("pi", scope).v).toBe(PI);
  });

  it("never hands out the scope's own quantity", () => {
    const w = { v: 40, L: 1, A: 0 };
    const q = evaluateExpression("w", fixedScope({}, { w }));
    q.v = 1;
    expect(w.v).toBe(40);
  });
});

describe("evaluateAs", () => {
  it.each([
    ["10", { length: "in" }, "length", 254],
    ["10 mm", { length: "in" }, "length", 10],
    ["30", {}, "angle", 30 * DEG],
    ["0.5", { angle: "rad" }, "angle", 0.5],
    ["30 deg", { angle: "rad" }, "angle", 30 * DEG],
    ["3", {}, "count", 3],
    ["2.0000000001", {}, "count", 2.0000000001],
    ["0.9999999996", {}, "count", 0.9999999996],
    ["1e300", {}, "count", 1e300],
    ["7 / 2", {}, "scalar", 3.5],
    ["2 mm / 1 mm", {}, "factor", 2],
  ] as [string, Partial<Units>, string, number][])(
    "%j in display units %j as %s",
    (text, units, kind, expected) => {
      expect(evaluateAs(text, fixedScope(units), kind)).toBeCloseTo(expected, 12);
    },
  );
});

describe("variables", () => {
  it("binds names as plain numbers or lengths and leaves the rest to the scope", () => {
    const scope = fixedScope({ length: "cm" }, { w: { v: 5, L: 1, A: 0 } });
    // 3 * 2 meets a length, so it is read in the display unit cm.
    expect(evaluateExpression("t * 2 + w", withVariables(scope, ["t"], 3))).toEqual({ v: 65, L: 1, A: 0 });
    expect(evaluateExpression("x * x", withLengthVariables(scope, ["x", "y"], 3))).toEqual({
      v: 9,
      L: 2,
      A: 0,
    });
  });
});

describe("previewExpression", () => {
  it.each([
    ["30", "angle", {}, [], false, "= 30°"],
    ["30", "angle", { angle: "rad" }, [], false, "= 30 rad"],
    ["10", "length", { length: "in" }, [], false, "= 10 in"],
    ["25.4 mm", "length", { length: "in" }, [], false, "= 1 in"],
    ["1 in", "length", {}, [], false, "= 25.4 mm"],
    ["0.1 + 0.2", "scalar", {}, [], false, "= 0.3"],
    ["1e-13", "scalar", {}, [], false, "= 0"],
    ["3", "count", {}, [], false, "= 3"],
    ["t * 2 + 1", "length", {}, ["t"], false, "= 1 mm at t = 0"],
    ["u + v + 1", "scalar", {}, ["u", "v"], false, "= 1 at u = 0, v = 0"],
    ["x * x + y * y - 16 mm * 1 mm", "scalar", {}, ["x", "y"], true, "F = -16 mm² at x = 0, y = 0"],
    ["x + 1", "scalar", { length: "cm" }, ["x", "y", "z"], true, "F = 10 mm at x = 0, y = 0, z = 0"],
    ["2", "scalar", {}, [], true, "= 2"],
    ["w", "length", {}, [], false, "unknown name w"],
    ["1 mm", "angle", {}, [], false, "expected an angle, got a length"],
    ["x * x", "length", {}, ["x"], true, "F = 0 mm² at x = 0"],
  ] as [string, string, Partial<Units>, string[], boolean, string][])(
    "%j as %s in %j",
    (text, kind, units, variables, implicit, preview) => {
      const bad = !preview.startsWith("=") && !preview.startsWith("F =");
      expect(previewExpression(text, kind, fixedScope(units), variables, implicit)).toEqual({ preview, bad });
    },
  );
});

describe("names", () => {
  it("lists the names a text uses, without reserved names or callees", () => {
    expect(referencedNames("width / 2 + sin(a) + Arm.len + pi + 3 mm + f(1) + i")).toEqual(
      new Set(["width", "a", "Arm.len", "i"]),
    );
    expect(referencedNames("width $")).toEqual(new Set());
    expect(referencedNames("")).toEqual(new Set());
  });

  it.each([
    ["width", true],
    ["_x1", true],
    ["I", true],
    ["Arm.len", false],
    ["1a", false],
    ["", false],
    ["pi", false],
    ["mm", false],
    ["in", false],
    ["atan2", false],
    ["größe", false],
  ] as [string, boolean][])("%j is a parameter name: %s", (name, expected) => {
    expect(isParameterName(name)).toBe(expected);
  });

  it.each([
    [undefined, 1, 0],
    [null, 1, 0],
    ["in", 1, 0],
    ["deg", 0, 1],
    ["", 0, 0],
    ["ft", 0, 0],
  ] as [string | null | undefined, number, number][])("unit %j has dimensions L %d, A %d", (unit, L, A) => {
    expect(unitDimensions(unit)).toEqual({ L, A });
  });
});

describe("hostile input", () => {
  const error = (text: string): ExprError => {
    try {
      evaluateExpression(text, fixedScope());
    } catch (e) {
      if (e instanceof ExprError) return e;
      throw e;
    }
    throw new Error("no error raised");
  };

  it(
    "refuses deep nesting with an expression error instead of exhausting the stack",
    { timeout: SIZE_TEST_TIMEOUT },
    () => {
      for (const text of [
        "(".repeat(20_000) + "1" + ")".repeat(20_000),
        "-".repeat(50_000) + "1",
        "2 ** ".repeat(10_000) + "2",
        "sqrt(".repeat(10_000) + "1" + ")".repeat(10_000),
      ]) {
        expect({ code: error(text).code, message: error(text).message }).toEqual({
          code: "expr_syntax",
          message: "expression is nested too deeply",
        });
      }
      expect(evaluateExpression("(".repeat(200) + "1" + ")".repeat(200), fixedScope()).v).toBe(1);
    },
  );

  it(
    "evaluates long flat chains without recursion and refuses texts beyond the limit",
    { timeout: SIZE_TEST_TIMEOUT },
    () => {
      expect(evaluateExpression("1" + " + 1".repeat(20_000), fixedScope()).v).toBe(20_001);
      expect(evaluateExpression("2" + " * 1".repeat(20_000), fixedScope()).v).toBe(2);
      expect(error("1".padEnd(MAX_EXPRESSION_LENGTH + 1, " ")).message).toBe("expression is too long");
    },
  );
});
