/** The backend's error codes for expressions; the page reports the same ones. */
export type ExprErrorCode = "expr_syntax" | "unknown_reference" | "unit_mismatch" | "cycle" | "domain";

export class ExprError extends Error {
  override readonly name = "ExprError";
  readonly code: ExprErrorCode;

  constructor(code: ExprErrorCode, message: string) {
    super(message);
    this.code = code;
  }
}

export function isExprError(error: unknown): error is ExprError {
  return error instanceof ExprError;
}

// Every message the evaluator produces, in one place for the code and its tests.
export const MESSAGES = {
  unexpectedCharacter: (char: string, position: number) =>
    `unexpected character ${JSON.stringify(char)} at ${position}`,
  emptyExpression: "empty expression",
  expectedCloseAt: (position: number) => `expected ) at ${position}`,
  expectedCloseAtEnd: "expected ) at end",
  unexpectedEnd: "unexpected end of expression",
  unknownFunction: (name: string) => `unknown function ${name}`,
  unitMustFollow: (unit: string) => `unit ${unit} must follow a number, pi or )`,
  functionNeedsArguments: (name: string) => `function ${name} needs arguments`,
  unexpectedToken: (token: string, position: number) => `unexpected ${token} at ${position}`,
  takesArguments: (name: string, count: number) => `${name} takes ${count} argument(s)`,
  needsArguments: (name: string) => `${name} needs arguments`,
  operator: (op: string) => `operator ${op}`,
  unknownName: (name: string) => `unknown name ${name}`,
  unitAppliedTo: (unit: string, description: string) => `unit ${unit} applied to ${description}`,
  cannotCombine: (op: "+" | "-", right: string, left: string) =>
    `cannot ${op === "+" ? "add" : "subtract"} ${right} and ${left}`,
  exponentMustBeNumber: "exponent must be a number",
  needsAngle: (name: string) => `${name} needs an angle`,
  needsNumber: (name: string) => `${name} needs a number`,
  atan2Differ: "atan2 arguments differ in unit",
  argumentsDiffer: (name: string) => `${name} arguments differ in unit`,
  expectedKind: (expected: string, got: string) => `expected ${expected}, got ${got}`,
  expectedUnit: (expected: string, unit: string, got: string) => `expected ${expected} (${unit}), got ${got}`,
  divisionByZero: "division by zero",
  invalidPower: "invalid power",
  outOfDomain: (name: string) => `${name} out of domain`,
  sqrtNegative: "sqrt of a negative value",
  notFinite: "result is not finite",
  countPositive: "count must be a positive integer",
  cycle: (chain: readonly string[]) => `cycle: ${chain.join(" -> ")}`,
  hasError: (name: string) => `${name} has an error`,
  // Limits that keep a pathological text from exhausting the stack or the page.
  tooDeep: "expression is nested too deeply",
  tooLong: "expression is too long",
} as const;
