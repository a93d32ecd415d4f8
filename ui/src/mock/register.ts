// Makes the in-page mock backend available to the session: in mock mode (the
// address carries mock=1) the session asks this factory for its server and
// transport instead of opening a WebSocket. The server lives as long as the
// session that made it; its documents exist only in memory.

import { registerMockBackend } from "../session";
import { MockServer } from "./server";

registerMockBackend((actor) => {
  const server = new MockServer();
  return { server, transport: server.transport(actor) };
});
