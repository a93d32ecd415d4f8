/** Finding rows: search words, property filters, the category tree and the list as shown. */
import type { MaterialRow, MaterialScope } from "./types";

/** Lower-cased text a search looks in, made once per row. */
const haystacks = new WeakMap<MaterialRow, string>();

function haystack(row: MaterialRow): string {
  let text = haystacks.get(row);
  if (text === undefined) {
    const parts = [
      row.id,
      row.name,
      row.full_designation ?? "",
      row.condition ?? "",
      ...(row.aliases ?? []),
      ...(row.designations ?? []).map((d) => d.value),
      (row.category ?? []).join("/"),
    ];
    text = parts.join("\u0001").toLowerCase();
    haystacks.set(row, text);
  }
  return text;
}

/** Builds the rows' search texts ahead, when a list arrives, so the first keystroke does not pay for them. */
export function prepareSearch(rows: readonly MaterialRow[]): void {
  for (const row of rows) haystack(row);
}

export function searchWords(text: string): string[] {
  return text.toLowerCase().split(/\s+/).filter(Boolean);
}

/** Every word of the text occurs somewhere in the row's names, designations or category path. */
export function searchMatches(row: MaterialRow, text: string | readonly string[]): boolean {
  const words = typeof text === "string" ? searchWords(text) : text;
  if (words.length === 0) return true;
  const hay = haystack(row);
  return words.every((word) => hay.includes(word));
}

export interface PropertyFilter {
  path: string;
  /** Bounds in stored units; null is open. */
  min: number | null;
  max: number | null;
}

/** Every filter with a bound is met; a row without the value fails it. */
export function filterMatches(row: MaterialRow, filters: readonly PropertyFilter[]): boolean {
  for (const filter of filters) {
    if (filter.min === null && filter.max === null) continue;
    const values = row.values;
    const value = values && Object.hasOwn(values, filter.path) ? values[filter.path] : undefined;
    if (typeof value !== "number") return false;
    if (filter.min !== null && value < filter.min) return false;
    if (filter.max !== null && value > filter.max) return false;
  }
  return true;
}

export interface CategoryNode {
  /** The path steps joined by "/". */
  key: string;
  label: string;
  count: number;
  children: CategoryNode[];
}

export function stepLabel(step: string): string {
  return step.replace(/_/g, " ");
}

export function categoryText(category: readonly string[] | undefined, join = " / "): string {
  return (category ?? []).map(stepLabel).join(join);
}

/** Nodes by category path, each counting the rows at or below it; children sorted by label. */
export function categoryTree(rows: readonly MaterialRow[]): CategoryNode[] {
  const top: CategoryNode[] = [];
  const byKey = new Map<string, CategoryNode>();
  for (const row of rows) {
    let siblings = top;
    let key = "";
    for (const step of row.category ?? []) {
      key = key === "" ? step : key + "/" + step;
      let node = byKey.get(key);
      if (node === undefined) {
        node = { key, label: stepLabel(step), count: 0, children: [] };
        byKey.set(key, node);
        siblings.push(node);
      }
      node.count += 1;
      siblings = node.children;
    }
  }
  const sort = (nodes: CategoryNode[]) => {
    nodes.sort((a, b) => a.label.localeCompare(b.label));
    nodes.forEach((n) => sort(n.children));
  };
  sort(top);
  return top;
}

export type ScopeChoice = "all" | MaterialScope;
export type ListPick =
  { kind: "all" } | { kind: "favourites" } | { kind: "recent" } | { kind: "category"; key: string };

export interface ListQuery {
  scope: ScopeChoice;
  pick: ListPick;
  search: string;
  filters: readonly PropertyFilter[];
  favourites: readonly string[];
  recent: readonly string[];
  /** A study target lists only materials with E and ν. */
  feaOnly: boolean;
}

export function inScope(row: MaterialRow, scope: ScopeChoice): boolean {
  if (scope === "all") return true;
  // The document scope also lists the library materials the document uses.
  if (scope === "doc") return row.scope === "doc" || row.in_document === true;
  return row.scope === scope;
}

function inCategory(row: MaterialRow, key: string): boolean {
  const path = (row.category ?? []).join("/");
  return path === key || path.startsWith(key + "/");
}

/** The list as shown: scope, then the left column's pick, search, property filters and FEA readiness. */
export function visibleRows(rows: readonly MaterialRow[], query: ListQuery): MaterialRow[] {
  const words = searchWords(query.search);
  const favourites = new Set(query.favourites);
  const recent = new Set(query.recent);
  const pick = query.pick;
  const out = rows.filter((row) => {
    if (!inScope(row, query.scope)) return false;
    if (pick.kind === "favourites" && !favourites.has(row.id)) return false;
    if (pick.kind === "recent" && !recent.has(row.id)) return false;
    if (pick.kind === "category" && !inCategory(row, pick.key)) return false;
    if (query.feaOnly && row.fea !== true) return false;
    return searchMatches(row, words) && filterMatches(row, query.filters);
  });
  if (pick.kind === "recent") {
    const order = new Map(query.recent.map((id, i) => [id, i]));
    out.sort((a, b) => (order.get(a.id) ?? 0) - (order.get(b.id) ?? 0));
  }
  return out;
}
