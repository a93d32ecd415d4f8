/** The Sources tab: each source's tag and fields, what it still needs, and a new source. */
import { EDITOR_TEXTS } from "./editorTexts";
import { IssueList, type TabProps } from "./editorParts";
import { useState } from "react";
import { Button } from "../ui/Button";
import { Choice, TextInput } from "../ui/plainFields";
import type { Material, MaterialIssue, MaterialSource, SourceTag } from "./types";

const SOURCE_FIELDS: readonly [keyof MaterialSource, string, readonly SourceTag[]][] = [
  ["standard", "Standard (with edition)", ["STD", "REF"]],
  ["document", "Document (with edition)", ["REF"]],
  ["clause", "Clause / table / page", ["STD", "REF"]],
  ["reference", "Reference", ["REF"]],
  ["url", "URL", ["SPEC", "REF"]],
  ["date", "Retrieved (YYYY-MM-DD)", ["SPEC", "REF"]],
  ["author", "Author", ["USER"]],
  ["note", "Note", ["STD", "SPEC", "REF", "EST", "USER"]],
];
const TAGS: readonly SourceTag[] = ["USER", "SPEC", "REF", "EST", "STD"];
const SOURCE_ID = /^[A-Za-z0-9_.-]+$/;

function usedSources(draft: Material): Set<string> {
  const used = new Set<string>();
  const visit = (value: unknown) => {
    if (Array.isArray(value)) value.forEach(visit);
    else if (typeof value === "object" && value !== null) {
      const record = value as Record<string, unknown>;
      if (typeof record.source === "string") used.add(record.source);
      Object.values(record).forEach(visit);
    }
  };
  const rest: Record<string, unknown> = { ...draft };
  delete rest.sources;
  visit(rest);
  return used;
}

export function SourcesTab({
  draft,
  change,
  issues,
}: Omit<TabProps, "issues"> & { issues: (path: string) => MaterialIssue[] }) {
  const sources = draft.sources ?? {};
  const used = usedSources(draft);
  const [newId, setNewId] = useState("");
  const ids = Object.keys(sources);
  const setSource = (id: string, source: MaterialSource | null) => {
    const next = { ...sources };
    if (source === null) delete next[id];
    else next[id] = source;
    change({ ...draft, sources: next });
  };
  const newIdOk = SOURCE_ID.test(newId) && !Object.hasOwn(sources, newId);
  return (
    <div className="flex flex-col gap-3">
      <p className="zorvi-caption">{EDITOR_TEXTS.sourcesHelp}</p>
      {ids.map((id) => {
        const source = sources[id];
        const inUse = used.has(id);
        const fields = SOURCE_FIELDS.filter(
          ([key, , tags]) => tags.includes(source.tag) || Boolean(source[key]),
        );
        return (
          <fieldset key={id} className="flex flex-col gap-1 rounded-control border border-hairline p-2">
            <div className="flex items-center gap-2">
              <span className="font-mono text-fg">{id}</span>
              <Choice<SourceTag>
                label={"Tag of source " + id}
                value={source.tag}
                options={TAGS.map((t) => [t, t] as const)}
                onChange={(tag) => setSource(id, { ...source, tag })}
              />
              <span title={inUse ? "values use it" : undefined}>
                <Button
                  size="xs"
                  intent="ghost"
                  isDisabled={inUse || ids.length === 1}
                  onPress={() => setSource(id, null)}
                >
                  {"Remove source " + id}
                </Button>
              </span>
            </div>
            {fields.map(([key, label]) => (
              <TextInput
                key={key}
                label={label}
                value={String(source[key] ?? "")}
                onCommit={(text) => setSource(id, { ...source, [key]: text.trim() === "" ? null : text })}
              />
            ))}
            <IssueList issues={issues("sources." + id)} />
          </fieldset>
        );
      })}
      <div className="flex items-end gap-2">
        <label className="flex flex-col gap-0.5">
          <span className="zorvi-caption text-fg-subtle">New source id</span>
          <input
            aria-label="New source id"
            className="h-7 rounded-control border border-control bg-field px-2 text-fg outline-none"
            placeholder="e.g. datasheet"
            value={newId}
            onChange={(e) => setNewId(e.target.value)}
          />
        </label>
        <Button
          size="xs"
          intent="outline"
          isDisabled={!newIdOk}
          onPress={() => {
            setSource(newId, { tag: "USER" });
            setNewId("");
          }}
        >
          Add source
        </Button>
      </div>
    </div>
  );
}
