// The inspect and mesh-tool requests: through the session's client with the
// shown document's id, each waiting up to two minutes.

import { call, type InspectParams, type Method } from "../backend";
import { currentSession } from "../session";
import { mainState } from "../store";
import { INSPECT_TIMEOUT_MS, NO_SESSION } from "./tools";

export type InspectMethod<A = unknown> = Method<string, InspectParams, A>;

export type InspectRequest = <A>(m: InspectMethod<A>, params: Record<string, unknown>) => Promise<A>;

export const inspectRequest: InspectRequest = async (m, params) => {
  const session = currentSession();
  if (!session) throw new Error(NO_SESSION);
  return call(session.client, m, { doc_id: mainState().docId, ...params }, INSPECT_TIMEOUT_MS);
};
