// Files picked, pasted or dropped into a message: images scaled and, when
// needed, re-encoded before the limits are checked on what will be sent;
// other files (and SVG, and images that cannot be decoded) read whole as Base64.

import { errorText } from "../base/errors";
import {
  admitAttachments,
  ATTACH_LIMITS,
  keepImageAsIs,
  pastedName,
  refusalText,
  scaledNote,
  scaledSize,
  type Attachment,
} from "./panelRules";

function blobBase64(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result).replace(/^data:[^,]*,/, ""));
    reader.onerror = () => reject(reader.error ?? new Error("the file could not be read"));
    reader.readAsDataURL(blob);
  });
}

function canvasBlob(canvas: HTMLCanvasElement, type: string, quality?: number): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob(resolve, type, quality));
}

/** An image scaled to 2,048 px at most and re-encoded when it cannot travel as it is; null when it cannot be decoded. */
async function prepareImage(file: File): Promise<{ blob: Blob; mime: string; note?: string } | null> {
  if (typeof createImageBitmap !== "function" || typeof document === "undefined") return null;
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    return null;
  }
  const size = scaledSize(bitmap.width, bitmap.height);
  const note = size.scaled ? scaledNote(bitmap.width, bitmap.height) : undefined;
  if (keepImageAsIs(file.type, file.size, size.scaled)) {
    bitmap.close?.();
    return { blob: file, mime: file.type };
  }
  const canvas = document.createElement("canvas");
  canvas.width = size.w;
  canvas.height = size.h;
  const g = canvas.getContext("2d");
  if (!g) return null;
  g.drawImage(bitmap, 0, 0, size.w, size.h);
  bitmap.close?.();
  const png = await canvasBlob(canvas, "image/png");
  if (png && png.size <= ATTACH_LIMITS.image) return { blob: png, mime: "image/png", note };
  // Too large as PNG: JPEG on white, since JPEG has no transparency.
  g.globalCompositeOperation = "destination-over";
  g.fillStyle = "#ffffff";
  g.fillRect(0, 0, size.w, size.h);
  const jpeg = await canvasBlob(canvas, "image/jpeg", 0.9);
  return jpeg ? { blob: jpeg, mime: "image/jpeg", note } : null;
}

const isImage = (file: File) => file.type.startsWith("image/") && file.type !== "image/svg+xml";

/**
 * Turns files into attachments next to those held. What is refused comes back
 * as one "Not attached: …" text.
 */
export async function readAttachments(
  files: readonly File[],
  held: readonly Attachment[],
  now: Date = new Date(),
): Promise<{ added: Attachment[]; refusal: string | null }> {
  const prepared: (Attachment & { image: boolean })[] = [];
  const reasons: string[] = [];
  let room = ATTACH_LIMITS.count - held.length;
  for (const file of files) {
    // Past the count, nothing is read: the refusal needs only the name.
    if (room <= 0) {
      prepared.push({ name: file.name, mime: file.type, data: "", size: file.size, image: false });
      continue;
    }
    try {
      const image = isImage(file) ? await prepareImage(file) : null;
      if (image) {
        const mime = image.mime;
        prepared.push({
          name: pastedName(file.name, mime, now),
          mime,
          data: image.blob.size <= ATTACH_LIMITS.image ? await blobBase64(image.blob) : "",
          size: image.blob.size,
          note: image.note,
          image: true,
        });
      } else {
        prepared.push({
          name: file.name,
          mime: file.type || "application/octet-stream",
          data: file.size <= ATTACH_LIMITS.file ? await blobBase64(file) : "",
          size: file.size,
          image: false,
        });
      }
      room--;
    } catch (error) {
      reasons.push(file.name + ": " + errorText(error));
    }
  }
  const { admitted, refusal } = admitAttachments(held, prepared);
  const kept = new Set(admitted);
  const added = prepared.filter((p) => kept.has(p)).map(({ image: _image, ...a }) => a);
  if (refusal) reasons.push(refusal.replace(/^Not attached: /, ""));
  return { added, refusal: reasons.length ? refusalText(reasons) : null };
}

/** What goes to the backend. */
export const wireAttachments = (list: readonly Attachment[]) =>
  list.map(({ name, mime, data }) => ({ name, mime, data }));
