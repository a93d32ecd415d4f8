/** The Elastic (axes) tab: the elastic kind and the axis constants, with the derived ones. */
import { EDITOR_TEXTS } from "./editorTexts";
import { IssueList, type TabProps } from "./editorParts";
import { PropertyRows } from "./PropertyRows";
import { propertiesOf } from "./catalogue";
import { Choice, Labelled } from "../ui/plainFields";
import { formatSignificant } from "./format";
import { derivedTransverse, setElasticKind } from "./values";
import type { ElasticKind } from "./types";

const DERIVED = new Set([
  "elastic.e3",
  "elastic.g13",
  "elastic.g23",
  "elastic.nu13",
  "elastic.alpha3",
  "elastic.k3",
]);

export function ElasticTab({ draft, change, issues }: TabProps) {
  const kind = draft.elastic?.kind ?? "none";
  const derived = derivedTransverse(draft.elastic);
  const shown = propertiesOf("elastic").filter((p) => kind === "orthotropic" || !DERIVED.has(p.path));
  const mpa = (x: number) => formatSignificant(x);
  return (
    <div className="flex flex-col gap-2">
      <p className="zorvi-caption">{EDITOR_TEXTS.axesNote}</p>
      <Labelled label="Elastic kind">
        <Choice<ElasticKind | "none">
          label="Elastic kind"
          value={kind}
          className="max-w-md"
          options={[
            ["none", "None (isotropic; no material axes)"],
            ["transversely_isotropic", "Transversely isotropic (unidirectional plies)"],
            ["orthotropic", "Orthotropic (wood, woven fabrics, laminates)"],
          ]}
          onChange={(next) => change(setElasticKind(draft, next === "none" ? null : next))}
        />
      </Labelled>
      {kind !== "none" ? (
        <PropertyRows draft={draft} change={change} issues={issues} properties={shown} />
      ) : null}
      {derived ? (
        <p className="zorvi-caption">
          {"Derived: E3 = " +
            mpa(derived.e3) +
            " MPa, G13 = " +
            mpa(derived.g13) +
            " MPa, G23 = " +
            mpa(derived.g23) +
            " MPa, ν13 = " +
            mpa(derived.nu13)}
        </p>
      ) : null}
      <IssueList issues={issues.filter((i) => i.path === "elastic" || i.path === "stress_strain")} />
    </div>
  );
}
