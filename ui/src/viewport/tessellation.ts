/**
 * Tells the backend how finely to tessellate: once the session has greeted it,
 * after every reconnect and whenever the setting changes. A backend that does
 * not offer the method (or refuses it) is not asked again on that connection.
 */
import { call, rpc, RPC_CODES, RpcError } from "../backend";
import type { StoreApi } from "zustand/vanilla";
import type { GraphicsState, Tessellation } from "./graphicsSettings";
import { watchFields } from "../base/watchFields";

export const TESSELLATION_FAILED = rpc.viewport.tessellation.name + " failed";

export interface TessellationClient {
  request(method: string, params?: unknown): Promise<unknown>;
}

/** What the session service needs of the backend connection. */
export interface TessellationConnection extends TessellationClient {
  readonly status: string;
  onReconnect(listener: () => void): () => void;
}

/** Remembers, per connection object, whether the backend takes the request. */
export class TessellationRequester {
  private refused = new WeakSet<object>();

  constructor(private readonly log: (message: string, error: unknown) => void = console.error) {}

  async send(client: TessellationClient, quality: Tessellation): Promise<void> {
    if (this.refused.has(client)) return;
    try {
      await call(client, rpc.viewport.tessellation, { quality });
    } catch (error) {
      const code = error instanceof RpcError ? error.code : undefined;
      if (code === RPC_CODES.methodNotFound || code === RPC_CODES.permissionDenied) this.refused.add(client);
      // A request cut off by a lost connection is asked again after the reconnect.
      else if (code !== RPC_CODES.disconnected) this.log(TESSELLATION_FAILED, error);
    }
  }
}

/**
 * The session service: asks at once (the session starts it right after the
 * greeting), after every reconnect, and when the setting changes while the
 * connection is open. Answers the function that stops it.
 */
export function syncTessellation(
  client: TessellationConnection,
  graphics: StoreApi<GraphicsState>,
  requester = new TessellationRequester(),
): () => void {
  const send = () => void requester.send(client, graphics.getState().settings.tessellation);
  send();
  const stopReconnect = client.onReconnect(send);
  const stopSettings = watchFields(graphics, [(s) => s.settings.tessellation], () => {
    if (client.status === "open") send();
  });
  return () => {
    stopReconnect();
    stopSettings();
  };
}
