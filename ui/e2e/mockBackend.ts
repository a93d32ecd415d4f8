// The page's mock server behind a real socket, as the development backend serves it: it keeps
// documents, applies ops and solves sketches, runs the status recompute, and computes no
// geometry, so it says so in its hello and never sends a mesh.
import { MockServer, type MockConnection, type Params } from "../src/mock";
import type { Peer } from "../src/session/scriptedBackend";
import type { PeerBackend } from "./harness";

class GeometryFreeServer extends MockServer {
  protected override dispatch(connection: MockConnection, method: string, params: Params): unknown {
    const answer = super.dispatch(connection, method, params);
    if (method !== "session.hello") return answer;
    const hello = answer as { capabilities: Params };
    return { ...hello, capabilities: { ...hello.capabilities, recompute: false } };
  }
}

/** The page's mock server, or another one built on it (the development backend), over the socket. */
export class MockPeerBackend implements PeerBackend {
  constructor(readonly server: MockServer = new GeometryFreeServer({ latencyMs: 0 })) {}

  readonly peers = new Set<Peer>();
  private readonly connections = new Map<Peer, MockConnection>();

  receive(peer: Peer, text: string): void {
    let connection = this.connections.get(peer);
    if (!connection) {
      connection = this.server.connect("user:local", {
        deliver: (message) => peer.send(message),
        closed: (reason) => peer.close(reason),
      });
      this.connections.set(peer, connection);
    }
    this.server.receive(connection, text);
  }

  left(peer: Peer): void {
    const connection = this.connections.get(peer);
    if (connection) this.server.drop(connection);
    this.connections.delete(peer);
  }
}
