// Escape pressed while typing, in every field where it has a meaning of its own: the field is
// reached as a person reaches it, text is typed, Escape is pressed with the focus still in the
// field, and the page shows what that Escape does there (closed, cancelled, restored, the draft
// dropped), and nothing the Escape should not have done: no request that would commit the
// typing, no other Escape handler run as well. All but the new-session form run in mock mode;
// the assistant needs a backend that answers its sessions, which the scripted one is given.
import { afterEach, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import {
  backendPort,
  FakeBackendServer,
  hasDocument,
  HOOK,
  pageSuite,
  type PageRun,
  RECORD_REQUESTS,
} from "./harness";
import { scriptAssistant } from "./scriptedAssistant";

// Mock mode asks for "/demo/mesh", which the test's static server does not have; the mock
// refuses the drawing's and the bill of materials' requests, which their panels show.
const suite = pageSuite([/status of 404/]);

let backend: FakeBackendServer | null = null;
afterEach(async () => {
  await backend?.close();
  backend = null;
});

const state = (store: string) => `${HOOK}.${store}.getState()`;
const main = state("mainStore");
const focused = (selector: string) => `document.activeElement?.matches(${JSON.stringify(selector)}) === true`;

interface Opened {
  r: PageRun;
  /** The field, shown and ready for typing. */
  field: Locator;
}

interface EscapeRow {
  /** The field, where it is. */
  field: string;
  /** Brings the field up as a person would. */
  open: () => Promise<Opened>;
  /** Typed into the field (after selecting what it held). */
  typed: string;
  /** What each Escape pressed in the field does, as a page-side test of it. */
  escapes: { effect: string; holds: string }[];
  /** Requests that would have committed the typing: none of them may be sent. */
  unsent: string[];
}

/** Applies ops to the mock's document as its user. */
const apply = (r: PageRun, ops: unknown[]) =>
  r.page.evaluate(`(async () => {
    for (const op of ${JSON.stringify(ops)}) {
      const result = await ${HOOK}.session.apply(op);
      if (!result.ok) throw new Error("the mock refused " + op.op + ": " + JSON.stringify(result));
    }
  })()`);

const SKETCH_OP = {
  op: "feature.create",
  feature_id: "s1",
  name: "Base sketch",
  inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } },
};

/** Puts records into the shown document, as the backend would send them (the mock keeps none of these). */
const giveDocument = (r: PageRun, records: Record<string, unknown>) =>
  r.page.evaluate(`(() => {
    const main = ${main};
    main.set({ document: { ...main.document, ...${JSON.stringify(records)} } });
  })()`);

const ORIGIN = (occurrence: string) => ({
  occurrence_id: occurrence,
  geometry: { feature_id: "f1", role: "face:top", kind: "face" },
});

async function parameters(field: string): Promise<Opened> {
  const r = await suite.openMockDocument();
  await apply(r, [{ op: "param.create", name: "width", expression: "40 mm", unit: "mm" }]);
  // The mock keeps no bounds: they come as the backend would send them.
  await r.page.evaluate(`(() => {
    const main = ${main};
    const parameters = main.document.parameters.map((p) => ({ ...p, min: "10 mm", max: "90 mm" }));
    main.set({ document: { ...main.document, parameters } });
  })()`);
  await r.page.locator("body").press("Control+Shift+P");
  await r.page.getByRole("heading", { name: "Parameters" }).waitFor();
  return { r, field: r.page.getByRole("textbox", { name: field + " of width", exact: true }) };
}

async function jointDialog(field: string): Promise<Opened> {
  const r = await suite.openMockDocument();
  await r.page.getByRole("tab", { name: "Assembly" }).click();
  await r.page
    .getByRole("toolbar", { name: "Assembly tools" })
    .getByRole("button", { name: "Joint", exact: true })
    .click();
  const dialog = r.page.getByTestId("joint-dialog");
  await dialog.getByRole("button", { name: "Origin A", pressed: true }).waitFor();
  return { r, field: dialog.getByRole("textbox", { name: field, exact: true }) };
}

const jointPickerArmed = `document.querySelector('[data-testid="joint-dialog"] button[aria-pressed="true"]') !== null`;

const ROWS: EscapeRow[] = [
  {
    field: "Notes › New note: the note text",
    open: async () => {
      const r = await suite.openMockDocument();
      await r.page.getByRole("button", { name: "Notes (0 open)" }).click();
      await r.page.getByRole("button", { name: "New note" }).click();
      // The form's anchor picker is armed at once.
      await r.until(`${state("inputRegistry")}.active === "notes:anchors"`, "the anchors picker armed");
      return { r, field: r.page.getByRole("form", { name: "New note" }).getByLabel("Note text") };
    },
    typed: "hello",
    escapes: [
      {
        effect: "lets go of the armed anchors picker, the form stays",
        holds: `${state("inputRegistry")}.active === null && ${state("notesStore")}.composer?.text === "hello"`,
      },
      { effect: "cancels the form", holds: `${state("notesStore")}.composer === null` },
    ],
    unsent: ["comment.create"],
  },
  {
    field: "header: the document name",
    open: async () => {
      const r = await suite.openMockDocument();
      const name = (await r.page.evaluate(`${main}.document.name`)) as string;
      await r.page.getByRole("button", { name, exact: true }).click();
      return { r, field: r.page.getByRole("textbox", { name: "Document name" }) };
    },
    typed: "Other name",
    escapes: [
      {
        effect: "cancels the renaming, the name unchanged",
        holds: `${main}.renamingDoc === false && ${main}.document.name !== "Other name"`,
      },
    ],
    unsent: ["doc.rename", "op.apply"],
  },
  {
    field: "Parameters: the expression",
    open: () => parameters("Expression"),
    typed: "55 mm",
    escapes: [
      {
        effect: "restores the stored expression, the dialog stays",
        holds: `document.querySelector('input[aria-label="Expression of width"]').value === "40 mm" && ${main}.dialog?.kind === "params"`,
      },
    ],
    unsent: ["op.apply"],
  },
  ...(["Min", "Max"] as const).map((bound): EscapeRow => ({
    field: "Parameters: " + bound,
    open: () => parameters(bound),
    typed: "20 mm",
    escapes: [
      {
        effect: "restores the stored bound, the dialog stays",
        holds: `document.querySelector('input[aria-label="${bound} of width"]').value === "${bound === "Min" ? "10 mm" : "90 mm"}" && ${main}.dialog?.kind === "params"`,
      },
    ],
    unsent: ["op.apply"],
  })),
  {
    field: "Drawing: the Place note draft's text",
    open: async () => {
      const r = await suite.openMockDocument();
      await giveDocument(r, { drawings: [{ id: "d1", name: "Drawing 1", views: [], annotations: [] }] });
      await r.page.getByRole("tab", { name: "Drawing" }).click();
      const sheet = r.page.getByTestId("drawing-sheet");
      await sheet.waitFor();
      await r.page.evaluate(`${state("drawingStore")}.chooseTool("note")`);
      await sheet.click({ position: { x: 200, y: 150 } });
      return { r, field: r.page.getByRole("form", { name: "Place note" }).getByLabel("Note text") };
    },
    typed: "hello",
    escapes: [
      {
        effect: "drops the draft, the Note tool stays",
        holds: `${state("drawingStore")}.noteDraft === null && ${state("drawingStore")}.tool === "note"`,
      },
    ],
    unsent: ["op.apply"],
  },
  {
    field: "Assembly › BOM: a part number",
    open: async () => {
      const r = await suite.openMockDocument();
      await giveDocument(r, { components: [{ id: "c1", name: "Bracket", part_number: "BR-1" }] });
      await r.page.getByRole("tab", { name: "Assembly" }).click();
      await r.page
        .getByRole("toolbar", { name: "Assembly tools" })
        .getByRole("button", { name: "BOM", exact: true })
        .click();
      // The mock has no bill of materials: once it refused, the panel is given one row.
      await r.page.getByTestId("assembly-panel-bom").getByRole("alert").waitFor();
      await r.page.evaluate(`${state("bomStore")}.set({ live: { busy: false, error: null, result: {
        rows: [{ component_id: "c1", kind: "part", name: "Bracket", quantity: 2, part_number: "BR-1" }],
      } } })`);
      return { r, field: r.page.getByRole("textbox", { name: "Part number of Bracket" }) };
    },
    typed: "BR-9",
    escapes: [
      {
        effect: "restores the stored part number, the panel stays",
        holds: `document.querySelector('input[aria-label="Part number of Bracket"]').value === "BR-1" && ${state("assemblyPanelStore")}.panel === "bom"`,
      },
    ],
    unsent: ["op.apply"],
  },
  {
    field: "Browser › Joints: the rename box",
    open: async () => {
      const r = await suite.openMockDocument();
      await giveDocument(r, {
        joints: [{ id: "j1", name: "Hinge", a: ORIGIN("o1"), b: ORIGIN("o2"), motion: { type: "revolute" } }],
      });
      const folder = r.page.locator("[data-joints-folder]");
      await folder.getByRole("button", { name: /^Joints/ }).click();
      await folder.getByRole("button", { name: "Hinge", exact: true }).press("F2");
      return { r, field: r.page.getByRole("textbox", { name: "New name for Hinge" }) };
    },
    typed: "Pivot",
    escapes: [
      {
        effect: "cancels the renaming",
        holds: `${state("assemblyStore")}.renaming === null && ${main}.document.joints[0].name === "Hinge"`,
      },
    ],
    unsent: ["op.apply"],
  },
  ...(["Name", "Min"] as const).map((name): EscapeRow => ({
    field: "Assembly › Joint dialog: " + name,
    open: () => jointDialog(name),
    typed: name === "Name" ? "Pivot" : "5 deg",
    escapes: [
      {
        effect: "lets go of the armed origin picker, the dialog stays",
        holds: `!(${jointPickerArmed}) && ${state("assemblyStore")}.dialog !== null`,
      },
      { effect: "closes the dialog", holds: `${state("assemblyStore")}.dialog === null` },
    ],
    unsent: ["op.apply"],
  })),
  {
    field: "Extrude dialog: the distance (a committed text field)",
    open: async () => {
      const r = await suite.openMockDocument();
      await apply(r, [SKETCH_OP]);
      await r.page.locator("body").press("e");
      await r.until(
        `${state("inputRegistry")}.active === "form:inputs.profiles"`,
        "the profiles picker armed",
      );
      return { r, field: r.page.locator('[data-path="inputs.extent.distance"] input') };
    },
    typed: "25 mm",
    escapes: [
      {
        effect: "restores the last value, the dialog and its armed picker stay",
        holds:
          `document.querySelector('[data-path="inputs.extent.distance"] input').value === window.__before && ` +
          `${main}.dialog?.kind === "feature" && ${state("inputRegistry")}.active === "form:inputs.profiles"`,
      },
    ],
    unsent: ["op.apply"],
  },
  {
    field: "Browser: a feature's rename field",
    open: async () => {
      const r = await suite.openMockDocument();
      await apply(r, [SKETCH_OP]);
      const row = r.page
        .getByRole("navigation", { name: "Browser" })
        .getByRole("button", { name: "Base sketch", exact: true });
      await row.click();
      await row.press("F2");
      return { r, field: r.page.getByRole("textbox", { name: "New name for Base sketch" }) };
    },
    typed: "Renamed",
    escapes: [
      {
        effect: "cancels the renaming, the feature still selected",
        holds: `${main}.renamingId === null && ${main}.selectedFeatureId === "s1" && ${main}.document.features[0].name === "Base sketch"`,
      },
    ],
    unsent: ["op.apply"],
  },
  {
    field: "Browser: the filter",
    open: async () => {
      const r = await suite.openMockDocument();
      return { r, field: r.page.getByRole("searchbox", { name: "Filter the browser" }) };
    },
    typed: "ske",
    escapes: [
      {
        effect: "empties the field, which keeps the focus",
        holds: `document.activeElement?.getAttribute("aria-label") === "Filter the browser" && document.activeElement.value === ""`,
      },
      {
        effect: "leaves the empty field",
        holds: `document.activeElement?.getAttribute("aria-label") !== "Filter the browser"`,
      },
    ],
    unsent: [],
  },
  {
    field: "Assistant: the new-session form's prompt",
    open: async () => {
      backend = await FakeBackendServer.start(backendPort());
      backend.backend.addDoc("Bracket");
      scriptAssistant(backend.backend);
      const r = await suite.open("/");
      await r.page.setViewportSize({ width: 1400, height: 900 });
      await r.until(hasDocument, "the document");
      await r.until(`${state("assistantStore")}.supported === true`, "the session list's answer");
      await r.page.getByRole("button", { name: "Assistant (0 waiting)" }).click();
      const panel = r.page.getByRole("complementary", { name: "Assistant", exact: true });
      await panel.getByRole("button", { name: "New session" }).click();
      return { r, field: panel.getByRole("textbox", { name: "Prompt" }) };
    },
    typed: "hello",
    escapes: [
      {
        effect: "closes the form, the panel stays",
        holds: `${state("assistantStore")}.composer === null && document.querySelector('aside[aria-label="Assistant"]') !== null`,
      },
    ],
    unsent: ["session.create"],
  },
];

/** Types into the focused field over whatever it held, as a person selecting it all first. */
async function typeOver(page: Page, text: string): Promise<void> {
  await page.keyboard.press("Control+A");
  await page.keyboard.type(text);
}

describe("Escape in a field while typing", () => {
  it.each(ROWS.map((row) => [row.field, row] as const))("%s", async (_, row) => {
    const { r, field } = await row.open();
    const page = r.page;
    await field.click();
    // What the field held before the typing, for the rows that read it back.
    await page.evaluate(`window.__before = document.activeElement.value`);
    await page.evaluate(RECORD_REQUESTS);
    // Seen after the page's own handlers and before its keyboard dispatcher on the window.
    await page.evaluate(`(() => {
      window.__unhandled = 0;
      document.addEventListener("keydown", (e) => e.key === "Escape" && !e.defaultPrevented && window.__unhandled++);
    })()`);
    await typeOver(page, row.typed);
    expect(await field.inputValue()).toBe(row.typed);
    await field.evaluate((el) => el.setAttribute("data-escape-field", ""));
    for (const [i, escape] of row.escapes.entries()) {
      await r.until(focused("[data-escape-field]"), `the focus in the field before Escape ${i + 1}`);
      await page.keyboard.press("Escape");
      await r.until(escape.holds, `Escape ${i + 1}: ${escape.effect}`);
    }
    // Each Escape was the field's (or its form's) own: none reached the dispatcher as a key it
    // could also take (an open comment composer would close on it).
    expect(await page.evaluate("window.__unhandled")).toBe(0);
    const sent = (await page.evaluate("window.__sent")) as string[];
    expect(sent.filter((method) => row.unsent.includes(method))).toEqual([]);
  });
});
