import { describe, expect, it } from "vitest";
import { actorFor, browserBackendUrl, desktopBackendUrl, webSocketUrl } from "./address";

describe("webSocketUrl", () => {
  it.each([
    ["http://127.0.0.1:8765", "user:local", "ws://127.0.0.1:8765/ws?actor=user%3Alocal"],
    [
      "https://cad.example.com:8443/app/?x=1#top",
      "user:local",
      "wss://cad.example.com:8443/ws?actor=user%3Alocal",
    ],
    [
      "http://localhost:9000/some/path?mock=1",
      "user:anna b/c",
      "ws://localhost:9000/ws?actor=user%3Aanna%20b%2Fc",
    ],
    ["http://[::1]:8765", "user:local", "ws://[::1]:8765/ws?actor=user%3Alocal"],
  ])("%s as %s gives %s", (backend, actor, expected) => {
    expect(webSocketUrl(backend, actor)).toBe(expected);
  });
});

describe("backend address", () => {
  it("uses the shell's port on loopback in the desktop program", () => {
    expect(desktopBackendUrl(41234)).toBe("http://127.0.0.1:41234");
  });

  it.each([
    [undefined, "http://127.0.0.1:8765"],
    ["", "http://127.0.0.1:8765"],
    ["   ", "http://127.0.0.1:8765"],
    ["http://backend:9000//", "http://backend:9000"],
    ["https://backend", "https://backend"],
  ])("a build setting of %j gives %s", (setting, expected) => {
    expect(browserBackendUrl(setting)).toBe(expected);
  });

  it("names the local user when there is no user id", () => {
    expect(actorFor()).toBe("user:local");
    expect(actorFor("")).toBe("user:local");
    expect(actorFor("anna")).toBe("user:anna");
  });
});
