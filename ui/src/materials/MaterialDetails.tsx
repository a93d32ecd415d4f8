/** The focused material: identity, actions, values with their sources, tables, curves and users. */
import { Button } from "../ui/Button";
import { Badge } from "../ui/Feedback";
import { PROPERTIES, TABLE_PROPERTIES, propertyAt } from "./catalogue";
import { CurveChart } from "./charts";
import { formatSignificant } from "./format";
import { SCOPE_NAMES } from "./actions";
import type { MaterialDetail } from "./records";
import { categoryText } from "./search";
import { Swatch } from "./swatch";
import { formatMaterialValue, getValue, storedNumber } from "./values";
import type { Material } from "./types";
import { Choice } from "../ui/plainFields";

export const DETAIL_TEXTS = {
  changed: "The library's record of this material changed since the document copied it.",
  takeLibrary: "Take the library's version",
  missing: "The library no longer has this material; the document keeps its copy.",
  nothingHere: "nothing in this document",
  noDocument: "no document open",
} as const;

const KIND_TEXTS: Record<string, string> = {
  orthotropic: "Direction dependent (orthotropic)",
  quasi_isotropic: "Isotropic in its plane only (quasi-isotropic laminate)",
  build_direction: "Depends on the build direction (additively manufactured)",
};

export function designationLine(material: Pick<Material, "designations">, full?: string): string {
  const parts = [
    full ?? "",
    ...(material.designations ?? []).map((d) => d.system.replace(/_/g, " ") + " " + d.value),
  ];
  return [...new Set(parts.filter(Boolean))].join(" · ");
}

function anisotropyText(material: Material): string | null {
  const anisotropy = material.anisotropy;
  if (material.elastic) {
    const kind = material.elastic.kind === "orthotropic" ? "orthotropic" : "transversely isotropic";
    const head = (anisotropy ? KIND_TEXTS[anisotropy.kind] : null) ?? "Direction dependent";
    return (
      head +
      " (" +
      kind +
      "); the solver uses its constants below along each body's material axes (the study's orientation)." +
      (anisotropy?.note ? " " + anisotropy.note : "")
    );
  }
  if (!anisotropy) return null;
  return (
    (KIND_TEXTS[anisotropy.kind] ?? anisotropy.kind) +
    "; the solver uses these values in every direction: " +
    (anisotropy.note ?? "") +
    "."
  );
}

export interface DetailActions {
  assign?: () => void;
  copyInto: (where: "doc" | "user") => void;
  duplicate: () => void;
  edit?: () => void;
  promote?: () => void;
  push?: () => void;
  remove?: () => void;
  removeFromLibrary?: () => void;
  sync: () => void;
  /** Disabled reasons of the "Copy into" choices, or null when offered. */
  copyDisabled: { doc: string | null; user: string | null };
  usage: string[];
}

export function MaterialDetails({
  detail,
  fullDesignation,
  units,
  actions,
}: {
  detail: MaterialDetail;
  /** The list row's full designation, which the record itself does not carry. */
  fullDesignation?: string;
  units: ReadonlyMap<string, string>;
  actions: DetailActions;
}) {
  const material = detail.material;
  const tagOf = (source: string | null | undefined) =>
    source && material.sources && Object.hasOwn(material.sources, source)
      ? material.sources[source].tag
      : null;
  const values = PROPERTIES.filter((p) => getValue(material, p.path) !== undefined);
  const extra = Object.entries(material.extra ?? {}).filter(([, v]) => typeof v === "object" && v !== null);
  const curves = material.stress_strain ?? [];
  const tables = material.temperature_tables ?? [];
  const anisotropy = anisotropyText(material);
  const expansionFrom = material.thermal?.expansion_reference;
  return (
    <article aria-label={"Details of " + material.name} className="flex flex-col gap-2">
      <header className="flex items-center gap-2">
        <Swatch colour={material.appearance?.color} size={20} />
        <h3 className="zorvi-title">{material.name}</h3>
      </header>
      <p className="zorvi-caption">{designationLine(material, fullDesignation)}</p>
      <p className="zorvi-caption">
        {SCOPE_NAMES[detail.scope] +
          " · " +
          (categoryText(material.category) || "no category") +
          " · " +
          material.id}
      </p>
      {material.description ? <p>{material.description}</p> : null}
      {anisotropy ? <p className="zorvi-caption">{anisotropy}</p> : null}
      {detail.drift === "changed" ? (
        <div className="flex items-center gap-2 rounded-control bg-raised p-2">
          <span className="flex-1">{DETAIL_TEXTS.changed}</span>
          <Button size="xs" intent="outline" onPress={actions.sync}>
            {DETAIL_TEXTS.takeLibrary}
          </Button>
        </div>
      ) : null}
      {detail.drift === "missing" ? <p className="zorvi-caption">{DETAIL_TEXTS.missing}</p> : null}
      <div className="flex flex-wrap gap-1">
        {actions.assign ? (
          <Button size="xs" onPress={actions.assign}>
            Assign
          </Button>
        ) : null}
        <Choice<"" | "doc" | "user">
          label="Copy into"
          value=""
          options={[
            ["", "Copy into", true],
            ["doc", actions.copyDisabled.doc ?? "This document", actions.copyDisabled.doc !== null],
            ["user", actions.copyDisabled.user ?? "My library", actions.copyDisabled.user !== null],
          ]}
          onChange={(where) => where && actions.copyInto(where)}
        />
        <Button size="xs" intent="outline" onPress={actions.duplicate}>
          Duplicate and edit
        </Button>
        {actions.edit ? (
          <Button size="xs" intent="outline" onPress={actions.edit}>
            Edit
          </Button>
        ) : null}
        {actions.promote ? (
          <Button size="xs" intent="outline" onPress={actions.promote}>
            Add to my library
          </Button>
        ) : null}
        {actions.push ? (
          <Button size="xs" intent="outline" onPress={actions.push}>
            Add to this document
          </Button>
        ) : null}
        {actions.remove ? (
          <Button size="xs" intent="danger" onPress={actions.remove}>
            Delete
          </Button>
        ) : null}
        {actions.removeFromLibrary ? (
          <Button size="xs" intent="danger" onPress={actions.removeFromLibrary}>
            Delete from library
          </Button>
        ) : null}
      </div>
      <table className="w-full text-left text-xs" aria-label="Values">
        <tbody>
          {values.map((property) => {
            const value = getValue(material, property.path);
            const stored = storedNumber(material, property.path) as number;
            const unit = property.path === "mechanical.hardness" ? value?.unit : units.get(property.path);
            const tag = tagOf(value?.source);
            return (
              <tr key={property.path} className="border-b border-hairline">
                <th className="py-0.5 pr-2 font-normal text-fg-muted">{property.label}</th>
                <td className="tabular-nums text-fg">
                  {formatMaterialValue(property, stored, unit) + (value?.basis === "minimum" ? " min." : "")}
                </td>
                <td>{tag ? <Badge>{tag}</Badge> : null}</td>
              </tr>
            );
          })}
          {extra.map(([name, value]) => {
            const v = value as { value: number; unit?: string; source?: string };
            return (
              <tr key={"extra." + name} className="border-b border-hairline">
                <th className="py-0.5 pr-2 font-normal text-fg-muted">{name}</th>
                <td className="tabular-nums text-fg">{formatMaterialValue(null, v.value, null, v.unit)}</td>
                <td>{tagOf(v.source) ? <Badge>{tagOf(v.source)}</Badge> : null}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {typeof expansionFrom === "number" ? (
        <p className="zorvi-caption">{"Expansion from " + formatSignificant(expansionFrom) + " °C"}</p>
      ) : null}
      {(material.section_tables ?? []).map((table, i) => (
        <table key={i} className="text-xs" aria-label={"Section table " + (i + 1)}>
          <caption className="text-left text-fg-muted">
            {(propertyAt(table.property)?.label ?? table.property) +
              " by " +
              table.dimension +
              (table.basis === "minimum" ? " (min.)" : "") +
              (tagOf(table.source) ? " " + tagOf(table.source) : "")}
          </caption>
          <tbody>
            {table.rows.map(([low, high, value], k) => {
              const t = table.dimension === "diameter" ? "d" : "t";
              const range = k === 0 ? t + " ≤ " + high + " mm" : low + " < " + t + " ≤ " + high + " mm";
              return (
                <tr key={k}>
                  <th className="pr-2 font-normal">{range}</th>
                  <td>{formatMaterialValue(propertyAt(table.property), value, null, table.unit)}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      ))}
      <CurveChart
        title="Stress-strain"
        xLabel="strain"
        yLabel="MPa"
        series={curves.map((c) => ({ name: (c.temperature ?? 20) + " °C", points: c.points }))}
      />
      {tables.map((table, i) => {
        const known = TABLE_PROPERTIES.find((t) => t.property === table.property);
        return (
          <CurveChart
            key={i}
            title={known?.label ?? table.property}
            xLabel="°C"
            yLabel={known?.shownUnit ?? table.unit}
            series={[
              {
                name: known?.label ?? table.property,
                points: table.points.map(([t, v]) => [t, v / (known?.scale ?? 1)] as [number, number]),
              },
            ]}
          />
        );
      })}
      <section aria-label="Used by">
        <h4 className="zorvi-subtitle">Used by</h4>
        <ul className="zorvi-caption">
          {actions.usage.map((line, i) => (
            <li key={i}>{line}</li>
          ))}
        </ul>
      </section>
      <section aria-label="Sources" className="flex flex-col gap-0.5">
        {Object.entries(material.sources ?? {}).map(([id, source]) => (
          <p key={id} className="zorvi-caption">
            {"Source " +
              id +
              " (" +
              source.tag +
              "): " +
              (detail.sources?.[id] ?? sourceLine(source as unknown as Record<string, unknown>))}
          </p>
        ))}
      </section>
    </article>
  );
}

function sourceLine(source: Record<string, unknown>): string {
  return ["standard", "document", "clause", "reference", "url", "date", "author", "note"]
    .map((key) => source[key])
    .filter((v): v is string => typeof v === "string" && v !== "")
    .join(", ");
}
