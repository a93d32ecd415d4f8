import { errorText } from "../base/errors";
import {
  evaluateAs,
  evaluateExpression,
  withLengthVariables,
  withVariables,
  type ExprScope,
} from "./evaluate";
import { formatQuantity, formatValue } from "./format";

const VALUE_PREFIX = "= ";
const IMPLICIT_PREFIX = "F = ";
const AT = " at ";
const AT_ZERO = " = 0";
const VARIABLE_JOIN = ", ";

/** The line under an expression field; `bad` marks it as an error. */
export interface ExpressionPreview {
  preview: string;
  bad: boolean;
}

/**
 * Evaluates a field's text for the line under it. Free variables of parametric
 * expressions are shown at 0; an implicit function shows F with its variables as
 * lengths of 0 mm.
 */
export function previewExpression(
  text: string,
  kind: string,
  scope: ExprScope,
  variables: readonly string[] = [],
  implicit = false,
): ExpressionPreview {
  const suffix = variables.length > 0 ? AT + variables.map((name) => name + AT_ZERO).join(VARIABLE_JOIN) : "";
  try {
    if (implicit && variables.length > 0) {
      const q = evaluateExpression(text, withLengthVariables(scope, variables, 0));
      return { preview: IMPLICIT_PREFIX + formatQuantity(q) + suffix, bad: false };
    }
    const value = evaluateAs(text, withVariables(scope, variables, 0), kind);
    return { preview: VALUE_PREFIX + formatValue(value, kind, scope.units) + suffix, bad: false };
  } catch (error) {
    return { preview: errorText(error), bad: true };
  }
}
