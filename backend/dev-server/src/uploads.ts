// The files clients upload in chunks (`exchange.upload_blob`), kept for a
// later import. Every client may upload, so what uploads hold is bounded: an
// upload under way counts at its declared size from its first chunk, so once
// begun it always has room to finish, and no other client's upload ever ends
// it; a new upload that does not fit is refused. Finished files are kept up to
// a total, the one used least recently let go first, and make room for new
// uploads the same way. An upload belongs to its connection: no other can add
// to it, and it ends when its connection closes.

import { createHash, randomBytes } from "node:crypto";
import { RpcFault, type Params } from "../../../ui/src/mock";
import { RPC_CODES } from "../../../ui/src/backend/errors";
import { MAX_FILE_BYTES } from "./documentFile";

const MiB = 1024 * 1024;
/** Uploads beyond this size are refused: they hold document files. */
export const MAX_BLOB_BYTES = MAX_FILE_BYTES;
/** Uploads one connection may have under way; a new one beyond that ends the connection's oldest. */
export const OPEN_UPLOADS = 8;
/** What uploads under way and the finished files kept hold together: four files of the largest size. */
export const UPLOAD_ROOM = 256 * MiB;
/** What the finished files kept hold together: two files of the largest size. */
export const KEPT_FILES_BYTES = 128 * MiB;
/** Digests of files let go, remembered to say why an import cannot find one. */
const REMEMBERED_DIGESTS = 1024;

const INVALID_PARAMS = RPC_CODES.invalidParams;
const NOT_FOUND = RPC_CODES.notFound;
const UNAVAILABLE = RPC_CODES.unavailable;
const HEX64 = /^[0-9a-f]{64}$/;
const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;

export const UPLOAD_TEXTS = {
  full: `uploads under way take the ${UPLOAD_ROOM / MiB} MiB the development backend keeps for them; try again once one has finished`,
  notFound: (id: string) => "upload " + id + " not found",
  blobNotFound: (digest: string) => "blob " + digest + " not found (upload it first)",
  blobLetGo: (digest: string) =>
    `blob ${digest} is no longer kept: the development backend keeps the files used last, up to ${KEPT_FILES_BYTES / MiB} MiB; upload it again`,
} as const;

interface Upload {
  owner: object;
  /** The file, allocated at its declared size; null for one that declared none, which is held in chunks. */
  file: Buffer | null;
  chunks: Buffer[];
  /** Bytes received. */
  size: number;
  /** The whole file's length as the client declared it, when it did. */
  declared: number | null;
  /** What the upload counts against the room: its declared size, or the largest file's. */
  reserved: number;
  sha256: string;
  filename: string;
}

export interface KeptFile {
  bytes: Buffer;
  filename: string;
}

export type ChunkAnswer =
  | { done: false; upload_id: string; received: number }
  | { done: true; upload_id: string; sha256: string; size: number };

/** The refusal of a file over the limit, which names the limit. */
function tooLarge(size: number | null): RpcFault {
  const limit = MAX_BLOB_BYTES / MiB + " MiB (" + MAX_BLOB_BYTES + " bytes)";
  const what =
    size === null ? "the file is larger than " + MAX_BLOB_BYTES + " bytes" : "the file is " + size + " bytes";
  return new RpcFault(INVALID_PARAMS, what + "; the development backend takes files of up to " + limit);
}

/** Base64 that decodes as it was written: Node's decoder silently skips characters it does not know. */
function base64(value: unknown): string {
  if (typeof value !== "string" || value.length % 4 !== 0 || !BASE64.test(value))
    throw new RpcFault(INVALID_PARAMS, "data is not Base64");
  return value;
}

const decodedLength = (text: string) =>
  (text.length / 4) * 3 - (text.endsWith("==") ? 2 : text.endsWith("=") ? 1 : 0);

function digestParam(params: Params): string {
  const value = params.sha256;
  if (typeof value !== "string") throw new RpcFault(INVALID_PARAMS, "sha256 missing");
  const sha256 = value.toLowerCase();
  if (!HEX64.test(sha256)) throw new RpcFault(INVALID_PARAMS, "sha256 must be 64 hexadecimal digits");
  return sha256;
}

function offsetParam(params: Params): number {
  const offset = params.offset;
  if (typeof offset !== "number" || !Number.isInteger(offset) || offset < 0)
    throw new RpcFault(INVALID_PARAMS, "offset must be a whole number");
  return offset;
}

function sizeParam(params: Params): number | null {
  const declared = params.size ?? null;
  if (declared !== null && (typeof declared !== "number" || !Number.isSafeInteger(declared) || declared < 0))
    throw new RpcFault(INVALID_PARAMS, "size must be a whole number");
  return declared;
}

export class Uploads {
  /** Uploads under way, by id, oldest first. */
  private readonly open = new Map<string, Upload>();
  /** Finished files by digest, the one used least recently first. */
  private readonly files = new Map<string, KeptFile>();
  /** Digests of the files let go, oldest first. */
  private readonly letGo = new Set<string>();
  private reserved = 0;
  private keptBytes = 0;

  /** `freed` hears of the bytes each upload or file let go held. */
  constructor(private readonly freed: (bytes: number) => void = collectSoon) {}

  /**
   * One chunk of an upload by `owner` (its connection); the last one is
   * checked against the digest the client announced. A refused chunk ends
   * its upload.
   */
  chunk(owner: object, params: Params): ChunkAnswer {
    if (typeof params.upload_id !== "string") return this.begin(owner, params);
    const id = params.upload_id;
    const upload = this.open.get(id);
    if (upload === undefined || upload.owner !== owner)
      throw new RpcFault(NOT_FOUND, UPLOAD_TEXTS.notFound(id));
    try {
      if (digestParam(params) !== upload.sha256)
        throw new RpcFault(INVALID_PARAMS, "sha256 changed during the upload");
      const declared = sizeParam(params);
      if (declared !== null && declared > MAX_BLOB_BYTES) throw tooLarge(declared);
      if (declared !== upload.declared) throw new RpcFault(INVALID_PARAMS, "size changed during the upload");
      return this.take(id, upload, offsetParam(params), base64(params.data), params.final === true);
    } catch (error) {
      this.end(id);
      throw error;
    }
  }

  /** The finished file with this digest, for an import; it becomes the one used last. */
  file(digest: string): KeptFile {
    const kept = this.files.get(digest);
    if (kept === undefined)
      throw new RpcFault(
        NOT_FOUND,
        this.letGo.has(digest) ? UPLOAD_TEXTS.blobLetGo(digest) : UPLOAD_TEXTS.blobNotFound(digest),
      );
    this.files.delete(digest);
    this.files.set(digest, kept);
    return kept;
  }

  /** The connection closed: its uploads under way end. */
  drop(owner: object): void {
    for (const [id, upload] of this.open) if (upload.owner === owner) this.end(id);
  }

  /** Uploads under way, the bytes they count and hold, and the files kept with their bytes. */
  counts() {
    let received = 0;
    for (const upload of this.open.values()) received += upload.size;
    return {
      open: this.open.size,
      reserved: this.reserved,
      received,
      files: this.files.size,
      fileBytes: this.keptBytes,
    };
  }

  /** The first chunk: the upload is given its room, or refused when it cannot have it. */
  private begin(owner: object, params: Params): ChunkAnswer {
    const sha256 = digestParam(params);
    const offset = offsetParam(params);
    const declared = sizeParam(params);
    // A file declared too large is refused at its first chunk, before its data is read.
    if (declared !== null && declared > MAX_BLOB_BYTES) throw tooLarge(declared);
    if (offset !== 0) throw new RpcFault(INVALID_PARAMS, "an upload starts at offset 0");
    const text = base64(params.data);
    const own = [...this.open].filter(([, upload]) => upload.owner === owner);
    if (own.length >= OPEN_UPLOADS) this.end(own[0][0]);
    const reserved = declared ?? MAX_BLOB_BYTES;
    // Kept files make room; an upload under way never does.
    while (this.reserved + this.keptBytes + reserved > UPLOAD_ROOM && this.files.size > 0) this.letGoOldest();
    if (this.reserved + this.keptBytes + reserved > UPLOAD_ROOM)
      throw new RpcFault(UNAVAILABLE, UPLOAD_TEXTS.full);
    const id = randomBytes(8).toString("hex");
    const upload: Upload = {
      owner,
      // Pages the file has not reached yet take no memory.
      file: declared === null ? null : Buffer.allocUnsafeSlow(declared),
      chunks: [],
      size: 0,
      declared,
      reserved,
      sha256,
      filename: typeof params.filename === "string" ? params.filename : "",
    };
    this.open.set(id, upload);
    this.reserved += reserved;
    try {
      return this.take(id, upload, offset, text, params.final === true);
    } catch (error) {
      this.end(id);
      throw error;
    }
  }

  /** Adds a chunk's data (Base64 checked); on the final chunk the file is checked and kept. */
  private take(id: string, upload: Upload, offset: number, text: string, final: boolean): ChunkAnswer {
    if (offset !== upload.size)
      throw new RpcFault(INVALID_PARAMS, "chunk at offset " + offset + ", expected " + upload.size);
    const length = decodedLength(text);
    if (upload.size + length > MAX_BLOB_BYTES) throw tooLarge(null);
    if (upload.declared !== null && upload.size + length > upload.declared)
      throw new RpcFault(
        INVALID_PARAMS,
        "the upload is longer than the " + upload.declared + " bytes it declared",
      );
    if (upload.file !== null) upload.file.write(text, upload.size, length, "base64");
    else upload.chunks.push(Buffer.from(text, "base64"));
    upload.size += length;
    if (!final) return { done: false, upload_id: id, received: upload.size };
    if (upload.declared !== null && upload.size !== upload.declared)
      throw new RpcFault(
        INVALID_PARAMS,
        "the upload ended at " + upload.size + " bytes, not the " + upload.declared + " it declared",
      );
    const bytes = upload.file ?? Buffer.concat(upload.chunks, upload.size);
    const actual = createHash("sha256").update(bytes).digest("hex");
    if (actual !== upload.sha256)
      throw new RpcFault(
        INVALID_PARAMS,
        "digest mismatch: the upload is " + actual + ", not " + upload.sha256,
      );
    this.open.delete(id);
    this.reserved -= upload.reserved;
    this.keep(upload.sha256, { bytes, filename: upload.filename });
    return { done: true, upload_id: id, sha256: upload.sha256, size: bytes.length };
  }

  /** Keeps a finished file; the files used least recently go while the kept ones hold too much. */
  private keep(digest: string, file: KeptFile): void {
    const old = this.files.get(digest);
    if (old !== undefined) {
      this.files.delete(digest);
      this.keptBytes -= old.bytes.length;
      this.freed(old.bytes.length);
    }
    this.letGo.delete(digest);
    this.files.set(digest, file);
    this.keptBytes += file.bytes.length;
    while (this.keptBytes > KEPT_FILES_BYTES) this.letGoOldest();
  }

  private letGoOldest(): void {
    const [digest, file] = this.files.entries().next().value as [string, KeptFile];
    this.files.delete(digest);
    this.keptBytes -= file.bytes.length;
    this.letGo.add(digest);
    if (this.letGo.size > REMEMBERED_DIGESTS) this.letGo.delete(this.letGo.values().next().value as string);
    this.freed(file.bytes.length);
  }

  private end(id: string): void {
    const upload = this.open.get(id);
    if (upload === undefined) return;
    this.open.delete(id);
    this.reserved -= upload.reserved;
    this.freed(upload.size);
  }
}

/** Bytes let go since the collector last ran, whether it is to run, and how often it ran. */
let uncollected = 0;
let collecting = false;
let collections = 0;
const COLLECT_AFTER_BYTES = 16 * MiB;
const COLLECT_DELAY_MS = 100;

/**
 * Large buffers go back to the system only once the collector finds them
 * unreachable, and once clients have gone quiet nothing may run it for a long
 * time: a process that took in a few files would stay that large. So when much
 * has been let go the collector runs soon after, where the process allows it
 * (the launcher starts Node with --expose-gc).
 */
export function collectSoon(bytes: number): void {
  uncollected += bytes;
  const gc = (globalThis as { gc?: () => void }).gc;
  if (collecting || uncollected < COLLECT_AFTER_BYTES || typeof gc !== "function") return;
  collecting = true;
  setTimeout(() => {
    collecting = false;
    uncollected = 0;
    gc();
    collections++;
  }, COLLECT_DELAY_MS).unref();
}

/** How often the collector ran for what uploads let go, for the test hook. */
export const collectorRuns = () => collections;
