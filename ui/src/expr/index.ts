export type {
  ComponentRecord,
  DocumentUnits,
  ExprDocument,
  FeatureRecord,
  OccurrenceRecord,
  ParameterRecord,
  SketchDimensionRecord,
  SketchRecord,
} from "./document";
export { ExprError, isExprError, MESSAGES, type ExprErrorCode } from "./errors";
export {
  evaluateAs,
  evaluateExpression,
  isParameterName,
  referencedNames,
  withLengthVariables,
  withVariables,
  type ExprKind,
  type ExprScope,
} from "./evaluate";
export { formatInUnit, formatNumber, formatQuantity, formatValue } from "./format";
export { MAX_EXPRESSION_LENGTH } from "./lexer";
export { MAX_NESTING, parseExpression } from "./parser";
export { resolveParameters, type NameFallback, type ParamResult } from "./params";
export { previewExpression, type ExpressionPreview } from "./preview";
export type { Quantity } from "./quantity";
export { documentScope, featureScope, resolveDraft, type ScopeOverride } from "./scope";
export {
  DEFAULT_UNITS,
  displayUnits,
  FUNCTION_NAMES,
  isReservedName,
  UNIT_NAMES,
  unitDimensions,
  type AngleUnit,
  type LengthUnit,
  type UnitName,
  type Units,
} from "./units";
