// The inspect and mesh-tool requests: through the session's client with the
// shown document's id, each waiting up to two minutes.

import { currentSession } from "../session/backendSession";
import { mainState } from "../store/mainStore";
import { INSPECT_TIMEOUT_MS, NO_SESSION } from "./tools";

export type InspectRequest = (method: string, params: Record<string, unknown>) => Promise<unknown>;

export const inspectRequest: InspectRequest = async (method, params) => {
  const session = currentSession();
  if (!session) throw new Error(NO_SESSION);
  return session.client.request(method, { doc_id: mainState().docId, ...params }, INSPECT_TIMEOUT_MS);
};
