// The in-page mock backend and the pure document logic it runs on.

export {
  applyOperation,
  NOT_SUPPORTED,
  SUPPORTED_OPS,
  type ApplyOutcome,
  type IdMaker,
  type Op,
} from "./apply";
export { newDocument, UNTITLED } from "./document";
export type { OpError } from "./opError";
export {
  actorKey,
  MockServer,
  parseActor,
  RpcFault,
  type ConnectionSink,
  type MockConnection,
  type MockOptions,
  type Params,
} from "./server";
export { CODES, SERVER_VERSION, TEXTS } from "./texts";

/** Whether the page's address asks for the mock backend (`mock=1`). */
export function wantsMock(search: string): boolean {
  return new URLSearchParams(search).get("mock") === "1";
}
