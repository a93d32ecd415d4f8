// The mock server with documents on disk: blob uploads in chunks and import and
// export of the development backend's own document file. Every other format is
// refused: this backend computes no geometry.

import {
  MockServer,
  RpcFault,
  type MockConnection,
  type MockOptions,
  type Params,
} from "../../../ui/src/mock";
import { RPC_CODES } from "../../../ui/src/backend/errors";
import {
  decodeDocumentFile,
  DocumentFileError,
  encodeDocumentFile,
  FILE_EXTENSION,
  FILE_MIME,
} from "./documentFile";
import { Uploads, UPLOAD_IDLE_MS, collectSoon } from "./uploads";

const INVALID_PARAMS = RPC_CODES.invalidParams;

const NATIVE = "kelda";
const notSupported = (what: string) =>
  new RpcFault(INVALID_PARAMS, what + " is not supported by the development backend");

function textParam(params: Params, name: string): string {
  const value = params[name];
  if (typeof value !== "string") throw new RpcFault(INVALID_PARAMS, name + " missing");
  return value;
}

/** Runs a step of reading or writing a file; its refusal is answered as invalid params. */
function asParams<T>(step: () => T): T {
  try {
    return step();
  } catch (error) {
    if (error instanceof DocumentFileError) throw new RpcFault(INVALID_PARAMS, error.message);
    throw error;
  }
}

/** Bytes a file name may have on Linux, the extension included. */
const NAME_MAX = 255;

/** The suggested file name: the document's name, cut to what a file name may hold. */
function fileName(name: string | undefined): string {
  let base = (name ?? "").replace(/[\\/]/g, "_").trim();
  const room = NAME_MAX - FILE_EXTENSION.length;
  if (Buffer.byteLength(base) > room) {
    const fits: string[] = [];
    let bytes = 0;
    for (const character of base) {
      bytes += Buffer.byteLength(character);
      if (bytes > room) break;
      fits.push(character);
    }
    base = fits.join("").trim();
  }
  return (base === "" ? "Untitled" : base) + FILE_EXTENSION;
}

export interface DevServerOptions extends MockOptions {
  /** How long an upload may go without a chunk before it ends. */
  uploadIdleMs?: number;
}

export class DevServer extends MockServer {
  private readonly uploads: Uploads;

  constructor({ uploadIdleMs = UPLOAD_IDLE_MS, ...options }: DevServerOptions = {}) {
    // Every client could make the request log grow; it serves only the page's tests.
    super({ ...options, recordRequests: false });
    this.uploads = new Uploads(collectSoon, uploadIdleMs);
  }

  protected override dispatch(connection: MockConnection, method: string, params: Params): unknown {
    switch (method) {
      case "exchange.upload_blob":
        return this.uploads.chunk(connection, params);
      case "exchange.import":
        return this.importFile(params);
      case "exchange.export":
        return this.exportFile(params);
      case "session.hello": {
        // The status recompute runs, but no geometry, meshes or previews are made here.
        const hello = super.dispatch(connection, method, params) as { capabilities: Params };
        return { ...hello, capabilities: { ...hello.capabilities, recompute: false } };
      }
      default:
        return super.dispatch(connection, method, params);
    }
  }

  /** A connection closed: its uploads under way end with it. */
  override drop(connection: MockConnection): void {
    this.uploads.drop(connection);
    super.drop(connection);
  }

  /** What uploads hold, for the test hook. */
  uploadCounts() {
    return this.uploads.counts();
  }

  private importFile(params: Params) {
    const kind = textParam(params, "kind");
    if (kind !== NATIVE) throw notSupported("import kind " + JSON.stringify(kind));
    const digest = textParam(params, "blob").toLowerCase();
    const blob = this.uploads.file(digest);
    // A document that would not fit a file once written again is refused, so it can always be saved.
    const { document, canonical } = asParams(() => {
      const document = decodeDocumentFile(blob.bytes);
      return { document, canonical: Buffer.from(encodeDocumentFile(document)) };
    });
    const { doc_id, copied } = this.adopt(document, (head) => canonical.equals(encodeDocumentFile(head)));
    return { doc_id, document: this.mainHead(doc_id), copied };
  }

  private exportFile(params: Params) {
    const format = textParam(params, "format");
    if (format !== NATIVE) throw notSupported("export format " + JSON.stringify(format));
    const head = this.mainHead(textParam(params, "doc_id"));
    const bytes = asParams(() => encodeDocumentFile(head));
    return { filename: fileName(head.name), mime: FILE_MIME, data: Buffer.from(bytes).toString("base64") };
  }
}
