// Byte helpers shared by uploads and exports: the digest the backend files a
// blob under, and Base64 both ways without building one huge string argument.

/** SHA-256 of the bytes as 64 lower-case hexadecimal digits. */
export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", bytes as Uint8Array<ArrayBuffer>);
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}

// String.fromCharCode takes its bytes as arguments: engines cap their number,
// and long argument lists get slow well before that cap.
const SPREAD = 4096;

export function toBase64(bytes: Uint8Array): string {
  const parts: string[] = [];
  for (let at = 0; at < bytes.length; at += SPREAD) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(at, at + SPREAD) as unknown as number[]));
  }
  return btoa(parts.join(""));
}

export function fromBase64(text: string | null | undefined): Uint8Array {
  if (!text) return new Uint8Array(0);
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}
