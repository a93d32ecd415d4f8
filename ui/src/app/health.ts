// The backend's health as the status bar shows it.
import { errorText } from "../base/errors";
import type { Health } from "../store/mainStore";
import {} from "../session/backendSession";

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
