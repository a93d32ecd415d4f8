// The few document fields the evaluator reads, declared here so that this module
// stands on its own. Each interface names only what expression scopes use; the full
// document records satisfy them structurally and can replace them later.

export interface DocumentUnits {
  length?: string | null;
  angle?: string | null;
}

export interface ParameterRecord {
  name: string;
  expression: string;
  /** "" is a plain number; absent or null means "mm". */
  unit?: string | null;
  /** The backend's cached result in internal units. */
  value?: number | null;
  /** Owning component; null or absent is the document's root scope. */
  component?: string | null;
  min?: string | null;
  max?: string | null;
  min_value?: number | null;
  max_value?: number | null;
}

export interface SketchDimensionRecord {
  type?: string;
  name?: string | null;
  /** Cached value in mm or rad. */
  value?: number | null;
}

export interface SketchRecord {
  id: string;
  dimensions?: readonly SketchDimensionRecord[] | null;
}

export interface FeatureRecord {
  id: string;
  component?: string | null;
}

export interface ComponentRecord {
  id: string;
  name: string;
  in_context?: boolean | null;
}

export interface OccurrenceRecord {
  id: string;
  component_id: string;
  /** Component that holds the occurrence; null or absent is the root. */
  parent_component?: string | null;
}

export interface ExprDocument {
  units?: DocumentUnits | null;
  name_scopes?: number | null;
  parameters?: readonly ParameterRecord[] | null;
  features?: readonly FeatureRecord[] | null;
  sketches?: readonly SketchRecord[] | null;
  components?: readonly ComponentRecord[] | null;
  occurrences?: readonly OccurrenceRecord[] | null;
}
