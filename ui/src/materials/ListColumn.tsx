/** The browser's middle column: the search field, the count and the windowed list of material rows. */
import { memo, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Badge } from "../ui/Feedback";
import { cx } from "../ui/cx";
import { driftBadge, SCOPE_BADGES } from "./actions";
import { DENSITY, YIELD, YOUNGS, propertyAt } from "./browserRules";
import { BROWSER_TEXTS } from "./browserTexts";
import { setQuery, useBrowserQuery } from "./browserQuery";
import { COMPARE_MAX, materialState, useMaterialStore } from "./materialStore";
import { categoryText, prepareSearch, visibleRows } from "./search";
import { Swatch } from "./swatch";
import { formatMaterialValue } from "./values";
import type { MaterialRow } from "./types";

/** The list as shown: the rows narrowed by the query, favourites, recent use and (for a study) FEA. */
export function useShownRows(study: boolean): MaterialRow[] {
  const query = useBrowserQuery();
  const rows = useMaterialStore((s) => s.rows);
  const favourites = useMaterialStore((s) => s.favourites);
  const recent = useMaterialStore((s) => s.recent);
  useMemo(() => prepareSearch(rows), [rows]);
  return useMemo(
    () =>
      visibleRows(rows, {
        scope: query.scope,
        pick: query.pick,
        search: query.search,
        filters: query.filters,
        favourites,
        recent,
        feaOnly: study,
      }),
    [rows, query.scope, query.pick, query.search, query.filters, favourites, recent, study],
  );
}

export function ListColumn({
  study,
  onPick,
  onAssign,
  children,
}: {
  study: boolean;
  onPick: (id: string) => void;
  onAssign?: (id: string) => void;
  children: ReactNode;
}) {
  const search = useBrowserQuery((q) => q.search);
  const shown = useShownRows(study);
  const loading = useMaterialStore((s) => s.loading);
  const problems = useMaterialStore((s) => s.libraryProblems);
  const focus = useMaterialStore((s) => s.focus);
  const units = useMaterialStore((s) => s.units);
  const compare = useMaterialStore((s) => s.compare);
  const favourites = useMaterialStore((s) => s.favourites);
  return (
    <>
      <input
        type="search"
        aria-label={BROWSER_TEXTS.searchLabel}
        placeholder={BROWSER_TEXTS.searchPlaceholder}
        className="h-8 rounded-control border border-control bg-field px-2 text-fg outline-none focus:border-action"
        value={search}
        onChange={(e) => setQuery({ search: e.target.value })}
      />
      <div className="flex items-center gap-1">
        <span className="flex-1 text-fg-muted" data-testid="material-count">
          {loading ? BROWSER_TEXTS.loading : BROWSER_TEXTS.count(shown.length, study)}
        </span>
        {children}
      </div>
      {problems.length > 0 ? (
        <p className="zorvi-caption text-warn">{BROWSER_TEXTS.problems(problems)}</p>
      ) : null}
      <RowWindow
        label="Materials found"
        rows={shown}
        render={(row) => (
          <ListRow
            key={row.id}
            row={row}
            focused={row.id === focus}
            units={units}
            compared={compare.includes(row.id)}
            compareFull={compare.length >= COMPARE_MAX}
            favourite={favourites.includes(row.id)}
            onPick={onPick}
            onAssign={onAssign}
          />
        )}
      />
    </>
  );
}

/** Every row is this tall, so the list draws only the rows in view (a library can hold thousands). */
const ROW_HEIGHT = 44;
const OVERSCAN = 8;

function RowWindow({
  label,
  rows,
  render,
}: {
  label: string;
  rows: readonly MaterialRow[];
  render: (row: MaterialRow) => ReactNode;
}) {
  const box = useRef<HTMLUListElement>(null);
  const [scroll, setScroll] = useState(0);
  const [height, setHeight] = useState(800);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const observer = new ResizeObserver(() => setHeight(element.clientHeight));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const first = Math.max(0, Math.floor(scroll / ROW_HEIGHT) - OVERSCAN);
  const last = Math.min(rows.length, Math.ceil((scroll + height) / ROW_HEIGHT) + OVERSCAN);
  return (
    <ul
      ref={box}
      aria-label={label}
      className="zorvi-scrollbar min-h-0 flex-1 overflow-auto"
      onScroll={(e) => setScroll(e.currentTarget.scrollTop)}
    >
      {first > 0 ? <li role="presentation" style={{ height: first * ROW_HEIGHT }} /> : null}
      {rows.slice(first, last).map(render)}
      {last < rows.length ? (
        <li role="presentation" style={{ height: (rows.length - last) * ROW_HEIGHT }} />
      ) : null}
    </ul>
  );
}

const ListRow = memo(function ListRow({
  row,
  focused,
  units,
  compared,
  compareFull,
  favourite,
  onPick,
  onAssign,
}: {
  row: MaterialRow;
  focused: boolean;
  units: ReadonlyMap<string, string>;
  compared: boolean;
  compareFull: boolean;
  favourite: boolean;
  onPick: (id: string) => void;
  onAssign?: (id: string) => void;
}) {
  const value = (path: string) => {
    const v = path === DENSITY ? (row.density ?? row.values?.[path]) : row.values?.[path];
    return typeof v === "number" ? formatMaterialValue(propertyAt(path), v, units.get(path)) : null;
  };
  const designation =
    row.full_designation && row.full_designation !== row.name
      ? row.full_designation
      : categoryText(row.category);
  const drift = driftBadge(row);
  const strength = [value(YOUNGS), value(YIELD)].filter(Boolean).join(" · ");
  return (
    <li
      aria-label={row.name}
      aria-selected={focused}
      className={cx(
        "flex h-11 cursor-default items-center gap-2 overflow-hidden border-b border-hairline px-1",
        focused ? "bg-selected text-on-selected" : "hover:bg-raised",
      )}
      onClick={() => onPick(row.id)}
      onDoubleClick={onAssign ? () => onAssign(row.id) : undefined}
    >
      <input
        type="checkbox"
        aria-label={"Compare " + row.name}
        checked={compared}
        disabled={!compared && compareFull}
        onClick={(e) => e.stopPropagation()}
        onChange={() => materialState().toggleCompare(row.id)}
      />
      <button
        aria-label={(favourite ? "Unfavourite " : "Favourite ") + row.name}
        className={favourite ? "text-warn" : "text-fg-subtle"}
        onClick={(e) => {
          e.stopPropagation();
          materialState().toggleFavourite(row.id);
        }}
      >
        {favourite ? "★" : "☆"}
      </button>
      <Swatch colour={row.color} />
      <div className="flex min-w-0 flex-1 flex-col">
        <span className="truncate text-fg">{row.name}</span>
        <span className="truncate text-xs text-fg-subtle">{designation}</span>
      </div>
      <div className="flex flex-col items-end text-xs tabular-nums">
        <span>{value(DENSITY)}</span>
        <span>{strength}</span>
      </div>
      <Badge>{SCOPE_BADGES[row.scope] ?? row.scope}</Badge>
      {drift ? <Badge intent="warning">{drift}</Badge> : null}
    </li>
  );
});
