// What the tree's badges ask the backend: the in-context dependencies of the
// document's components, and the configuration names of linked components'
// files. Failures leave the badges without them.
import { asRecord } from "../base/json";
import { call, rpc } from "../backend";
import { useEffect } from "react";
import type { Document } from "../schema";
import { currentSession } from "../session";
import { mainState, useMainStore } from "../store";
import { useBrowserStore } from "./browserStore";
import { CoalescedRequest, readDependencies, type Dependencies } from "./dependencies";

interface Answer {
  docId: string | null;
  revision: number;
  components: Dependencies;
}

/** Components with features of their own have timelines whose steps may reach outside them. */
export const hasComponentTimelines = (doc: Pick<Document, "features"> | null) =>
  (doc?.features ?? []).some((f) => typeof f.component === "string");

const dependencies = new CoalescedRequest<Answer>(
  async () => {
    const { docId, revision } = mainState();
    const session = currentSession();
    if (!session || docId === null) return { docId, revision, components: {} };
    try {
      const result = await call(session.client, rpc.component.dependencies, { doc_id: docId });
      return { docId, revision, components: readDependencies(result) };
    } catch {
      return { docId, revision, components: {} };
    }
  },
  ({ docId, revision, components }) => {
    if (docId === null) return;
    const store = useBrowserStore.getState();
    store.set({ dependencies: { ...store.dependencies, [docId]: { revision, components } } });
  },
  { docId: null, revision: -1, components: {} },
);

/** Keeps the shown document's dependencies current while it has component timelines. */
export function useDependencies(): void {
  const docId = useMainStore((s) => s.docId);
  const revision = useMainStore((s) => s.revision);
  const needed = useMainStore((s) => hasComponentTimelines(s.document));
  useEffect(() => {
    if (docId !== null && needed) dependencies.ask();
  }, [docId, revision, needed]);
}

/** The cache key of a linked component's configuration names. */
export const configurationKey = (path: string, docId: string, revision: unknown) =>
  path + "\0" + docId + "\0" + String(revision ?? "");

/** The linked components with an occurrence that uses a configuration, with their cache keys. */
export function linkedConfigurationSources(
  doc: Pick<Document, "components" | "occurrences">,
  docId: string,
): { componentId: string; key: string }[] {
  const used = new Set(
    (doc.occurrences ?? [])
      .filter((o) => typeof o.configuration === "string" && o.configuration !== "")
      .map((o) => o.component_id),
  );
  return (doc.components ?? [])
    .filter((c) => c.source != null && used.has(c.id))
    .map((c) => {
      const source = c.source as { path?: unknown; revision?: unknown };
      return { componentId: c.id, key: configurationKey(String(source.path ?? ""), docId, source.revision) };
    });
}

const asked = new Set<string>();

/** Asks once per source for the configuration names of linked components' files. */
export function useLinkedConfigurations(): Record<string, Record<string, string>> {
  const doc = useMainStore((s) => s.document);
  const docId = useMainStore((s) => s.docId);
  const cache = useBrowserStore((s) => s.configurations);
  const sources = doc && docId !== null ? linkedConfigurationSources(doc, docId) : [];
  const wanted = sources.map((s) => s.componentId + "\0" + s.key).join("\n");
  useEffect(() => {
    const session = currentSession();
    if (!session || docId === null || wanted === "") return;
    for (const line of wanted.split("\n")) {
      const [componentId, ...rest] = line.split("\0");
      const key = rest.join("\0");
      if (asked.has(key)) continue;
      asked.add(key);
      call(session.client, rpc.component.configurations, { doc_id: docId, component_id: componentId })
        .then((result) => {
          const rows = asRecord(result).rows;
          const names: Record<string, string> = {};
          if (Array.isArray(rows))
            for (const row of rows as { id?: unknown; name?: unknown }[])
              if (typeof row?.id === "string" && typeof row.name === "string") names[row.id] = row.name;
          const store = useBrowserStore.getState();
          store.set({ configurations: { ...store.configurations, [key]: names } });
        })
        .catch(() => {
          // The badge shows the configuration id instead.
        });
    }
  }, [docId, wanted]);
  const byComponent: Record<string, Record<string, string>> = {};
  for (const { componentId, key } of sources) if (cache[key]) byComponent[componentId] = cache[key];
  return byComponent;
}
