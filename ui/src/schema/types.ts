// TypeScript shapes of the main contract records, matching their definitions in
// the embedded schema. Optional fields are those the schema gives a default.

import type {
  ANCHOR_STATES,
  ERROR_CODES,
  FEATURE_ERROR_CODES,
  FEATURE_STATES,
  PROBLEM_REASONS,
  SOLVE_STATES,
  SOURCE_KINDS,
  TOPO_KINDS,
} from "./defs/contract";

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type JsonRecord = { [key: string]: Json };

export type ErrorCode = (typeof ERROR_CODES)[number];
export type FeatureState = (typeof FEATURE_STATES)[number];
export type FeatureErrorCode = (typeof FEATURE_ERROR_CODES)[number];
export type ProblemReason = (typeof PROBLEM_REASONS)[number];
export type AnchorState = (typeof ANCHOR_STATES)[number];
export type SourceKind = (typeof SOURCE_KINDS)[number];
export type SolveState = (typeof SOLVE_STATES)[number];
export type TopoKind = (typeof TOPO_KINDS)[number];

export type Actor = { kind: "user" | "agent" | "system"; id: string };

export type Units = { length?: "mm" | "cm" | "m" | "in"; angle?: "deg" | "rad" };

export type OpError = {
  code: ErrorCode;
  message: string;
  path?: (string | number)[];
  target?: (string | number)[] | null;
  details?: Json;
};

/** The part of an error that titles and toasts read. */
export type OpErrorLike = { message: string };

export type Fingerprint = { centroid?: number[] | null; normal?: number[] | null; size?: number | null };

export type TopoRef = {
  feature_id: string;
  role: string;
  kind: TopoKind;
  fingerprint?: Fingerprint | null;
  occurrence?: string | null;
};

export type ProfileRef = { sketch_id: string; regions?: string[]; fill?: "even_odd" | "all" };

export type PlaneRef =
  | { kind: "standard"; plane: "XY" | "XZ" | "YZ" }
  | { kind: "feature"; feature_id: string }
  | { kind: "face"; face: TopoRef; reverse?: boolean };

export type AxisRef =
  | { kind: "standard"; axis: "X" | "Y" | "Z" }
  | { kind: "feature"; feature_id: string }
  | { kind: "edge"; edge: TopoRef; reverse?: boolean };

export type ParameterSource = { kind: SourceKind; text?: string };

export type Parameter = {
  name: string;
  expression: string;
  unit?: "" | "mm" | "cm" | "m" | "in" | "deg" | "rad";
  value?: number | null;
  component?: string | null;
  exposed?: boolean;
  min?: string | null;
  max?: string | null;
  step?: number | null;
  integer?: boolean;
  design_variable?: boolean;
  bounds_note?: string;
  min_value?: number | null;
  max_value?: number | null;
  source?: ParameterSource | null;
  comment?: string;
};

export type FeatureError = { code: FeatureErrorCode; message: string; input_path?: (string | number)[] };

export type FeatureStatus = { state?: FeatureState; error?: FeatureError | null; warnings?: string[] };

/** A feature's inputs: the record tagged by the feature type. */
export type FeatureInputs = { type: string } & JsonRecord;

export type Feature = {
  id: string;
  name: string;
  inputs: FeatureInputs;
  created_by: Actor;
  suppressed?: boolean;
  status?: FeatureStatus;
  material?: string | null;
  body_materials?: Record<string, string>;
  body_names?: Record<string, string>;
  visible?: boolean | null;
  component?: string | null;
};

export type SolveStatus = {
  state?: SolveState;
  dof?: number | null;
  conflicting?: string[];
  redundant?: string[];
  ignored?: Record<string, string>;
  message?: string;
  warnings?: string[];
};

export type SketchItem = { type: string; id: string } & JsonRecord;

export type Sketch = {
  id: string;
  entities?: SketchItem[];
  constraints?: SketchItem[];
  dimensions?: SketchItem[];
  solve?: SolveStatus;
};

export type Component = { id: string; name: string } & JsonRecord;
export type Occurrence = { id: string; component_id: string; name: string } & JsonRecord;
export type ConfigurationRow = { id: string; name: string } & JsonRecord;
export type ConfigurationTable = {
  component?: string | null;
  active?: string | null;
  rows?: ConfigurationRow[];
} & JsonRecord;

/** The document as the backend sends it; lists the page does not type are kept as JSON. */
export type Document = {
  schema_version: 1;
  id: string;
  name?: string;
  revision?: number;
  units?: Units;
  name_scopes?: number;
  component_model?: number;
  parameters?: Parameter[];
  features?: Feature[];
  sketches?: Sketch[];
  rollback_index?: number | null;
  timeline_groups?: { id: string; name: string; feature_ids?: string[]; collapsed?: boolean }[];
  components?: Component[];
  occurrences?: Occurrence[];
  joints?: JsonRecord[];
  configurations?: ConfigurationTable[];
  browser_folders?: JsonRecord[];
  hidden_bodies?: string[];
  hidden_occurrences?: string[];
  materials?: JsonRecord[];
  fea_studies?: JsonRecord[];
  drawings?: JsonRecord[];
  pmi?: JsonRecord[];
  comments?: JsonRecord[];
  motion_links?: JsonRecord[];
  motion_studies?: JsonRecord[];
  contact_sets?: JsonRecord[];
  exploded_views?: JsonRecord[];
  storyboards?: JsonRecord[];
  routes?: JsonRecord[];
  route_specs?: JsonRecord[];
  routing_rules?: JsonRecord | null;
  build_jobs?: JsonRecord[];
  root_times?: Json;
  tree_migration?: Json;
  normal_semantics?: Json;
  profile_fill?: Json;
  sketch_semantics?: Json;
};

/** The parts of a document that op titles look names up in. */
export type DocumentLike = {
  features?: unknown;
  components?: unknown;
  occurrences?: unknown;
  configurations?: unknown;
};

export type ApplyResult = {
  ok: boolean;
  document: Document;
  revision: number;
  op?: JsonRecord | null;
  errors?: OpError[];
  affected_feature_ids?: string[];
  dirty_feature_ids?: string[];
  dirty_variants?: Json[];
  report?: JsonRecord;
};

export type LogEntry = {
  seq: number;
  doc_id: string;
  branch: string;
  parent_rev: number;
  kind: "op" | "undo" | "redo";
  actor: Actor;
  timestamp: string;
  op?: JsonRecord | null;
  caused_by?: number | null;
  snapshot_seq?: number | null;
  target_seq?: number | null;
};

export type BranchInfo = {
  name: string;
  base_branch: string | null;
  base_rev: number;
  status: "open" | "accepted" | "rejected";
  created: string;
  head_rev: number;
  closed_rev?: number | null;
};

export type Conflict = {
  kind: "replay_failed" | "edit_edit" | "resolution_failed";
  message: string;
  errors?: OpError[];
  key?: (string | number)[] | null;
  resolvable?: boolean;
  seq?: number | null;
  values?: Json;
};

export type AcceptResult = {
  ok: boolean;
  document: Document;
  revision: number;
  applied?: number[];
  conflicts?: Conflict[];
  resolved?: Json[];
  revisions?: number[];
  target?: string | null;
};

export type Resolution = { key: (string | number)[]; take: "branch" | "target" | "custom"; value?: Json };

export type VersionInfo = {
  name: string;
  branch: string;
  revision: number;
  actor: Actor;
  created: string;
  note?: string;
};
