// The materials a configuration cell offers: `inspect.materials` of the
// document, asked once per document and list of document materials.

import { call, rpc } from "../backend";
import { currentSession } from "../session";

export interface DocumentMaterial {
  key: string;
  name: string;
  full_designation: string;
}

export function readMaterials(answer: unknown): DocumentMaterial[] {
  const list = (answer as { materials?: unknown } | null)?.materials;
  if (!Array.isArray(list)) return [];
  return list.flatMap((m) => {
    if (typeof m !== "object" || m === null) return [];
    const { key, name, full_designation } = m as Record<string, unknown>;
    if (typeof key !== "string") return [];
    const shown = typeof name === "string" ? name : key;
    return [
      { key, name: shown, full_designation: typeof full_designation === "string" ? full_designation : shown },
    ];
  });
}

const cache = new Map<string, { list: unknown; answer: Promise<DocumentMaterial[]> }>();

/** The document's materials; a failed request gives none and is asked again next time. */
export function documentMaterials(docId: string, documentList: unknown): Promise<DocumentMaterial[]> {
  const hit = cache.get(docId);
  if (hit && hit.list === documentList) return hit.answer;
  const session = currentSession();
  if (!session) return Promise.resolve([]);
  const answer = call(session.client, rpc.inspect.materials, { doc_id: docId }).then(readMaterials, () => {
    cache.delete(docId);
    return [];
  });
  cache.set(docId, { list: documentList, answer });
  return answer;
}
