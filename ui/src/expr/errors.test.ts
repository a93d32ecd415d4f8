import { describe, expect, it } from "vitest";
import { ExprError, type ExprErrorCode } from "./errors";
import { evaluateAs, evaluateExpression } from "./evaluate";
import { fixedScope } from "./testing";
import type { Units } from "./units";

type Row = [input: string, units: Partial<Units>, code: ExprErrorCode, message: string];

const mm: Partial<Units> = { length: "mm" };

const EXPRESSION_ERRORS: Row[] = [
  ["1 $", mm, "expr_syntax", 'unexpected character "$" at 3'],
  ["2 × 3", mm, "expr_syntax", 'unexpected character "×" at 3'],
  ['a + "', mm, "expr_syntax", 'unexpected character "\\"" at 5'],
  ["a.", mm, "expr_syntax", 'unexpected character "." at 2'],
  ["1 + * 😀", mm, "expr_syntax", 'unexpected character "😀" at 7'],
  ["", mm, "expr_syntax", "empty expression"],
  ["   ", mm, "expr_syntax", "empty expression"],
  ["\t\n\u00a0", mm, "expr_syntax", "empty expression"],
  ["(1", mm, "expr_syntax", "expected ) at end"],
  ["max(1, 2", mm, "expr_syntax", "expected ) at end"],
  ["(1 2", mm, "expr_syntax", "expected ) at 4"],
  ["sin(1 2)", mm, "expr_syntax", "expected ) at 7"],
  ["1 +", mm, "expr_syntax", "unexpected end of expression"],
  ["-", mm, "expr_syntax", "unexpected end of expression"],
  ["2 **", mm, "expr_syntax", "unexpected end of expression"],
  ["min(1,", mm, "expr_syntax", "unexpected end of expression"],
  ["foo(1)", mm, "expr_syntax", "unknown function foo"],
  ["Arm.len(2)", mm, "expr_syntax", "unknown function Arm.len"],
  ["pi(2)", mm, "expr_syntax", "unknown function pi"],
  ["mm", mm, "expr_syntax", "unit mm must follow a number, pi or )"],
  ["2 * deg", mm, "expr_syntax", "unit deg must follow a number, pi or )"],
  ["sin", mm, "expr_syntax", "function sin needs arguments"],
  ["sqrt 4", mm, "expr_syntax", "function sqrt needs arguments"],
  ["w mm", mm, "expr_syntax", "unexpected mm at 3"],
  ["2 mm mm", mm, "expr_syntax", "unexpected mm at 6"],
  ["* 2", mm, "expr_syntax", "unexpected * at 1"],
  ["1 + )", mm, "expr_syntax", "unexpected ) at 5"],
  ["2 * ** 3", mm, "expr_syntax", "unexpected ** at 5"],
  ["min(1,)", mm, "expr_syntax", "unexpected ) at 7"],
  ["(1))", mm, "expr_syntax", "unexpected ) at 4"],
  ["1 2", mm, "expr_syntax", "unexpected 2 at 3"],
  ["1 2.50", mm, "expr_syntax", "unexpected 2.5 at 3"],
  ["1 .5e1", mm, "expr_syntax", "unexpected 5 at 3"],
  ["1 1e21", mm, "expr_syntax", "unexpected 1e+21 at 3"],
  ["1e", mm, "expr_syntax", "unexpected e at 2"],
  ["2 pi", mm, "expr_syntax", "unexpected pi at 3"],
  ["sin()", mm, "expr_syntax", "sin takes 1 argument(s)"],
  ["sqrt(1, 2)", mm, "expr_syntax", "sqrt takes 1 argument(s)"],
  ["atan2(1)", mm, "expr_syntax", "atan2 takes 2 argument(s)"],
  ["min()", mm, "expr_syntax", "min needs arguments"],
  ["max()", mm, "expr_syntax", "max needs arguments"],
  ["w + 1", mm, "unknown_reference", "unknown name w"],
  ["I", mm, "unknown_reference", "unknown name I"],
  ["Arm.len", mm, "unknown_reference", "unknown name Arm.len"],
  ["(2 mm) cm", mm, "unit_mismatch", "unit cm applied to a length"],
  ["(30 deg) rad", mm, "unit_mismatch", "unit rad applied to an angle"],
  ["(2 mm * 3 mm) in", mm, "unit_mismatch", "unit in applied to L^2·A^0"],
  ["2 mm + 3 deg", mm, "unit_mismatch", "cannot add an angle and a length"],
  ["2 deg - 3 mm", mm, "unit_mismatch", "cannot subtract a length and an angle"],
  ["2 mm * 2 mm + 1", mm, "unit_mismatch", "cannot add a number and L^2·A^0"],
  ["1 / 2 mm + 1 deg", mm, "unit_mismatch", "cannot add an angle and L^-1·A^0"],
  ["2 ** (1 mm)", mm, "unit_mismatch", "exponent must be a number"],
  ["sin(1 mm)", mm, "unit_mismatch", "sin needs an angle"],
  ["sin(pi / 6 rad)", mm, "unit_mismatch", "sin needs an angle"],
  ["asin(1 deg)", mm, "unit_mismatch", "asin needs a number"],
  ["atan(2 mm)", mm, "unit_mismatch", "atan needs a number"],
  ["atan2(1 mm, 1)", mm, "unit_mismatch", "atan2 arguments differ in unit"],
  ["min(1 mm, 1 deg)", mm, "unit_mismatch", "min arguments differ in unit"],
  ["max(1 mm * 1 mm, 2)", mm, "unit_mismatch", "max arguments differ in unit"],
  ["1/0", mm, "domain", "division by zero"],
  ["1/(1-1)", mm, "domain", "division by zero"],
  ["1 mm / -0 mm", mm, "domain", "division by zero"],
  ["(-8) ** (1/3)", mm, "domain", "invalid power"],
  ["0 ** -1", mm, "domain", "invalid power"],
  ["10 ** 400", mm, "domain", "invalid power"],
  ["asin(2)", mm, "domain", "asin out of domain"],
  ["acos(-1.5)", mm, "domain", "acos out of domain"],
  ["sqrt(-1)", mm, "domain", "sqrt of a negative value"],
  ["sqrt(-4 mm * 1 mm)", mm, "domain", "sqrt of a negative value"],
  ["1e308 * 10", mm, "domain", "result is not finite"],
  ["1e999 - 1e999", mm, "domain", "result is not finite"],
];

const FIELD_ERRORS: [...Row, kind: string][] = [
  ["10 deg", mm, "unit_mismatch", "expected a length, got an angle", "length"],
  ["10 mm", mm, "unit_mismatch", "expected an angle, got a length", "angle"],
  ["1 mm * 1 mm", mm, "unit_mismatch", "expected a length, got L^2·A^0", "length"],
  ["1 mm", mm, "unit_mismatch", "expected a number, got a length", "scalar"],
  ["1 deg", mm, "unit_mismatch", "expected a number, got an angle", "count"],
  ["1 mm", mm, "unit_mismatch", "expected a number, got a length", "thickness"],
  ["0", mm, "domain", "count must be a positive integer", "count"],
  ["2.5", mm, "domain", "count must be a positive integer", "count"],
  ["-3", mm, "domain", "count must be a positive integer", "count"],
  ["0.4", mm, "domain", "count must be a positive integer", "count"],
];

function caught(run: () => unknown): ExprError {
  try {
    run();
  } catch (error) {
    if (error instanceof ExprError) return error;
    throw error;
  }
  throw new Error("no error raised");
}

describe("expression errors", () => {
  it.each(EXPRESSION_ERRORS)("%j raises its code and message", (input, units, code, message) => {
    const error = caught(() => evaluateExpression(input, fixedScope(units)));
    expect(error.name).toBe("ExprError");
    expect({ code: error.code, message: error.message }).toEqual({ code, message });
  });

  it.each(FIELD_ERRORS)("%j as a field raises its code and message", (input, units, code, message, kind) => {
    const error = caught(() => evaluateAs(input, fixedScope(units), kind));
    expect({ code: error.code, message: error.message }).toEqual({ code, message });
  });
});
