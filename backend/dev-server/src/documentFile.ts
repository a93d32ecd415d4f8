// The development backend's own document file: one JSON record that names its
// format and version and holds the document as the page knows it. Writing is
// canonical (the same document always gives the same bytes), so a document that
// is opened and saved again without edits does not change on disk.

import { validate } from "../../../ui/src/forms/validate";
import { opsSchema, type Document } from "../../../ui/src/schema";

export const FILE_FORMAT = "talvo-dev-document";
export const FILE_VERSION = 1;
export const FILE_MIME = "application/json";
export const FILE_EXTENSION = ".talvo";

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

/** The file's bytes for a document. */
export function encodeDocumentFile(document: Document): Uint8Array {
  const file = { format: FILE_FORMAT, version: FILE_VERSION, document: storedDocument(document) };
  return new TextEncoder().encode(JSON.stringify(file, null, 2) + "\n");
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Reads a file's bytes; anything but a whole, valid document file is refused with the reason. */
export function decodeDocumentFile(bytes: Uint8Array): Document {
  let text: string;
  try {
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    throw new DocumentFileError("the file is not a Talvo document: it is not UTF-8 text");
  }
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
  return document as Document;
}
