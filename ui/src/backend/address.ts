/** Where the page looks for the backend when no shell tells it a port. */
export const DEFAULT_BACKEND_URL = "http://127.0.0.1:8765";

export const DEFAULT_ACTOR = "user:local";

/** The desktop program's backend listens on loopback at the port the shell answers. */
export function desktopBackendUrl(port: number): string {
  return "http://127.0.0.1:" + port;
}

/**
 * The backend address of the page in a plain browser: the build-time setting with
 * surrounding blanks and trailing slashes removed, or the default when nothing is left.
 */
export function browserBackendUrl(setting?: string | null): string {
  const url = (setting ?? "").trim().replace(/\/+$/, "");
  return url === "" ? DEFAULT_BACKEND_URL : url;
}

export function actorFor(userId?: string | null): string {
  return userId ? "user:" + userId : DEFAULT_ACTOR;
}

/**
 * The WebSocket address for a backend address: same host and port, "wss:" only
 * for "https:", the path "/ws" and the actor as the only query member.
 */
export function webSocketUrl(backendUrl: string, actor: string = DEFAULT_ACTOR): string {
  const url = new URL(backendUrl);
  const scheme = url.protocol === "https:" ? "wss:" : "ws:";
  return scheme + "//" + url.host + "/ws?actor=" + encodeURIComponent(actor);
}
