// The mock server with documents on disk: blob uploads in chunks and import and
// export of the development backend's own document file. Every other format is
// refused: this backend computes no geometry.

import { createHash, randomBytes } from "node:crypto";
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
  MAX_FILE_BYTES,
} from "./documentFile";

const INVALID_PARAMS = RPC_CODES.invalidParams;
const NOT_FOUND = RPC_CODES.notFound;

/** Uploads beyond this size are refused: they hold document files. */
export const MAX_BLOB_BYTES = MAX_FILE_BYTES;
/** Finished blobs kept for import; the oldest go first. */
const KEPT_BLOBS = 16;
/** Unfinished uploads kept at once; the oldest is dropped for a new one. */
const OPEN_UPLOADS = 8;

const NATIVE = "kelda";
const notSupported = (what: string) =>
  new RpcFault(INVALID_PARAMS, what + " is not supported by the development backend");

interface Upload {
  chunks: Buffer[];
  size: number;
  /** The whole file's length as the client declared it, when it did. */
  declared: number | null;
  sha256: string;
  filename: string;
}

interface Blob {
  bytes: Buffer;
  filename: string;
}

const HEX64 = /^[0-9a-f]{64}$/;

function textParam(params: Params, name: string): string {
  const value = params[name];
  if (typeof value !== "string") throw new RpcFault(INVALID_PARAMS, name + " missing");
  return value;
}

/** The refusal of a file over the limit, which names the limit. */
function tooLarge(size: number | null): RpcFault {
  const limit = MAX_BLOB_BYTES / (1024 * 1024) + " MiB (" + MAX_BLOB_BYTES + " bytes)";
  const what =
    size === null ? "the file is larger than " + MAX_BLOB_BYTES + " bytes" : "the file is " + size + " bytes";
  return new RpcFault(INVALID_PARAMS, what + "; the development backend takes files of up to " + limit);
}

/** Base64 that decodes as it was written: Node's decoder silently skips characters it does not know. */
function base64(value: unknown): Buffer {
  if (typeof value !== "string" || !/^[A-Za-z0-9+/]*={0,2}$/.test(value) || value.length % 4 !== 0)
    throw new RpcFault(INVALID_PARAMS, "data is not Base64");
  return Buffer.from(value, "base64");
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

export class DevServer extends MockServer {
  private readonly uploads = new Map<string, Upload>();
  private readonly blobs = new Map<string, Blob>();

  constructor(options: MockOptions = {}) {
    // Every client could make the request log grow; it serves only the page's tests.
    super({ ...options, recordRequests: false });
  }

  protected override dispatch(connection: MockConnection, method: string, params: Params): unknown {
    switch (method) {
      case "exchange.upload_blob":
        return this.uploadBlob(params);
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

  /** One chunk of an upload; the last one is checked against the digest the client announced. */
  private uploadBlob(params: Params) {
    const sha256 = textParam(params, "sha256").toLowerCase();
    if (!HEX64.test(sha256)) throw new RpcFault(INVALID_PARAMS, "sha256 must be 64 hexadecimal digits");
    const offset = params.offset;
    if (typeof offset !== "number" || !Number.isInteger(offset) || offset < 0)
      throw new RpcFault(INVALID_PARAMS, "offset must be a whole number");
    const declared = params.size ?? null;
    if (
      declared !== null &&
      (typeof declared !== "number" || !Number.isSafeInteger(declared) || declared < 0)
    )
      throw new RpcFault(INVALID_PARAMS, "size must be a whole number");
    // A file declared too large is refused at its first chunk, before its data is read.
    if (declared !== null && declared > MAX_BLOB_BYTES) {
      if (typeof params.upload_id === "string") this.uploads.delete(params.upload_id);
      throw tooLarge(declared);
    }
    const data = base64(params.data);
    let id = typeof params.upload_id === "string" ? params.upload_id : null;
    let upload: Upload | undefined;
    if (id === null) {
      if (offset !== 0) throw new RpcFault(INVALID_PARAMS, "an upload starts at offset 0");
      id = randomBytes(8).toString("hex");
      upload = {
        chunks: [],
        size: 0,
        declared,
        sha256,
        filename: typeof params.filename === "string" ? params.filename : "",
      };
      if (this.uploads.size >= OPEN_UPLOADS) this.uploads.delete(this.uploads.keys().next().value as string);
      this.uploads.set(id, upload);
    } else {
      upload = this.uploads.get(id);
      if (!upload) throw new RpcFault(NOT_FOUND, "upload " + id + " not found");
      if (upload.sha256 !== sha256) throw new RpcFault(INVALID_PARAMS, "sha256 changed during the upload");
      if (declared !== upload.declared) throw new RpcFault(INVALID_PARAMS, "size changed during the upload");
    }
    if (offset !== upload.size)
      throw new RpcFault(INVALID_PARAMS, "chunk at offset " + offset + ", expected " + upload.size);
    if (upload.size + data.length > MAX_BLOB_BYTES) {
      this.uploads.delete(id);
      throw tooLarge(null);
    }
    if (upload.declared !== null && upload.size + data.length > upload.declared) {
      this.uploads.delete(id);
      throw new RpcFault(
        INVALID_PARAMS,
        "the upload is longer than the " + upload.declared + " bytes it declared",
      );
    }
    upload.chunks.push(data);
    upload.size += data.length;
    if (params.final !== true) return { done: false, upload_id: id, received: upload.size };
    if (upload.declared !== null && upload.size !== upload.declared) {
      this.uploads.delete(id);
      throw new RpcFault(
        INVALID_PARAMS,
        "the upload ended at " + upload.size + " bytes, not the " + upload.declared + " it declared",
      );
    }

    this.uploads.delete(id);
    const bytes = Buffer.concat(upload.chunks);
    const actual = createHash("sha256").update(bytes).digest("hex");
    if (actual !== sha256)
      throw new RpcFault(INVALID_PARAMS, "digest mismatch: the upload is " + actual + ", not " + sha256);
    this.blobs.delete(sha256);
    this.blobs.set(sha256, { bytes, filename: upload.filename });
    while (this.blobs.size > KEPT_BLOBS) this.blobs.delete(this.blobs.keys().next().value as string);
    return { done: true, upload_id: id, sha256, size: bytes.length };
  }

  private importFile(params: Params) {
    const kind = textParam(params, "kind");
    if (kind !== NATIVE) throw notSupported("import kind " + JSON.stringify(kind));
    const digest = textParam(params, "blob").toLowerCase();
    const blob = this.blobs.get(digest);
    if (!blob) throw new RpcFault(NOT_FOUND, "blob " + digest + " not found (upload it first)");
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
