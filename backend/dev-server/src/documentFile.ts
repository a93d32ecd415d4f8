// The development backend's own document file: one JSON record that names its
// format and version and holds the document as the page knows it. Writing is
// canonical (the same document always gives the same bytes), so a document that
// is opened and saved again without edits does not change on disk.

import { isRecord } from "../../../ui/src/base/json";
import { validate } from "../../../ui/src/forms/validate";
import type { Document } from "../../../ui/src/schema";
import { opsSchema } from "../../../ui/src/schema/opsSchema";
import { jsonShape, MAX_JSON_DEPTH } from "./jsonShape";

export const FILE_FORMAT = "talvo-dev-document";
export const FILE_VERSION = 1;
export const FILE_MIME = "application/json";
export const FILE_EXTENSION = ".talvo";
/**
 * A document file may be this large, read or written: a document that opens
 * can always be saved again, and its answers fit what a connection may queue.
 */
export const MAX_FILE_BYTES = 64 * 1024 * 1024;
const MIB = 1024 * 1024;

/** Why a file could not be read; the text is shown to the user as it is. */
export class DocumentFileError extends Error {
  override readonly name = "DocumentFileError";
}

/** How many schema findings a refusal lists before it says how many more there are. */
const LISTED_FINDINGS = 3;

/** The document as it is kept on disk: the revision is the server's, not the file's. */
function storedDocument(document: Document): Document {
  const copy = { ...document };
  delete copy.revision;
  return copy;
}

/** The file's bytes for a document; a document too large for a file is refused. */
export function encodeDocumentFile(document: Document): Uint8Array {
  const file = { format: FILE_FORMAT, version: FILE_VERSION, document: storedDocument(document) };
  let text: string;
  try {
    text = JSON.stringify(file, null, 2) + "\n";
  } catch (error) {
    // Longer than a string may be: far beyond the cap.
    if (error instanceof RangeError) throw tooLarge(null);
    throw error;
  }
  // Each character is at least one byte: a text this long is too large without encoding it.
  if (text.length > MAX_FILE_BYTES) throw tooLarge(text.length);
  const bytes = new TextEncoder().encode(text);
  if (bytes.length > MAX_FILE_BYTES) throw tooLarge(bytes.length);
  return bytes;
}

function tooLarge(size: number | null): DocumentFileError {
  const actual = size === null ? "" : " (" + (size / MIB).toFixed(1) + " MiB)";
  return new DocumentFileError(
    "the document is too large for a document file" +
      actual +
      ": a file may hold " +
      MAX_FILE_BYTES / MIB +
      " MiB",
  );
}

/** Reads a file's bytes; anything but a whole, valid document file is refused with the reason. */
export function decodeDocumentFile(bytes: Uint8Array): Document {
  let text: string;
  try {
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    throw new DocumentFileError("the file is not a Talvo document: it is not UTF-8 text");
  }
  if (jsonShape(text).depth > MAX_JSON_DEPTH)
    throw new DocumentFileError(
      "the file is not a Talvo document: it nests deeper than " + MAX_JSON_DEPTH + " levels",
    );
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    const reason = error instanceof Error ? error.message : String(error);
    throw new DocumentFileError("the file is damaged or truncated: " + reason);
  }
  if (!isRecord(parsed) || parsed.format !== FILE_FORMAT)
    throw new DocumentFileError("the file is not a Talvo document of this development backend");
  if (typeof parsed.version !== "number" || !Number.isInteger(parsed.version) || parsed.version < 1)
    throw new DocumentFileError("the file has no valid format version");
  if (parsed.version > FILE_VERSION)
    throw new DocumentFileError(
      "the file was written by a newer version (format version " +
        parsed.version +
        "; this backend reads " +
        FILE_VERSION +
        ")",
    );
  const document = parsed.document;
  if (!isRecord(document)) throw new DocumentFileError("the file holds no document");
  const findings = validate(document, { $ref: "#/$defs/Document" }, opsSchema.$defs);
  if (findings.length > 0) {
    const listed = findings
      .slice(0, LISTED_FINDINGS)
      .map((f) => (f.path.length > 0 ? f.path.join(".") + ": " : "") + f.message);
    const more =
      findings.length > LISTED_FINDINGS ? " (and " + (findings.length - LISTED_FINDINGS) + " more)" : "";
    throw new DocumentFileError("the document in the file is not valid: " + listed.join("; ") + more);
  }
  const twice = repeated(document as Document);
  if (twice !== null) throw new DocumentFileError("the document in the file is not valid: " + twice);
  return document as Document;
}

interface Named {
  id?: unknown;
  name?: unknown;
}

/**
 * The first id or name the document holds twice, or null. Edits find a feature,
 * parameter or sketch item by its id or name, so a repeated one would make one
 * edit change or remove several.
 */
function repeated(document: Document): string | null {
  const sketches = (document.sketches ?? []) as (Named & Record<string, unknown>)[];
  const items = (sketch: Record<string, unknown>, key: string) =>
    (Array.isArray(sketch[key]) ? sketch[key] : []) as Named[];
  // Parameters and dimensions share the names expressions use.
  const names = [
    ...(document.parameters ?? []).map((p) => (p as Named).name),
    ...sketches.flatMap((s) => items(s, "dimensions").map((d) => d.name)),
  ];
  const lists: [string, unknown[], string][] = [
    ["feature id", (document.features ?? []).map((f) => (f as Named).id), ""],
    ["name", names, ""],
    ["sketch id", sketches.map((s) => s.id), ""],
    ...sketches.flatMap((s) =>
      (["entity", "constraint", "dimension"] as const).map((kind): [string, unknown[], string] => [
        kind + " id",
        items(s, kind === "entity" ? "entities" : kind + "s").map((item) => item.id),
        " in sketch " + JSON.stringify(s.id),
      ]),
    ),
  ];
  for (const [what, values, where] of lists) {
    const seen = new Set<unknown>();
    for (const value of values) {
      if (value === undefined || value === null || value === "") continue;
      if (seen.has(value)) return what + " " + JSON.stringify(value) + " is used twice" + where;
      seen.add(value);
    }
  }
  return null;
}
