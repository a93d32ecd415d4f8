import { isRecord } from "../base/json";

/** JSON-RPC error codes the page meets, keyed by the name each code bears. */
export const RPC_CODES = {
  parseError: -32700,
  invalidRequest: -32600,
  methodNotFound: -32601,
  invalidParams: -32602,
  internal: -32603,
  permissionDenied: -32003,
  notFound: -32004,
  opRejected: -32010,
  conflict: -32011,
  unavailable: -32012,
  /** Raised by this client: a request got no answer in time. */
  timeout: -32098,
  /** Raised by this client: the connection was lost or the client stopped. */
  disconnected: -32099,
} as const;

export type RpcCodeName = keyof typeof RPC_CODES;

/** One typed error of a document edit, as the backend reports it. */
export interface OpError {
  code: string;
  message: string;
  path?: unknown[];
  target?: unknown;
  details?: unknown;
}

/** The error member of a JSON-RPC response. */
export interface RpcErrorObject {
  code: number;
  message: string;
  data?: unknown;
}

export class RpcError extends Error {
  readonly code: number;
  readonly data: unknown;

  constructor(error: RpcErrorObject) {
    super(error.message);
    this.name = "RpcError";
    this.code = error.code;
    this.data = error.data;
  }

  /** Builds the error from whatever a server put in a response's `error` member. */
  static fromWire(value: unknown): RpcError {
    const obj = isRecord(value) ? value : {};
    const code = typeof obj.code === "number" && Number.isInteger(obj.code) ? obj.code : RPC_CODES.internal;
    const message = typeof obj.message === "string" ? obj.message : "error " + code;
    return new RpcError(obj.data === undefined ? { code, message } : { code, message, data: obj.data });
  }

  /** The backend's typed errors carried in `data.errors`, or none. */
  get errors(): OpError[] {
    if (isRecord(this.data) && Array.isArray(this.data.errors)) return this.data.errors as OpError[];
    return [];
  }
}
