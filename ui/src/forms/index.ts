// Generated forms: what each field shows, defaults, variant switching, the
// validator, the field list with error mapping, and paths into values.

export { carryOver, defaultValue, EXPR_DEFAULTS, switchVariant } from "./defaults";
export {
  enumTitle,
  fieldHint,
  fieldLabel,
  fieldSpec,
  humanize,
  NONE_KEY,
  NONE_TITLE,
  type ExprFieldKind,
  type FieldKind,
  type FieldSpec,
  type ObjectProp,
  type ObjectSpec,
  type SelectionSpec,
  type SelectionTarget,
  type UnionSpec,
  type UnionVariant,
} from "./fieldSpec";
export {
  fieldList,
  firstSelectionField,
  matchErrors,
  type ListedField,
  type MatchedErrors,
  type PathError,
} from "./fields";
export {
  childAt,
  getAtPath,
  getDotted,
  isForbiddenSegment,
  pathKey,
  setAtPath,
  type Path,
  type PathElement,
} from "./paths";
export {
  collectExpressions,
  collectRefs,
  hiddenBy,
  REQUIRED,
  validate,
  type ExpressionUse,
  type FieldError,
  type RefUse,
} from "./validate";
