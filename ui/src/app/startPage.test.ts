// Work that waits for the start-up's end runs once the session has started and the hooks that
// follow it (the start-up documents) are done, and also when any of that failed.
import { afterEach, describe, expect, it, vi } from "vitest";

const boot = vi.hoisted(() => ({ mock: false, session: Promise.resolve() as Promise<unknown> }));
vi.mock("../session/boot", () => ({
  bootSession: () => boot.session,
  installTestHook: () => {},
  isMockMode: () => boot.mock,
  resolveBackendUrl: async () => "http://127.0.0.1:1",
}));
vi.mock("../desktop/externalLinks", () => ({
  interceptExternalLinks: () => () => {},
  preventPagePinch: () => () => {},
}));
vi.mock("./health", () => ({
  checkHealth: async () => ({ status: "ok", version: "test" }),
  fetchDemoMesh: () => new Promise(() => {}),
}));

// Each case takes a fresh page: the start-up runs once per page.
async function freshPage() {
  vi.resetModules();
  const { startPage } = await import("./startup");
  const { afterStartup, onStartup } = await import("../registry/startup");
  const { mainState } = await import("../store/mainStore");
  let documents: { open: () => void; fail: (error: Error) => void } | null = null;
  onStartup({
    afterSession: () =>
      new Promise<void>((open, fail) => {
        documents = { open, fail };
      }),
  });
  return { startPage, afterStartup, mainState, documents: () => documents };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
  vi.unstubAllGlobals();
  boot.mock = false;
});

describe("the end of the page's start-up", () => {
  it.each(["opened", "failed"] as const)(
    "comes after the session and the start-up documents, which %s",
    async (outcome) => {
      vi.stubGlobal("document", {});
      const page = await freshPage();
      const work = vi.fn();
      stops.push(page.startPage());
      page.afterStartup(work);
      await vi.waitFor(() => expect(page.documents()).not.toBeNull());
      await settle();
      expect(work).not.toHaveBeenCalled();
      if (outcome === "opened") page.documents()!.open();
      else page.documents()!.fail(new Error("no documents"));
      await vi.waitFor(() => expect(work).toHaveBeenCalledOnce());
      if (outcome === "failed") expect(page.mainState().toasts.at(-1)?.text).toContain("no documents");
    },
  );

  it("comes once the session is made in mock mode, which opens no start-up documents", async () => {
    vi.stubGlobal("document", {});
    boot.mock = true;
    const page = await freshPage();
    const work = vi.fn();
    stops.push(page.startPage());
    page.afterStartup(work);
    await vi.waitFor(() => expect(work).toHaveBeenCalledOnce());
    expect(page.documents()).toBeNull();
  });
});
