// The study dialog's Connections tab: how touching bodies are joined by
// default, and the study's explicit contact pairs.

import { asList, isRecord } from "../base/json";
import { Button } from "../ui/Button";
import { NoteBanner } from "../ui/Feedback";
import { Section, useSettings, type SettingSpec } from "./settingFields";
import { draftValue, effectiveValue } from "./studyDraft";
import { useStudyInfo } from "./studyInfo";
import { contactSummary } from "./summaries";

export const CONNECTION_TEXTS = {
  defaults: "Contact defaults",
  pairs: (n: number) => "Contact pairs (" + n + ")",
  noPairs:
    "No explicit pairs: the touching faces follow the defaults above. Add pairs from the ribbon (Contact).",
  needSeparate: (n: number) =>
    "The " + n + " contact pair(s) need separate meshes: choose Bonded (tied), Contact or Separate.",
  pairName: (i: number) => "Pair " + (i + 1),
  edit: "Edit",
} as const;

const MODES: [string, string][] = [
  ["merge", "Bonded (one mesh)"],
  ["tie", "Bonded (tied)"],
  ["contact", "Contact"],
  ["none", "Separate"],
];

export function ConnectionsTab() {
  const mode = useSettings((s) => String(effectiveValue(s.root, s.draft, "connections.mode") ?? "merge"));
  const analysis = useSettings((s) => s.draft.analysis);
  const pairsJson = useSettings((s) => JSON.stringify(draftValue(s.draft, "connections.pairs") ?? []));
  const friction = useSettings((s) => Number(effectiveValue(s.root, s.draft, "connections.friction") ?? 0));
  const studyId = useSettings((s) => s.studyId);
  const { open } = useStudyInfo();
  const pairs = asList(JSON.parse(pairsJson)).filter(isRecord);
  const settings: SettingSpec[] = [
    { key: "connections.mode", label: "Contacts", kind: "select", options: MODES },
    ...(mode === "contact" ? [{ key: "connections.friction", label: "Friction", unit: "μ" }] : []),
    ...(mode !== "none" ? [{ key: "connections.tolerance", label: "Gap", unit: "mm" }] : []),
    ...(mode === "tie" || mode === "contact"
      ? [{ key: "connections.search_distance", label: "Search", unit: "mm" }]
      : []),
    ...((analysis === "thermal" || analysis === "thermal_stress") && mode !== "merge"
      ? [{ key: "connections.conductance", label: "Heat", unit: "W/(m² K)", placeholder: "perfect contact" }]
      : []),
  ];
  return (
    <div className="flex flex-col gap-3">
      <Section id="contact_defaults" title={CONNECTION_TEXTS.defaults} settings={settings}>
        {mode === "merge" && pairs.length > 0 ? (
          <NoteBanner intent="warning">{CONNECTION_TEXTS.needSeparate(pairs.length)}</NoteBanner>
        ) : null}
      </Section>
      <Section id="contact_pairs" title={CONNECTION_TEXTS.pairs(pairs.length)}>
        {pairs.length === 0 ? (
          <p className="zorvi-caption text-fg-subtle">{CONNECTION_TEXTS.noPairs}</p>
        ) : (
          pairs.map((pair, i) => (
            <div key={String(pair.id ?? i)} className="flex items-center gap-2">
              <span className="zorvi-caption min-w-0 flex-1 truncate">
                {(typeof pair.name === "string" && pair.name !== ""
                  ? pair.name
                  : CONNECTION_TEXTS.pairName(i)) +
                  " · " +
                  contactSummary(pair, friction)}
              </span>
              {studyId && typeof pair.id === "string" ? (
                <Button
                  size="xs"
                  intent="ghost"
                  onPress={() => open({ kind: "contact", studyId, pairId: pair.id as string })}
                >
                  {CONNECTION_TEXTS.edit}
                </Button>
              ) : null}
            </div>
          ))
        )}
      </Section>
    </div>
  );
}
