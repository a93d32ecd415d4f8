import type { ComponentRecord, ExprDocument, ParameterRecord } from "./document";
import type { ExprScope } from "./evaluate";
import { resolveParameters, type ParamResult } from "./params";
import { angle, length, type Quantity } from "./quantity";
import { displayUnits, unitDimensions, type Units } from "./units";

/** Replaces one scope's parameter list, to preview edits before they are applied. */
export interface ScopeOverride {
  /** Component id, or null for the document's root scope. */
  scope: string | null;
  parameters: readonly ParameterRecord[];
}

type ScopeKey = string | null;

const DEFAULT_NAME_SCOPES = 2;
/** The occurrence walk lists at most this many levels of nesting below the root, then descends no further. */
const MAX_PATH_COMPONENTS = 32;

const EMPTY: ReadonlyMap<string, Quantity> = new Map();

function push<K, V>(map: Map<K, V[]>, key: K, value: V): void {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

/** The name scopes of one document (the root and each component), each built at most once. */
class DocumentScopes {
  readonly units: Units;
  private readonly entries = new Map<ScopeKey, ReadonlyMap<string, Quantity>>();
  private readonly results = new Map<ScopeKey, Map<string, ParamResult>>();
  private readonly building = new Set<ScopeKey>();
  private parents: Map<string, ScopeKey> | null = null;
  private sketchNames: Map<ScopeKey, Map<string, Quantity>> | null = null;
  private parameters: Map<ScopeKey, ParameterRecord[]> | null = null;
  private stored: Map<ScopeKey, Map<string, number | null>> | null = null;
  private components: { byName: Map<string, ComponentRecord>; byId: Map<string, ComponentRecord> } | null =
    null;

  constructor(
    private readonly document: ExprDocument,
    private readonly override: ScopeOverride | null,
  ) {
    this.units = displayUnits(document.units);
  }

  /** How one parameter of a scope resolved, its error included (the scope itself falls back to stored values). */
  result(component: ScopeKey, name: string): ParamResult | undefined {
    this.scopeEntries(component);
    return this.results.get(component)?.get(name);
  }

  scope(component: ScopeKey): ExprScope {
    return { units: this.units, lookup: (name) => this.lookup(component, name) };
  }

  private lookup(component: ScopeKey, name: string): Quantity | undefined {
    const dot = name.indexOf(".");
    if (dot >= 0) {
      // Component name (or id), then a name of that component's own scope only.
      const target = this.component(name.slice(0, dot));
      return target ? this.scopeEntries(target.id).get(name.slice(dot + 1)) : undefined;
    }
    for (const key of this.chain(component)) {
      const q = this.scopeEntries(key).get(name);
      if (q) return q;
    }
    return undefined;
  }

  private component(nameOrId: string): ComponentRecord | undefined {
    if (!this.components) {
      const byName = new Map<string, ComponentRecord>();
      const byId = new Map<string, ComponentRecord>();
      for (const c of this.document.components ?? []) {
        if (!byName.has(c.name)) byName.set(c.name, c);
        if (!byId.has(c.id)) byId.set(c.id, c);
      }
      this.components = { byName, byId };
    }
    return this.components.byName.get(nameOrId) ?? this.components.byId.get(nameOrId);
  }

  /** The component, then the component holding its first instance, and so on; always ends with the root. */
  chain(component: ScopeKey): ScopeKey[] {
    const chain: ScopeKey[] = [];
    const parents = this.parentMap();
    let key: ScopeKey = component;
    while (key !== null && !chain.includes(key)) {
      chain.push(key);
      key = parents.get(key) ?? null;
    }
    chain.push(null);
    return chain;
  }

  // Walks the occurrence tree depth-first from the root, as the document's instance list
  // does, and notes for each component the component that holds its first instance.
  private parentMap(): Map<string, ScopeKey> {
    if (this.parents) return this.parents;
    const children = new Map<ScopeKey, { component: string }[]>();
    for (const o of this.document.occurrences ?? [])
      push(children, o.parent_component ?? null, { component: o.component_id });
    const parents = new Map<string, ScopeKey>();
    // Walking a component's subtree again from the same depth or deeper could only list
    // later instances of components already found, so it is skipped; repeated
    // sub-assemblies would otherwise make the walk grow exponentially.
    const walkedAt = new Map<string, number>();
    const path: string[] = [];
    const walk = (holder: ScopeKey) => {
      for (const { component } of children.get(holder) ?? []) {
        if (path.includes(component)) continue;
        if (!parents.has(component)) parents.set(component, holder);
        const level = path.length + 1;
        if (level > MAX_PATH_COMPONENTS) continue;
        const walked = walkedAt.get(component);
        if (walked !== undefined && walked <= level) continue;
        walkedAt.set(component, level);
        path.push(component);
        walk(component);
        path.pop();
      }
    };
    walk(null);
    this.parents = parents;
    return parents;
  }

  private sketchDimensions(key: ScopeKey): ReadonlyMap<string, Quantity> {
    if (!this.sketchNames) this.sketchNames = this.collectSketchNames();
    return this.sketchNames.get(key) ?? EMPTY;
  }

  private collectSketchNames(): Map<ScopeKey, Map<string, Quantity>> {
    const document = this.document;
    const byScope = new Map<ScopeKey, Map<string, Quantity>>();
    const featureComponent = new Map<string, ScopeKey>();
    for (const f of document.features ?? [])
      if (!featureComponent.has(f.id)) featureComponent.set(f.id, f.component ?? null);
    const scoped = (document.name_scopes ?? DEFAULT_NAME_SCOPES) >= 2;
    for (const sketch of document.sketches ?? []) {
      const key = scoped ? (featureComponent.get(sketch.id) ?? null) : null;
      for (const d of sketch.dimensions ?? []) {
        if (!d.name || typeof d.value !== "number") continue;
        let names = byScope.get(key);
        if (!names) byScope.set(key, (names = new Map()));
        // Later dimensions of the same name win.
        names.set(d.name, d.type === "angle" ? angle(d.value) : length(d.value));
      }
    }
    // Components edited in context lend their sketch names to the root, never shadowing its own.
    const root = new Map(byScope.get(null) ?? EMPTY);
    for (const c of document.components ?? []) {
      if (c.in_context !== true) continue;
      for (const [name, q] of byScope.get(c.id) ?? EMPTY) if (!root.has(name)) root.set(name, q);
    }
    byScope.set(null, root);
    return byScope;
  }

  private scopeParameters(key: ScopeKey): readonly ParameterRecord[] {
    if (this.override && (this.override.scope ?? null) === key) return this.override.parameters;
    if (!this.parameters) {
      this.parameters = new Map();
      for (const p of this.document.parameters ?? []) push(this.parameters, p.component ?? null, p);
    }
    return this.parameters.get(key) ?? [];
  }

  private storedValue(key: ScopeKey, name: string): number | null {
    if (!this.stored) {
      this.stored = new Map();
      for (const p of this.document.parameters ?? []) {
        let values = this.stored.get(p.component ?? null);
        if (!values) this.stored.set(p.component ?? null, (values = new Map()));
        if (!values.has(p.name)) values.set(p.name, typeof p.value === "number" ? p.value : null);
      }
    }
    return this.stored.get(key)?.get(name) ?? null;
  }

  private scopeEntries(key: ScopeKey): ReadonlyMap<string, Quantity> {
    const built = this.entries.get(key);
    if (built) return built;
    // Chains cannot loop, but a malformed tree must not recurse without end.
    if (this.building.has(key)) return EMPTY;
    this.building.add(key);
    const sketch = this.sketchDimensions(key);
    const ancestors = this.chain(key).slice(1);
    const fallback = (name: string): Quantity | undefined => {
      const own = sketch.get(name);
      if (own) return own;
      for (const ancestor of ancestors) {
        const q = this.scopeEntries(ancestor).get(name);
        if (q) return q;
      }
      return undefined;
    };
    const parameters = this.scopeParameters(key);
    const results = resolveParameters(parameters, this.units, fallback);
    this.results.set(key, results);
    const names = new Map(sketch);
    for (const p of parameters) {
      const result = results.get(p.name);
      if (result?.q) {
        names.set(p.name, result.q);
        continue;
      }
      // A failing parameter keeps the value the backend last computed for it, if any.
      const stored = this.storedValue(key, p.name);
      if (stored !== null) names.set(p.name, { v: stored, ...unitDimensions(p.unit) });
    }
    this.building.delete(key);
    this.entries.set(key, names);
    return names;
  }
}

/** The expression scope of a component (null: the document's root scope). */
export function documentScope(
  document: ExprDocument,
  component: string | null = null,
  override: ScopeOverride | null = null,
): ExprScope {
  return new DocumentScopes(document, override).scope(component);
}

/** The scope of the component that owns the feature, or of `component` when the feature is not found. */
export function featureScope(
  document: ExprDocument,
  featureId: string | null | undefined,
  component: string | null = null,
): ExprScope {
  const feature = featureId ? (document.features ?? []).find((f) => f.id === featureId) : undefined;
  return documentScope(document, feature ? (feature.component ?? null) : component);
}

/**
 * A parameter as it would resolve with a draft in place of its stored record (a new one
 * when `replaces` names none): the draft's quantity in internal units, or its error.
 * Parameters of the scope that use the name see the draft too, so cycles show.
 */
export function resolveDraft(
  document: ExprDocument,
  component: string | null,
  draft: ParameterRecord,
  replaces: string = draft.name,
): ParamResult {
  const own = (document.parameters ?? []).filter((p) => (p.component ?? null) === component);
  const at = own.findIndex((p) => p.name === replaces);
  const record = { ...draft, component };
  const parameters = at < 0 ? [...own, record] : own.map((p, i) => (i === at ? record : p));
  const scopes = new DocumentScopes(document, { scope: component, parameters });
  return scopes.result(component, draft.name) as ParamResult;
}
