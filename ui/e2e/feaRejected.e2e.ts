// A simulation or print change the backend refuses, in headless Chromium against the scripted
// backend: the load dialog's OK, and a new build job's Create, are answered with a refusal with
// a message, one without, and a backend error of its own; each is told in an error toast in the
// backend's words (or "the change was rejected") while the dialog stays open with its draft.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { RPC_CODES } from "../src/backend/errors";
import { RpcFailure, type Handler } from "../src/session/scriptedBackend";
import { backendPort, FakeBackendServer, HOOK, pageSuite, toastShown } from "./harness";

let backend: FakeBackendServer | null = null;
// Hooks after a test run last-registered first: the page is checked and closed before its backend.
afterEach(async () => {
  await backend?.close();
  backend = null;
});
const suite = pageSuite();

beforeEach(async () => {
  backend = await FakeBackendServer.start(backendPort());
  backend.backend.addDoc("Bracket").document.fea_studies = [
    { id: "s1", name: "Bracket study", analysis: "static" },
  ];
});

/** The two ways a backend error refuses a change: with its own message, and with typed messages. */
function thrownRefusals(messages: [string, string]): [() => never, string][] {
  return [
    [
      () => {
        throw new RpcFailure({ code: RPC_CODES.permissionDenied, message: "the document is read-only" });
      },
      "the document is read-only",
    ],
    [
      () => {
        throw new RpcFailure({
          code: RPC_CODES.internal,
          message: "failed",
          data: { errors: messages.map((message) => ({ message })) },
        });
      },
      messages.join("\n"),
    ],
  ];
}

describe("a refused simulation change", () => {
  it("is told in the backend's words, or as rejected, and the dialog keeps its draft", async () => {
    const r = await suite.open("/");
    const page = r.page;
    await r.until(`${HOOK}.mainStore.getState().document?.fea_studies?.length === 1`, "the document");
    await page.getByRole("tab", { name: "FEA" }).click();
    await r.until(`${HOOK}.feaStore.getState().studyId === "s1"`, "the active study");
    const tools = page.getByRole("toolbar", { name: "FEA tools" });
    await tools.getByRole("button", { name: "Gravity", exact: true }).click();
    const dialog = page.getByTestId("fea-load-dialog");
    await dialog.waitFor();

    const refusals: [Handler<"op.apply">, string][] = [
      ...thrownRefusals(["no face", "no body"]),
      [() => ({ ok: false, revision: 0 }), "the change was rejected"],
      [
        () => ({ ok: false, revision: 0, errors: [{ code: "invalid_input", message: "no body to load" }] }),
        "no body to load",
      ],
    ];
    for (const [answer, text] of refusals) {
      backend!.backend.handlers.set("op.apply", answer);
      await dialog.getByRole("button", { name: "OK", exact: true }).click();
      await r.until(toastShown(text), "the toast " + JSON.stringify(text));
      // The first line is the toast's title, the others its description.
      for (const line of text.split("\n")) await page.getByText(line, { exact: true }).first().waitFor();
      expect(await dialog.isVisible()).toBe(true);
    }
    expect(await page.getByText("Operation failed").count()).toBe(0);
    expect(backend!.backend.count("op.apply")).toBe(4);
  });
});

describe("a refused print change", () => {
  it("is told in the same words as a simulation change, and the new job's form stays", async () => {
    const r = await suite.open("/");
    const page = r.page;
    await r.until(`${HOOK}.mainStore.getState().document != null`, "the document");
    await page.getByRole("tab", { name: "Print" }).click();
    await page
      .getByRole("complementary", { name: "Browser" })
      .getByRole("button", { name: "New build job…" })
      .click();
    const form = page.getByTestId("print-new-job");
    await form.waitFor();

    const refusals: [Handler<"am.job_create">, string][] = [
      ...thrownRefusals(["no plate", "no machine"]),
      [() => ({ ok: false }), "the change was rejected"],
      [
        () => ({ ok: false, errors: [{ code: "invalid_input", message: "no machine profile" }] }),
        "no machine profile",
      ],
    ];
    for (const [answer, text] of refusals) {
      backend!.backend.handlers.set("am.job_create", answer);
      await form.getByRole("button", { name: "Create", exact: true }).click();
      await r.until(toastShown(text), "the toast " + JSON.stringify(text));
      expect(await form.isVisible()).toBe(true);
    }
    expect(await page.getByText("Operation failed").count()).toBe(0);
    expect(backend!.backend.count("am.job_create")).toBe(4);
  });
});
