// The backend's health as the status bar shows it, and mock mode's demonstration mesh,
// both read from the backend's address (mock mode still reads it).
import { errorText } from "../base/errors";
import type { QovrMesh } from "../mesh/qovr";
import type { Health } from "../store";

export const DEMO_MESH_PATH = "/demo/mesh";

export async function checkHealth(base: string, fetcher: typeof fetch = fetch): Promise<Health> {
  try {
    const response = await fetcher(base + "/health");
    if (!response.ok) return { status: "error", message: "/health: HTTP " + response.status };
    const body = (await response.json()) as { ok?: unknown; version?: unknown };
    return body.ok === true
      ? { status: "ok", version: String(body.version ?? "") }
      : { status: "error", message: "backend not ok" };
  } catch (error) {
    return { status: "error", message: errorText(error) };
  }
}

/** The demonstration bodies the backend serves; the codec is a chunk of its own. */
export async function fetchDemoMesh(base: string, fetcher: typeof fetch = fetch): Promise<QovrMesh> {
  const response = await fetcher(base + DEMO_MESH_PATH);
  if (!response.ok) throw new Error(DEMO_MESH_PATH + ": HTTP " + response.status);
  const [{ decodeQovr }, bytes] = await Promise.all([import("../mesh/qovr"), response.arrayBuffer()]);
  return decodeQovr(bytes);
}
