import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BomModel, BOM_DELAY_MS, instanceTimes, rowPaths, useBomStore } from "./bomModel";
import {
  CONTACT_DELAY_MS,
  ContactModel,
  contactLine,
  contactSummary,
  freshContactSet,
  useContactStore,
} from "./contactModel";
import { InterferenceModel, initialInterference, useInterferenceStore } from "./interferenceModel";
import { contactSetRows } from "./RecordFolders";
import { ScriptedAssemblyHost } from "./testing";

const settle = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

describe("bill of materials requests", () => {
  let host: ScriptedAssemblyHost;
  let toasts: string[];
  let model: BomModel;
  beforeEach(() => {
    vi.useFakeTimers();
    host = new ScriptedAssemblyHost();
    toasts = [];
    model = new BomModel(
      () => host,
      () => "d1",
      (text) => toasts.push(text),
    );
    useBomStore.getState().set({ view: "flat", mass: false, rawStock: false });
  });
  afterEach(() => {
    model.live.clear();
    vi.useRealTimers();
  });

  it("sends one request for two switch changes within the delay, with the last inputs", async () => {
    host.answer("component.bom", { rows: [] });
    model.change({ mass: true });
    vi.advanceTimersByTime(BOM_DELAY_MS - 10);
    model.change({ mass: false, view: "structured" });
    vi.advanceTimersByTime(BOM_DELAY_MS);
    await settle();
    expect(host.sent("component.bom")).toEqual([
      { doc_id: "d1", view: "structured", mass: false, raw_stock: false },
    ]);
    expect(useBomStore.getState().live).toEqual({ result: { rows: [] }, error: null, busy: false });
  });

  it("keeps only the newest answer and the last good result beside an error", async () => {
    let n = 0;
    host.answer("component.bom", () => ({ rows: [{ item: ++n }] }));
    host.hold("component.bom");
    model.refresh();
    vi.advanceTimersByTime(BOM_DELAY_MS);
    model.refresh();
    vi.advanceTimersByTime(BOM_DELAY_MS);
    host.release("component.bom");
    host.release("component.bom");
    await settle();
    // Both were answered in order of release; the first one's answer came while the second was out.
    expect(useBomStore.getState().live.result).toEqual({ rows: [{ item: 2 }] });
    host.hold("component.bom", false);
    host.answer("component.bom", new Error("method component.bom not found"));
    model.refresh();
    vi.advanceTimersByTime(BOM_DELAY_MS);
    await settle();
    expect(useBomStore.getState().live).toEqual({
      result: { rows: [{ item: 2 }] },
      error: "method component.bom not found",
      busy: false,
    });
  });

  it("drops a late answer when a newer request went out", async () => {
    const pending = new Map<unknown, (value: unknown) => void>();
    host.answer("component.bom", (params) => new Promise((resolve) => pending.set(params.view, resolve)));
    model.change({ view: "structured" });
    vi.advanceTimersByTime(BOM_DELAY_MS);
    model.change({ view: "single_level" });
    vi.advanceTimersByTime(BOM_DELAY_MS);
    await settle();
    pending.get("single_level")!({ rows: [{ view: "single_level" }] });
    await settle();
    pending.get("structured")!({ rows: [{ view: "structured" }] });
    await settle();
    expect(useBomStore.getState().live.result).toEqual({ rows: [{ view: "single_level" }] });
    expect(useBomStore.getState().live.busy).toBe(false);
  });

  it("exports under the document's name with separators replaced, and toasts a failure", async () => {
    const saved: [string, string, string][] = [];
    const save = async (name: string, bytes: Uint8Array, mime: string) => {
      saved.push([name, new TextDecoder().decode(bytes), mime]);
    };
    host.answer("component.bom", (params) => ({ rows: [], csv: "a;b\n" + String(params.format) }));
    await model.exportAs("csv", "A/B", save);
    expect(saved).toEqual([["A_B-bom-flat.csv", "a;b\ncsv", "text/csv"]]);
    expect(host.sent("component.bom")[0]).toMatchObject({ format: "csv" });
    host.answer("component.bom", new Error("no workbook writer"));
    await model.exportAs("xlsx", null, save);
    expect(toasts).toEqual(["no workbook writer"]);
  });

  it("edits each component of a row, and sends nothing for an invalid text", async () => {
    const row = { component_ids: ["c1", "c2"], kind: "part" as const, configuration_id: "k1" };
    await model.setItemType(row, "buy");
    expect(model.setRawStock(row, "flat 10 x 20")).toEqual({ ok: false, error: "flat needs 3 sizes" });
    await model.setPrice({ component_id: "c3" }, "8,5 eur/kg; 10: 7");
    await model.setPrice({ component_id: "c3" }, "");
    await model.setTimes(row, "1 h 30 min mounting; 90");
    await model.setFinalAssemblyTime("");
    expect(host.ops).toEqual([
      { op: "component.edit", component_id: "c1", item_type: "buy" },
      { op: "component.edit", component_id: "c2", item_type: "buy" },
      { op: "component.edit", component_id: "c3", cost: "8.5 EUR/kg; 10+ 7" },
      { op: "component.edit", component_id: "c3", clear_cost: true },
      ...["c1", "c2"].map((id) => ({
        op: "component.set_times",
        component_id: id,
        configuration: "k1",
        times: { mounting: 5400, manufacturing: 5400 },
      })),
      { op: "component.set_times", times: {} },
    ]);
  });

  it("sets one instance's time by its path, and reads a row's instances and paths", async () => {
    await model.setInstanceTimes("o1/o2", "2 min", false);
    expect(model.setInstanceTimes("o1/o3", "5 parsecs", false)).toEqual({
      ok: false,
      error: '"parsecs": units are s, min or h',
    });
    expect(host.ops).toEqual([{ op: "component.set_times", path: "o1/o2", times: { manufacturing: 120 } }]);
    const row = {
      time: {
        mode: "mixed",
        instances: [
          { path: "o1", instance: "Bolt:1", own: true, time: 30 },
          { path: "o2", own: false, time: "?" },
          { instance: "no path" },
        ],
      },
    };
    expect(instanceTimes(row)).toEqual([
      { path: "o1", instance: "Bolt:1", own: true, time: 30 },
      { path: "o2", instance: "", own: false, time: null },
    ]);
    expect(rowPaths(row)).toEqual(["o1", "o2"]);
    expect(rowPaths({ ...row, paths: ["a/b", 3] })).toEqual(["a/b"]);
  });
});

describe("interference check", () => {
  let host: ScriptedAssemblyHost;
  let revision: number;
  let model: InterferenceModel;
  beforeEach(() => {
    host = new ScriptedAssemblyHost();
    revision = 3;
    model = new InterferenceModel(
      () => host,
      () => "d1",
      () => revision,
    );
    useInterferenceStore.getState().set(initialInterference());
  });

  const answer = { pairs: [], instances: 0, total_volume: 0, bodies: 4 };

  it("asks for all components unless some are picked, and keeps the answer for its revision", async () => {
    host.answer("assembly.interference", answer);
    await model.check();
    useInterferenceStore.getState().set({ occurrences: ["o1"], touching: true });
    await model.check();
    expect(host.sent("assembly.interference")).toEqual([
      { doc_id: "d1", within_parts: false, touching: false },
      { doc_id: "d1", occurrences: ["o1"], within_parts: false, touching: true },
    ]);
    expect(useInterferenceStore.getState().answer).toEqual(answer);
    model.revisionChanged(3);
    expect(useInterferenceStore.getState().answer).toEqual(answer);
    model.revisionChanged(4);
    expect(useInterferenceStore.getState().answer).toBeNull();
  });

  it("drops an answer computed on a revision that has passed, and shows an error", async () => {
    host.answer("assembly.interference", answer);
    host.hold("assembly.interference");
    const check = model.check();
    expect(useInterferenceStore.getState().busy).toBe(true);
    revision = 4;
    host.release("assembly.interference");
    await check;
    expect(useInterferenceStore.getState()).toMatchObject({ answer: null, busy: false });
    host.hold("assembly.interference", false);
    host.answers.delete("assembly.interference");
    await model.check();
    expect(useInterferenceStore.getState().error).toBe("method not found: assembly.interference");
  });
});

describe("contact sets", () => {
  let host: ScriptedAssemblyHost;
  let model: ContactModel;
  beforeEach(() => {
    vi.useFakeTimers();
    host = new ScriptedAssemblyHost();
    model = new ContactModel(
      () => host,
      () => "d1",
    );
  });
  afterEach(() => {
    model.stop();
    vi.useRealTimers();
  });

  it("starts with the defaults, checks the last draft once after the delay, and says what it found", async () => {
    host.answer("assembly.contacts", (params) => ({
      contacts:
        (params.contact_set as { method: string }).method === "exact"
          ? [{ a: "o1", b: "o2", volume: 1.5 }]
          : [],
    }));
    model.start(null);
    expect(useContactStore.getState().draft).toEqual(freshContactSet());
    expect(contactSummary(useContactStore.getState().live)).toBe("");
    model.change({ method: "exact" });
    vi.advanceTimersByTime(CONTACT_DELAY_MS);
    expect(contactSummary(useContactStore.getState().live)).toBe("…");
    await settle();
    expect(host.sent("assembly.contacts")).toEqual([
      { doc_id: "d1", contact_set: { ...freshContactSet(), method: "exact" } },
    ]);
    const live = useContactStore.getState().live;
    expect(contactSummary(live)).toBe("1 overlapping pair(s) now (ignored as press fits)");
    expect(contactLine(live.result!.contacts[0]!, (p) => p.toUpperCase())).toBe("O1 ↔ O2: 1.50 mm³");
    expect(contactSummary({ result: { contacts: [] }, error: null, busy: false })).toBe(
      "No contact at the current pose",
    );
  });

  it("creates a new set and edits a stored one, and answers a refusal", async () => {
    model.start(null);
    model.change({ name: "  Stops " });
    expect(await model.commit()).toBe(true);
    model.start({ id: "cs1", name: "Old", occurrences: ["o1"], method: "bogus" });
    expect(useContactStore.getState().draft).toEqual({
      ...freshContactSet(),
      id: "cs1",
      name: "Old",
      occurrences: ["o1"],
    });
    host.applied = () =>
      ({ ok: false, error: "contact_set.edit is not supported by the mock server" }) as never;
    expect(await model.commit()).toBe(false);
    expect(host.ops).toEqual([
      { op: "contact_set.create", contact_set: { ...freshContactSet(), name: "Stops" } },
      {
        op: "contact_set.edit",
        contact_set: { ...freshContactSet(), id: "cs1", name: "Old", occurrences: ["o1"] },
      },
    ]);
  });
});

describe("saved records in the tree", () => {
  it("names contact sets with their component count or all, dimmed when disabled", () => {
    const doc = {
      contact_sets: [
        { id: "cs1", name: "Stops", occurrences: ["o1", "o2"] },
        { id: "cs2", name: "", occurrences: [], enabled: false },
      ],
    };
    expect(contactSetRows(doc as never)).toEqual([
      { id: "cs1", name: "Stops", extra: "2", dimmed: false },
      { id: "cs2", name: "cs2", extra: "all", dimmed: true },
    ]);
  });
});
