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
export { SERVER_VERSION, TEXTS } from "./texts";
