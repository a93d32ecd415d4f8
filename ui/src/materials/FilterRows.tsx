/** The browser's property filters: a min/max pair per chosen property, in the property's shown unit. */
import { Choice } from "../ui/plainFields";
import { HARDNESS, PROPERTIES, propertyAt, toStoredOrNull } from "./browserRules";
import { BROWSER_TEXTS } from "./browserTexts";
import type { PropertyFilter } from "./search";
import { fromStored } from "./values";

export function FilterRows({
  filters,
  setFilters,
  units,
}: {
  filters: PropertyFilter[];
  setFilters: (filters: PropertyFilter[]) => void;
  units: ReadonlyMap<string, string>;
}) {
  const offered = PROPERTIES.filter((p) => p.path !== HARDNESS && !filters.some((f) => f.path === p.path));
  const unitOf = (path: string) => units.get(path) ?? propertyAt(path)!.display;
  return (
    <section aria-label="Property filters" className="flex flex-col gap-1">
      <h4 className="zorvi-caption text-fg-subtle">Property filters</h4>
      {filters.map((filter, i) => {
        const property = propertyAt(filter.path)!;
        const unit = property.units.find((u) => u.id === unitOf(filter.path))!;
        const set = (side: "min" | "max", text: string) =>
          setFilters(
            filters.map((f, k) => (k === i ? { ...f, [side]: toStoredOrNull(property, text, unit.id) } : f)),
          );
        const shownBound = (v: number | null) => (v === null ? "" : String(fromStored(property, v, unit.id)));
        return (
          <div key={filter.path} className="flex flex-col gap-0.5">
            <div className="flex items-center">
              <span className="flex-1 text-xs">{property.label + " (" + unit.label + ")"}</span>
              <button
                className="text-xs text-fg-subtle"
                aria-label={"Remove filter " + property.label}
                onClick={() => setFilters(filters.filter((_, k) => k !== i))}
              >
                ×
              </button>
            </div>
            <div className="flex gap-1">
              {(["min", "max"] as const).map((side) => (
                <input
                  key={side}
                  aria-label={side + " " + property.label}
                  placeholder={side}
                  inputMode="decimal"
                  className="h-6 w-full rounded-control border border-control bg-field px-1 text-xs text-fg"
                  defaultValue={shownBound(filter[side])}
                  onChange={(e) => set(side, e.target.value)}
                />
              ))}
            </div>
          </div>
        );
      })}
      <Choice
        label={BROWSER_TEXTS.addFilter}
        value=""
        options={[
          ["", BROWSER_TEXTS.addFilterPlaceholder, true] as const,
          ...offered.map((p) => [p.path, p.label] as const),
        ]}
        onChange={(path) => path && setFilters([...filters, { path, min: null, max: null }])}
      />
    </section>
  );
}
