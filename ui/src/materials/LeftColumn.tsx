/** The browser's left column: scope, favourites, recent use, the category tree and the property filters. */
import { useMemo } from "react";
import { cx } from "../ui/cx";
import { setQuery, useBrowserQuery } from "./browserQuery";
import { FilterRows } from "./FilterRows";
import { useMaterialStore } from "./materialStore";
import { categoryTree, inScope, type CategoryNode, type ScopeChoice } from "./search";

const SCOPES: readonly [ScopeChoice, string][] = [
  ["all", "All"],
  ["builtin", "Built-in"],
  ["user", "My library"],
  ["doc", "This document"],
];

export function LeftColumn() {
  // Selected one by one, so a keystroke in the search field leaves the column alone.
  const scope = useBrowserQuery((q) => q.scope);
  const pick = useBrowserQuery((q) => q.pick);
  const filters = useBrowserQuery((q) => q.filters);
  const expanded = useBrowserQuery((q) => q.expanded);
  const rows = useMaterialStore((s) => s.rows);
  const favourites = useMaterialStore((s) => s.favourites);
  const recent = useMaterialStore((s) => s.recent);
  const units = useMaterialStore((s) => s.units);
  const scoped = useMemo(() => rows.filter((r) => inScope(r, scope)), [rows, scope]);
  const tree = useMemo(() => categoryTree(scoped), [scoped]);
  return (
    <>
      <div role="radiogroup" aria-label="Scope" className="flex flex-wrap gap-1">
        {SCOPES.map(([id, label]) => (
          <button
            key={id}
            role="radio"
            aria-checked={scope === id}
            className={cx(
              "rounded-control px-2 py-0.5 text-xs",
              scope === id ? "bg-action text-on-action" : "text-fg-muted hover:bg-raised",
            )}
            onClick={() => setQuery({ scope: id })}
          >
            {label}
          </button>
        ))}
      </div>
      <PickButton
        label="Favourites"
        count={favourites.length}
        active={pick.kind === "favourites"}
        onPress={() => setQuery({ pick: { kind: "favourites" } })}
      />
      <PickButton
        label="Recently used"
        count={recent.length}
        active={pick.kind === "recent"}
        onPress={() => setQuery({ pick: { kind: "recent" } })}
      />
      <PickButton
        label="All categories"
        count={scoped.length}
        active={pick.kind === "all"}
        onPress={() => setQuery({ pick: { kind: "all" } })}
      />
      <CategoryList
        nodes={tree}
        expanded={expanded}
        selected={pick.kind === "category" ? pick.key : null}
        onToggle={(key) => {
          const next = new Set(expanded);
          if (next.has(key)) next.delete(key);
          else next.add(key);
          setQuery({ expanded: next });
        }}
        onPick={(key) =>
          setQuery({
            pick: pick.kind === "category" && pick.key === key ? { kind: "all" } : { kind: "category", key },
          })
        }
      />
      <FilterRows filters={filters} setFilters={(next) => setQuery({ filters: next })} units={units} />
    </>
  );
}

function PickButton({
  label,
  count,
  active,
  onPress,
}: {
  label: string;
  count: number;
  active: boolean;
  onPress: () => void;
}) {
  return (
    <button
      aria-pressed={active}
      className={cx(
        "flex items-center rounded-control px-2 py-0.5 text-left",
        active ? "bg-selected text-on-selected" : "hover:bg-raised",
      )}
      onClick={onPress}
    >
      <span className="flex-1">{label}</span>
      <span className="tabular-nums text-fg-subtle">{count}</span>
    </button>
  );
}

function CategoryList({
  nodes,
  expanded,
  selected,
  onToggle,
  onPick,
  depth = 0,
}: {
  nodes: readonly CategoryNode[];
  expanded: ReadonlySet<string>;
  selected: string | null;
  onToggle: (key: string) => void;
  onPick: (key: string) => void;
  depth?: number;
}) {
  return (
    <ul className="flex flex-col">
      {nodes.map((node) => (
        <li key={node.key}>
          <div className="flex items-center" style={{ paddingLeft: depth * 12 }}>
            {node.children.length > 0 ? (
              <button
                className="w-4 text-fg-subtle"
                aria-label={(expanded.has(node.key) ? "Collapse " : "Expand ") + node.label}
                onClick={() => onToggle(node.key)}
              >
                {expanded.has(node.key) ? "▾" : "▸"}
              </button>
            ) : (
              <span className="w-4" />
            )}
            <button
              aria-pressed={selected === node.key}
              className={cx(
                "flex flex-1 items-center rounded-control px-1 text-left",
                selected === node.key ? "bg-selected text-on-selected" : "hover:bg-raised",
              )}
              onClick={() => onPick(node.key)}
            >
              <span className="flex-1">{node.label}</span>
              <span className="tabular-nums text-fg-subtle">{node.count}</span>
            </button>
          </div>
          {expanded.has(node.key) && node.children.length > 0 ? (
            <CategoryList
              nodes={node.children}
              expanded={expanded}
              selected={selected}
              onToggle={onToggle}
              onPick={onPick}
              depth={depth + 1}
            />
          ) : null}
        </li>
      ))}
    </ul>
  );
}
