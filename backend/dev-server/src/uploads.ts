// The files clients upload in chunks (`exchange.upload_blob`), kept for a
// later import. Every client may upload, so what uploads hold is bounded: an
// upload under way counts at its declared size from its first chunk, so once
// begun it always has room to finish, and no other client's upload ever ends
// it; a new upload that does not fit is refused. Finished files are kept up to
// a total, the one used least recently let go first, and make room for new
// uploads the same way, but only for an upload that then fits: a refusal
// changes nothing. An upload belongs to its connection: no other can add to
// it, and it ends when its connection closes, or when no data of it comes
// for a while, so that a client cannot hold the room by starting uploads and
// sending nothing more.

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
/**
 * An upload that receives no data for this long ends and frees its room. The
 * page sends its chunks back to back from a file it has read whole, so a pause
 * this long means a client that has stopped; and a person retrying an import
 * is let in within it.
 */
export const UPLOAD_IDLE_MS = 30_000;
/** Digests of files let go, remembered to say why an import cannot find one. */
const REMEMBERED_DIGESTS = 1024;
/** Uploads ended for want of data, remembered to say so to a late chunk. */
const REMEMBERED_IDLE = 1024;

const INVALID_PARAMS = RPC_CODES.invalidParams;
const NOT_FOUND = RPC_CODES.notFound;
const UNAVAILABLE = RPC_CODES.unavailable;
const HEX64 = /^[0-9a-f]{64}$/;
const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;

export const UPLOAD_TEXTS = {
  full: `uploads under way take the ${UPLOAD_ROOM / MiB} MiB the development backend keeps for them; try again once one has finished`,
  notFound: (id: string) => "upload " + id + " not found",
  idle: (id: string, idleMs: number) =>
    `upload ${id} was ended: nothing of it came for ${idleMs / 1000} s, and its room went to other uploads; upload the file again`,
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
  /** Ends the upload once no data has come for the idle time; started again by each chunk with data. */
  idle: ReturnType<typeof setTimeout> | null;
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

/**
 * The declared size, or null when the client left it out. A `null` is not
 * taken as "undeclared": JSON writes a size of NaN or Infinity as null, so it
 * comes from a client that miscounted, and its upload would otherwise be held
 * at the largest size.
 */
function sizeParam(params: Params): number | null {
  if (params.size === undefined) return null;
  const declared = params.size;
  if (typeof declared !== "number" || !Number.isSafeInteger(declared) || declared < 0)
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
  /** Uploads ended for want of data, by id, with their owner, oldest first. */
  private readonly idled = new Map<string, object>();
  private reserved = 0;
  private keptBytes = 0;

  /**
   * `freed` hears of the bytes each upload or file let go held; an upload
   * ends once no data of it has come for `idleMs`.
   */
  constructor(
    private readonly freed: (bytes: number) => void = collectSoon,
    private readonly idleMs: number = UPLOAD_IDLE_MS,
  ) {}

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
      throw new RpcFault(
        NOT_FOUND,
        this.idled.get(id) === owner ? UPLOAD_TEXTS.idle(id, this.idleMs) : UPLOAD_TEXTS.notFound(id),
      );
    try {
      if (digestParam(params) !== upload.sha256)
        throw new RpcFault(INVALID_PARAMS, "sha256 changed during the upload");
      const declared = sizeParam(params);
      if (declared !== null && declared > MAX_BLOB_BYTES) throw tooLarge(declared);
      if (declared !== upload.declared) throw new RpcFault(INVALID_PARAMS, "size changed during the upload");
      const text = base64(params.data);
      const offset = offsetParam(params);
      const final = params.final === true;
      this.check(upload, offset, text, final);
      const size = this.write(upload, text);
      // Only data is progress: empty chunks would keep a stopped upload's room.
      if (size > upload.size) this.wait(id, upload);
      upload.size = size;
      return final ? this.finish(id, upload) : { done: false, upload_id: id, received: upload.size };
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
    for (const [id, idOwner] of this.idled) if (idOwner === owner) this.idled.delete(id);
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

  /**
   * The first chunk: the upload is given its room, or refused when it cannot
   * have it. Everything is checked before anything is let go for it (the
   * connection's oldest upload, kept files), so a refusal changes nothing.
   */
  private begin(owner: object, params: Params): ChunkAnswer {
    const sha256 = digestParam(params);
    const offset = offsetParam(params);
    const declared = sizeParam(params);
    // A file declared too large is refused at its first chunk, before its data is read.
    if (declared !== null && declared > MAX_BLOB_BYTES) throw tooLarge(declared);
    if (offset !== 0) throw new RpcFault(INVALID_PARAMS, "an upload starts at offset 0");
    const text = base64(params.data);
    const final = params.final === true;
    const upload: Upload = {
      owner,
      file: null,
      chunks: [],
      size: 0,
      declared,
      // A file sent whole in its first chunk needs no more room than it has.
      reserved: declared ?? (final ? decodedLength(text) : MAX_BLOB_BYTES),
      sha256,
      filename: typeof params.filename === "string" ? params.filename : "",
      idle: null,
    };
    this.check(upload, offset, text, final);
    const finished = final ? this.whole(upload, text) : null;
    const own = [...this.open].filter(([, other]) => other.owner === owner);
    // A ninth upload under way ends the connection's oldest; a file sent whole is never under way.
    const [endingId, ending] = own.length >= OPEN_UPLOADS && finished === null ? own[0] : [null, null];
    // Kept files may all make room; uploads under way do not.
    if (this.reserved - (ending?.reserved ?? 0) + upload.reserved > UPLOAD_ROOM)
      throw new RpcFault(UNAVAILABLE, UPLOAD_TEXTS.full);
    if (endingId !== null) this.end(endingId);
    while (this.reserved + this.keptBytes + upload.reserved > UPLOAD_ROOM) this.letGoOldest();
    const id = randomBytes(8).toString("hex");
    if (finished !== null) {
      this.keep(sha256, { bytes: finished, filename: upload.filename });
      return { done: true, upload_id: id, sha256, size: finished.length };
    }
    // Pages the file has not reached yet take no memory.
    if (declared !== null) upload.file = Buffer.allocUnsafeSlow(declared);
    this.wait(id, upload);
    this.open.set(id, upload);
    this.reserved += upload.reserved;
    upload.size = this.write(upload, text);
    return { done: false, upload_id: id, received: upload.size };
  }

  /** Refuses a chunk that does not follow on, or that makes the upload longer or shorter than it may be. */
  private check(upload: Upload, offset: number, text: string, final: boolean): void {
    if (offset !== upload.size)
      throw new RpcFault(INVALID_PARAMS, "chunk at offset " + offset + ", expected " + upload.size);
    const size = upload.size + decodedLength(text);
    if (size > MAX_BLOB_BYTES) throw tooLarge(null);
    if (upload.declared !== null && size > upload.declared)
      throw new RpcFault(
        INVALID_PARAMS,
        "the upload is longer than the " + upload.declared + " bytes it declared",
      );
    if (final && upload.declared !== null && size !== upload.declared)
      throw new RpcFault(
        INVALID_PARAMS,
        "the upload ended at " + size + " bytes, not the " + upload.declared + " it declared",
      );
  }

  /** Adds a checked chunk's data; answers the bytes received. */
  private write(upload: Upload, text: string): number {
    const length = decodedLength(text);
    if (upload.file !== null) upload.file.write(text, upload.size, length, "base64");
    else upload.chunks.push(Buffer.from(text, "base64"));
    return upload.size + length;
  }

  /** A file sent in one chunk, checked against its digest. */
  private whole(upload: Upload, text: string): Buffer {
    const bytes = Buffer.from(text, "base64");
    this.verify(upload.sha256, bytes);
    return bytes;
  }

  /** The final chunk was added: the file is checked against its digest and kept. */
  private finish(id: string, upload: Upload): ChunkAnswer {
    const bytes = upload.file ?? Buffer.concat(upload.chunks, upload.size);
    this.verify(upload.sha256, bytes);
    this.open.delete(id);
    clearTimeout(upload.idle ?? undefined);
    this.reserved -= upload.reserved;
    this.keep(upload.sha256, { bytes, filename: upload.filename });
    return { done: true, upload_id: id, sha256: upload.sha256, size: bytes.length };
  }

  private verify(sha256: string, bytes: Buffer): void {
    const actual = createHash("sha256").update(bytes).digest("hex");
    if (actual !== sha256)
      throw new RpcFault(INVALID_PARAMS, "digest mismatch: the upload is " + actual + ", not " + sha256);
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

  /** Starts the time the upload's next data has to come in. */
  private wait(id: string, upload: Upload): void {
    clearTimeout(upload.idle ?? undefined);
    upload.idle = setTimeout(() => this.expire(id), this.idleMs);
    upload.idle.unref();
  }

  /** No data came in time: the upload ends, and its owner's late chunks are told why. */
  private expire(id: string): void {
    const upload = this.open.get(id);
    if (upload === undefined) return;
    this.idled.set(id, upload.owner);
    if (this.idled.size > REMEMBERED_IDLE) this.idled.delete(this.idled.keys().next().value as string);
    this.end(id);
  }

  private end(id: string): void {
    const upload = this.open.get(id);
    if (upload === undefined) return;
    this.open.delete(id);
    clearTimeout(upload.idle ?? undefined);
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
