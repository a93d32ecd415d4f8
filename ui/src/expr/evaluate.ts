import { ExprError, MESSAGES } from "./errors";
import { tokenize, type Token } from "./lexer";
import { compile, type BinaryOperator, type Program } from "./parser";
import {
  angle,
  describe,
  isAngle,
  isLength,
  isPlain,
  length,
  plain,
  sameDimensions,
  type Quantity,
} from "./quantity";
import {
  angleFactor,
  isReservedName,
  lengthFactor,
  PI_NAME,
  unitDimensions,
  unitFactor,
  type FunctionName,
  type Units,
} from "./units";

/** Where an expression finds its display units and the values of its names. */
export interface ExprScope {
  units: Units;
  lookup: (name: string) => Quantity | null | undefined;
}

/** The field kinds of `evaluateAs`; any other kind is read like "scalar". */
export type ExprKind = "length" | "angle" | "count" | "scalar";

/** Answer of a lookup that cannot give the value yet; the evaluation stops and waits for it. */
export const PENDING: unique symbol = Symbol("pending");

export type SuspendingLookup = (name: string) => Quantity | null | undefined | typeof PENDING;

/** The name `i` is the running index of pattern-instance previews when no scope defines it. */
const INSTANCE_INDEX = "i";

function unitMismatch(message: string): ExprError {
  return new ExprError("unit_mismatch", message);
}

function domain(message: string): ExprError {
  return new ExprError("domain", message);
}

function syntax(message: string): ExprError {
  return new ExprError("expr_syntax", message);
}

/** A bare number next to a length or an angle is read in the display unit of that dimension. */
function coerce(q: Quantity, other: Quantity, units: Units): Quantity {
  if (!isPlain(q)) return q;
  if (isLength(other)) return length(q.v * lengthFactor(units));
  if (isAngle(other)) return angle(q.v * angleFactor(units));
  return q;
}

// Float power as the backend computes it: 1 to any power is 1, and so is -1 to an
// infinite power; everything else follows IEEE pow.
function power(base: number, exponent: number): number {
  if (base === 1) return 1;
  if (base === -1 && (exponent === Infinity || exponent === -Infinity)) return 1;
  return base ** exponent;
}

function binary(op: BinaryOperator, a: Quantity, b: Quantity, units: Units): Quantity {
  switch (op) {
    case "+":
    case "-": {
      const left = coerce(a, b, units);
      const right = coerce(b, left, units);
      if (!sameDimensions(left, right)) {
        throw unitMismatch(MESSAGES.cannotCombine(op, describe(right), describe(left)));
      }
      const v = op === "+" ? left.v + right.v : left.v - right.v;
      return { v, L: left.L, A: left.A };
    }
    case "*":
      return { v: a.v * b.v, L: a.L + b.L, A: a.A + b.A };
    case "/":
      if (b.v === 0) throw domain(MESSAGES.divisionByZero);
      return { v: a.v / b.v, L: a.L - b.L, A: a.A - b.A };
    case "**": {
      if (!isPlain(b)) throw unitMismatch(MESSAGES.exponentMustBeNumber);
      const v = power(a.v, b.v);
      if (!Number.isFinite(v)) throw domain(MESSAGES.invalidPower);
      // A plain base stays plain even for an infinite exponent (0 * Infinity would be NaN).
      return { v, L: a.L === 0 ? 0 : a.L * b.v, A: a.A === 0 ? 0 : a.A * b.v };
    }
    default:
      throw syntax(MESSAGES.operator(op));
  }
}

function extreme(fn: "min" | "max", args: readonly Quantity[], units: Units): Quantity {
  let best = args[0];
  for (let k = 1; k < args.length; k++) {
    best = coerce(best, args[k], units);
    const candidate = coerce(args[k], best, units);
    if (!sameDimensions(best, candidate)) throw unitMismatch(MESSAGES.argumentsDiffer(fn));
    // Strict comparison: on a tie the earlier argument stays.
    if (fn === "min" ? candidate.v < best.v : candidate.v > best.v) best = candidate;
  }
  return best;
}

function call(fn: FunctionName, args: readonly Quantity[], units: Units): Quantity {
  if (fn === "min" || fn === "max") {
    if (args.length === 0) throw syntax(MESSAGES.needsArguments(fn));
    return extreme(fn, args, units);
  }
  const arity = fn === "atan2" ? 2 : 1;
  if (args.length !== arity) throw syntax(MESSAGES.takesArguments(fn, arity));
  const x = args[0];
  switch (fn) {
    case "sin":
    case "cos":
    case "tan": {
      const a = isPlain(x) ? angle(x.v * angleFactor(units)) : x;
      if (!isAngle(a)) throw unitMismatch(MESSAGES.needsAngle(fn));
      return plain(fn === "sin" ? Math.sin(a.v) : fn === "cos" ? Math.cos(a.v) : Math.tan(a.v));
    }
    case "asin":
    case "acos":
    case "atan": {
      if (!isPlain(x)) throw unitMismatch(MESSAGES.needsNumber(fn));
      const r = fn === "asin" ? Math.asin(x.v) : fn === "acos" ? Math.acos(x.v) : Math.atan(x.v);
      if (Number.isNaN(r)) throw domain(MESSAGES.outOfDomain(fn));
      return angle(r);
    }
    case "atan2": {
      const y = args[1];
      if (!sameDimensions(x, y)) throw unitMismatch(MESSAGES.atan2Differ);
      return angle(Math.atan2(x.v, y.v));
    }
    case "sqrt":
      if (x.v < 0) throw domain(MESSAGES.sqrtNegative);
      return { v: Math.sqrt(x.v), L: x.L / 2, A: x.A / 2 };
    case "abs":
      return { v: Math.abs(x.v), L: x.L, A: x.A };
    default:
      throw syntax(MESSAGES.unknownFunction(fn));
  }
}

/**
 * The running evaluation of one program. It can stop at a name its lookup cannot
 * answer yet (PENDING) and be resumed with the value later; parameter resolution
 * uses that to follow long dependency chains without recursion.
 */
export class Evaluation {
  private pc = 0;
  private readonly stack: Quantity[] = [];

  constructor(
    private readonly program: Program,
    private readonly units: Units,
  ) {}

  /** The finished quantity, or the name the lookup answered PENDING for. */
  run(lookup: SuspendingLookup): Quantity | string {
    const { program, stack, units } = this;
    for (; this.pc < program.length; this.pc++) {
      const instruction = program[this.pc];
      switch (instruction.kind) {
        case "num":
          stack.push(plain(instruction.value));
          break;
        case "name": {
          const name = instruction.name;
          if (name === PI_NAME) {
            stack.push(plain(Math.PI));
            break;
          }
          const q = lookup(name);
          if (q === PENDING) return name;
          if (q === null || q === undefined) {
            if (name !== INSTANCE_INDEX) throw new ExprError("unknown_reference", MESSAGES.unknownName(name));
            stack.push(plain(0));
          } else {
            stack.push(q);
          }
          break;
        }
        case "unit": {
          const q = stack.pop() as Quantity;
          if (!isPlain(q)) throw unitMismatch(MESSAGES.unitAppliedTo(instruction.unit, describe(q)));
          const { L, A } = unitDimensions(instruction.unit);
          stack.push({ v: q.v * unitFactor(instruction.unit), L, A });
          break;
        }
        case "neg": {
          const q = stack.pop() as Quantity;
          stack.push({ v: -q.v, L: q.L, A: q.A });
          break;
        }
        case "bin": {
          const b = stack.pop() as Quantity;
          const a = stack.pop() as Quantity;
          stack.push(binary(instruction.op, a, b, units));
          break;
        }
        case "call": {
          const args = stack.splice(stack.length - instruction.argc, instruction.argc);
          stack.push(call(instruction.fn, args, units));
          break;
        }
      }
    }
    const result = stack[stack.length - 1];
    if (!Number.isFinite(result.v)) throw domain(MESSAGES.notFinite);
    return { v: result.v, L: result.L, A: result.A };
  }

  /** Supplies the value of the name the evaluation stopped at. */
  resume(q: Quantity): void {
    this.stack.push(q);
    this.pc++;
  }
}

/** Parses and evaluates a text; the result is finite or an ExprError is raised. */
export function evaluateExpression(text: string, scope: ExprScope): Quantity {
  const result = new Evaluation(compile(text), scope.units).run(scope.lookup);
  if (typeof result === "string") throw new ExprError("unknown_reference", MESSAGES.unknownName(result));
  return result;
}

const KIND_DESCRIPTIONS: Readonly<Record<string, string>> = {
  length: "a length",
  angle: "an angle",
};

// A count is whole when it is within rounding to 9 decimals (2.0000000001 is 2).
// toFixed reads the exact binary value, like the backend's decimal rounding.
function isPositiveWholeCount(v: number): boolean {
  const rounded = Math.abs(v) < 1e21 ? Number(v.toFixed(9)) : v;
  return Number.isInteger(rounded) && rounded >= 1;
}

/** Evaluates a field's text and answers its value in internal units (mm, rad) or the plain number. */
export function evaluateAs(text: string, scope: ExprScope, kind: string): number {
  let q = evaluateExpression(text, scope);
  if (kind === "length" && isPlain(q)) q = length(q.v * lengthFactor(scope.units));
  else if (kind === "angle" && isPlain(q)) q = angle(q.v * angleFactor(scope.units));
  const fits = kind === "length" ? isLength(q) : kind === "angle" ? isAngle(q) : isPlain(q);
  if (!fits) throw unitMismatch(MESSAGES.expectedKind(KIND_DESCRIPTIONS[kind] ?? "a number", describe(q)));
  if (kind === "count" && !isPositiveWholeCount(q.v)) throw domain(MESSAGES.countPositive);
  return q.v;
}

function bind(scope: ExprScope, names: readonly string[], q: Quantity): ExprScope {
  const bound = new Set(names);
  return {
    units: scope.units,
    lookup: (name) => (bound.has(name) ? { ...q } : scope.lookup(name)),
  };
}

/** A scope in which each of `names` is the plain number `value`. */
export function withVariables(scope: ExprScope, names: readonly string[], value: number): ExprScope {
  return bind(scope, names, plain(value));
}

/** A scope in which each of `names` is a length of `value` mm. */
export function withLengthVariables(scope: ExprScope, names: readonly string[], value: number): ExprScope {
  return bind(scope, names, length(value));
}

function isCallee(tokens: readonly Token[], index: number): boolean {
  const next = tokens[index + 1];
  return next !== undefined && next.kind === "op" && next.text === "(";
}

/** The names a text uses (not reserved names, not callees); never raises. */
export function referencedNames(text: string): Set<string> {
  const names = new Set<string>();
  let tokens: Token[];
  try {
    tokens = tokenize(text);
  } catch {
    return names;
  }
  tokens.forEach((token, index) => {
    if (token.kind === "name" && !isReservedName(token.text) && !isCallee(tokens, index))
      names.add(token.text);
  });
  return names;
}

const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;

/** True when the name may name a parameter: an identifier without a point that is not reserved. */
export function isParameterName(name: string): boolean {
  return IDENTIFIER.test(name) && !isReservedName(name);
}
