// The workspace's reads: the document's routes and C-points, and the backend's
// reports asked again whenever the mesh revision changes (only the newest answer
// is shown).

import { call, type JsonRecord, type Method } from "../backend";
import { useMemo } from "react";
import { requestKey, useLatestRequest, type LatestOutcome } from "../session/latestRequest";
import { useMainStore } from "../store";
import { cpointInstances, documentRoutes, type CpointInstance, type Route } from "./routeModel";
import { ROUTING_TIMEOUT_MS } from "./routeOutputs";
import { routingHost } from "./routingActions";

export function useRoutes(): Route[] {
  const doc = useMainStore((s) => s.document);
  return useMemo(() => documentRoutes(doc), [doc]);
}

export function useCpoints(): CpointInstance[] {
  const doc = useMainStore((s) => s.document);
  return useMemo(() => cpointInstances(doc ?? null), [doc]);
}

/** A report of the shown document, asked again for every mesh revision; null params ask nothing. */
export function useRoutingReport<T>(
  method: Method<string, JsonRecord & { doc_id: string }, unknown>,
  params: Record<string, unknown> | null,
  read: (answer: unknown) => T,
): LatestOutcome<T> {
  const docId = useMainStore((s) => s.docId);
  const revision = useMainStore((s) => s.meshRevision);
  const sent = docId && params ? { doc_id: docId, ...params } : null;
  const key = sent ? requestKey(method, [sent, revision]) : null;
  return useLatestRequest<T>(
    key,
    async () => read(await call(routingHost(), method, sent!, ROUTING_TIMEOUT_MS)),
    0,
  );
}
