// What every generated field reads: definitions, the document, the expression
// scope, the errors matched to fields, and the hooks for extra panels and
// reference candidates. Provided once around a form.

import { createContext, useContext, type ReactNode } from "react";
import type { ExprScope } from "../expr";
import type { Defs, Document } from "../schema";
import type { PathError } from "./fields";

export const OUTSIDE_PROVIDER = "SchemaField outside FormProvider";

export interface RefCandidate {
  id: string;
  name: string;
}

export interface FormContextValue {
  defs: Defs;
  doc: Document | null;
  scope: ExprScope;
  /** Path key -> the errors listed under that field. */
  errors: Record<string, PathError[]>;
  bodyFeatures: Record<string, string>;
  /** An extra panel after an object or union group. */
  fieldExtra?: (pathKey: string, value: unknown, change: (value: unknown) => void) => ReactNode;
  refCandidates: (refType: string) => RefCandidate[];
  /** Whether a feature may be picked into a feature field of these types. */
  featureCandidate?: (id: string, refTypes: readonly string[]) => boolean;
}

const FormContext = createContext<FormContextValue | null>(null);

export function FormProvider({ value, children }: { value: FormContextValue; children: ReactNode }) {
  return <FormContext.Provider value={value}>{children}</FormContext.Provider>;
}

export function useFormContext(): FormContextValue {
  const value = useContext(FormContext);
  if (value === null) throw new Error(OUTSIDE_PROVIDER);
  return value;
}
