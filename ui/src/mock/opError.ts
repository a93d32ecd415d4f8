// The typed error of a document edit, and the failure that carries one out of an
// op's handler.

import type { Json } from "../schema";

export type Path = (string | number)[];

export interface OpError {
  code: string;
  message: string;
  path: Path;
  target?: Path;
  details?: Json;
}

/** Raised by an op handler; the application turns it into the result's only error. */
export class OpFailure extends Error {
  readonly error: OpError;

  constructor(code: string, message: string, path: Path = [], details?: Json) {
    super(message);
    this.name = "OpFailure";
    this.error = details === undefined ? { code, message, path } : { code, message, path, details };
  }
}

export function fail(code: string, message: string, path: Path = [], details?: Json): never {
  throw new OpFailure(code, message, path, details);
}
