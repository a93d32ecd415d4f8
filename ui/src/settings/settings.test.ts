import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeShell, type FakeShell } from "../desktop/testing";
import { mainState, resetMainStore } from "../store";
import { aboutFields, checkForUpdates, closeAbout, openAbout, useAboutStore } from "./about";
import { percentText, presetDescription } from "./settingsText";

describe("graphics texts", () => {
  it.each([
    ["custom", true, "performance", "Custom settings."],
    ["quality", true, "quality", "Chosen."],
    ["quality", false, "quality", "The default of this computer."],
    ["performance", false, "performance", "The default of this computer (software rendering detected)."],
    ["performance", true, "performance", "Chosen (software rendering detected)."],
    ["performance", true, "quality", "Chosen."],
  ] as const)("%s, saved %s, machine %s: %s", (match, saved, machine, text) => {
    expect(presetDescription(match, saved, machine)).toBe(text);
  });

  it.each([
    [0.5, "50 %"],
    [1.05, "105 %"],
    [0.333, "33 %"],
  ])("%d shows as %s", (value, text) => {
    expect(percentText(value)).toBe(text);
  });
});

interface Reply {
  status: number;
  body: unknown;
}

/** A fetch whose answers the test releases one by one. */
function heldFetch() {
  const requests: { url: string; reply(r: Reply): void }[] = [];
  const fetcher = (url: string) =>
    new Promise<Response>((resolve) =>
      requests.push({
        url,
        reply: ({ status, body }) =>
          resolve({
            ok: status >= 200 && status < 300,
            status,
            json: async () => body,
            text: async () => String(body),
          } as Response),
      }),
    );
  return { requests, fetcher };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("About", () => {
  let shell: FakeShell | null = null;

  beforeEach(() => {
    resetMainStore();
    mainState().setBackendUrl("http://127.0.0.1:8000");
    closeAbout();
  });

  afterEach(() => {
    shell?.remove();
    shell = null;
  });

  it("shows the backend's record and loads only the texts it has", async () => {
    const { requests, fetcher } = heldFetch();
    const opening = openAbout(fetcher);
    requests[0].reply({
      status: 200,
      body: { version: "0.2.6", kernel: { name: "OCCT", version: "7.8" }, notices: true, sources: false },
    });
    await flush();
    expect(requests.map((r) => r.url)).toEqual([
      "http://127.0.0.1:8000/about",
      "http://127.0.0.1:8000/about/notices",
    ]);
    requests[1].reply({ status: 200, body: "MIT: ..." });
    await opening;
    const state = useAboutStore.getState();
    expect(state.texts).toEqual({ notices: { text: "MIT: ...", error: null } });
    expect(aboutFields(state.info)).toEqual({
      version: "0.2.6",
      assistant: "Talvo Assistant, powered by Claude",
      kernel: "OCCT 7.8",
      python: "…",
    });
  });

  it("drops an answer that comes after the dialog closed", async () => {
    const { requests, fetcher } = heldFetch();
    const opening = openAbout(fetcher);
    closeAbout();
    requests[0].reply({ status: 200, body: { version: "9.9.9" } });
    await opening;
    expect(useAboutStore.getState()).toMatchObject({ open: false, info: null, error: null });
  });

  it("an answer of an earlier opening does not land in a later one", async () => {
    const { requests, fetcher } = heldFetch();
    const first = openAbout(fetcher);
    closeAbout();
    const second = openAbout(fetcher);
    requests[0].reply({ status: 200, body: { version: "old" } });
    requests[1].reply({ status: 200, body: { version: "new" } });
    await Promise.all([first, second]);
    expect(useAboutStore.getState().info?.version).toBe("new");
  });

  it("a backend that answers an error or none shows the banner", async () => {
    const { requests, fetcher } = heldFetch();
    const opening = openAbout(fetcher);
    requests[0].reply({ status: 502, body: null });
    await opening;
    expect(useAboutStore.getState().error).toBe("Backend not reachable: HTTP 502");
    await openAbout(() => Promise.reject(new TypeError("Failed to fetch")));
    expect(useAboutStore.getState().error).toBe("Backend not reachable: Failed to fetch");
    expect(aboutFields(null).version).toBe("…");
  });

  it("a failing text shows its own banner", async () => {
    const { requests, fetcher } = heldFetch();
    const opening = openAbout(fetcher);
    requests[0].reply({ status: 200, body: { sources: true } });
    await flush();
    requests[1].reply({ status: 404, body: "" });
    await opening;
    expect(useAboutStore.getState().texts.sources).toEqual({
      text: null,
      error: "Could not load the text: HTTP 404",
    });
  });

  it("checks for updates in the shell, says where updates come from in a browser", async () => {
    const { fetcher } = heldFetch();
    void openAbout(fetcher);
    await checkForUpdates();
    expect(useAboutStore.getState().update).toBe("Updates are handled by the desktop app.");

    shell = installFakeShell({
      update_check: { configured: false, available: null, message: "Not configured." },
    });
    await checkForUpdates();
    expect(useAboutStore.getState().update).toBe("Not configured.");
    shell.answers.set("update_check", { available: "0.3.0", message: "x" });
    await checkForUpdates();
    expect(useAboutStore.getState().update).toBe("Version 0.3.0 is available.");
    shell.answers.set("update_check", new Error("no"));
    useAboutStore.setState({ update: null });
    await checkForUpdates();
    expect(useAboutStore.getState().update).toBeNull();
  });
});
