// Texts the mock backend answers with; its tests read the same ones. Its error codes
// are the page's one table, `RPC_CODES`.

export const SERVER_VERSION = "mock-0.1";

export const TEXTS = {
  parseError: "parse error",
  unanswerable: (reason: string) => "the answer could not be sent: " + reason,
  invalidRequest: "invalid request",
  methodNotFound: (method: string) => "method " + method + " not found",
  connectionClosed: "mock connection closed",
  closedByClient: "closed by client",
  disconnect: "mock disconnect",
  proposeToMain: "propose actors cannot write to main",
  lacks: (key: string, level: string) => key + " lacks " + level + " permission",
  docNotFound: (id: string) => "document " + id + " not found",
  branchNotFound: (name: string) => "branch " + name + " not found",
  branchIs: (name: string, status: string) => "branch " + name + " is " + status,
  branchExists: (name: string) => "branch " + name + " exists",
  notARevision: (value: unknown) => String(value) + " is not a revision of main",
  badRevision: (value: unknown) => "bad revision " + String(value),
  cannotAcceptMain: "cannot accept main",
  cannotAccept: (branch: string, n: number) => "cannot accept " + branch + ": " + n + " conflict(s)",
  doesNotApply: (seq: number, op: string, messages: string) =>
    "#" + seq + " " + op + " does not apply on main: " + messages,
  wouldNotApply: (verb: string, op: string, seq: number, other: string, actor: string) =>
    "cannot " +
    verb +
    " " +
    op +
    ": later op #" +
    seq +
    " " +
    other +
    " by " +
    actor +
    " would no longer apply",
  opMissing: "op missing",
  serverOnly: (op: string) => op + " is written by the server only",
  nothingToUndo: "nothing to undo",
  nothingToRedo: "nothing to redo",
  noSelection: "no user has selected anything yet",
  needsAnchor: (type: string) => "dragging a whole " + type + " needs anchor",
  entitiesExist: (ids: string[]) => "entities " + ids.join(", ") + " already exist",
  sketchNotFound: (id: string) => "sketch " + id + " not found",
  entityNotFound: (id: string) => "entity " + id + " not found",
  upstream: "an earlier feature failed",
  extrudePositive: "Extrude distance must be positive",
} as const;
