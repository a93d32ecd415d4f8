import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../desktop/testing";
import { resultsOpener, studyLinkOpener } from "../registry/ports";
import type { Document } from "../schema";
import { BackendSession, registerSessionService, resetTabsStore, useTabsStore } from "../session";
import { RpcFailure, ScriptedBackend } from "../session/scriptedBackend";
import { mainState, resetMainStore, clearSliceRegistry } from "../store";
import { initialReportTabs, reportTabsState, useReportTabs } from "../tabs/reports";
import {
  deleteReport,
  exportReportHtml,
  followLink,
  openReport,
  REPORT_TEXTS,
  setUrlConfirm,
} from "./reportActions";
import type { ReportRecord } from "./reportChanges";
import { parseReportLink } from "./reportLinks";
import { startReports } from "./reportService";

/** A backend that keeps reports: some open, some closed, one per document or none. */
class ReportsBackend extends ScriptedBackend {
  readonly reports = new Map<string, ReportRecord & { open: boolean }>();

  constructor() {
    super();
    const get = (p: Record<string, unknown>) => {
      const report = this.reports.get(String(p.report_id));
      if (!report) throw new RpcFailure({ code: -32004, message: "no report " + String(p.report_id) });
      return report;
    };
    this.handlers.set("report.list", (p) => ({
      reports: [...this.reports.values()]
        .filter((r) => p.all === true || r.open)
        .map((r) => ({ report_id: r.report_id, doc_id: r.doc_id ?? null, title: r.title })),
    }));
    this.handlers.set("report.get", get);
    this.handlers.set("report.reopen", (p) => ({ ...get(p), open: true }));
    this.handlers.set("report.close", (p) => void (get(p).open = false));
    this.handlers.set("report.delete", (p) => void (get(p) && this.reports.delete(String(p.report_id))));
  }

  add(id: string, docId: string | null, open = true): void {
    this.reports.set(id, {
      report_id: id,
      title: "Report " + id,
      html: "<p>" + id + "</p>",
      doc_id: docId,
      revision: 1,
      open,
    });
  }
}

/** Waits for a state that, once reached, stays; the bound only ends a hung run. */
const eventually = (check: () => void) => vi.waitFor(check, { timeout: 20_000, interval: 5 });

let backend: ReportsBackend;
let session: BackendSession;
let shell: FakeShell | null = null;
let unregister: () => void;

async function start(setup: (b: ReportsBackend) => void = () => {}): Promise<void> {
  backend = new ReportsBackend();
  setup(backend);
  session = new BackendSession({ transport: backend.transport() });
  await session.start();
}

const ids = () => reportTabsState().reports.map((r) => r.id);
const toasts = () => mainState().toasts.map((t) => t.text);
const listings = () =>
  backend.calls.filter((c) => c.method === "report.list" && c.params.all === true).length;

beforeEach(() => {
  resetMainStore();
  resetTabsStore();
  clearSliceRegistry();
  useReportTabs.setState(initialReportTabs());
  vi.spyOn(console, "warn").mockImplementation(() => {});
  unregister = registerSessionService("reports", startReports);
});

afterEach(() => {
  session?.stop();
  shell?.remove();
  shell = null;
  unregister();
  vi.restoreAllMocks();
});

describe("reports of a session", () => {
  it("open the open reports of the shown documents behind them, skip a failing one, then list all", async () => {
    await start((b) => {
      b.add("free", null);
      b.add("closed", null, false);
      b.add("broken", null);
      b.handlers.set("report.get", (p, self) => {
        if (p.report_id === "broken") throw new RpcFailure({ code: -32603, message: "boom" });
        return (self as ReportsBackend).reports.get(String(p.report_id)) ?? {};
      });
    });
    await eventually(() => expect(listings()).toBe(1));
    expect(ids()).toEqual(["free"]);
    expect(reportTabsState().front).toBeNull();
    expect(reportTabsState().listed.map((r) => r.report_id)).toEqual(["free", "closed", "broken"]);
  });

  it("load a document's reports when its tab opens", async () => {
    await start();
    await eventually(() => expect(listings()).toBe(1));
    const doc = backend.addDoc("Bracket");
    backend.add("r-doc", doc.doc_id);
    await useTabsStore
      .getState()
      .openTab(doc.doc_id, doc.document as unknown as Document, { background: true });
    await eventually(() => expect(ids()).toEqual(["r-doc"]));
    await eventually(() => expect(listings()).toBe(2));
  });

  it("are switched off by a backend that does not offer them", async () => {
    await start((b) => b.handlers.delete("report.list"));
    await eventually(() => expect(reportTabsState().offered).toBe(false));
    expect(backend.count("report.list")).toBe(1);
    const doc = backend.addDoc("Bracket");
    await useTabsStore
      .getState()
      .openTab(doc.doc_id, doc.document as unknown as Document, { background: true });
    backend.notify("report.changed", {
      event: "open",
      report: { report_id: "n", html: "<p>n</p>", revision: 1 },
    });
    await eventually(() => expect(ids()).toEqual(["n"]));
    expect(backend.count("report.list")).toBe(1);
  });

  it("read each listed entry into its shape: one without an id, or with one listed before, is left out", async () => {
    const hostile = [
      null,
      "r-text",
      ["r-list"],
      { title: "no id" },
      { report_id: 7, title: "number id" },
      { report_id: "", title: "empty id" },
      { report_id: "obj", title: { text: "x" }, doc_id: {} },
      { report_id: "good", title: "Good", doc_id: "doc-1", html: 5 },
      { report_id: "good", title: "Again" },
      { report_id: "null-doc", title: ["a"], doc_id: null },
    ];
    await start((b) => {
      // Not the table's shape, on purpose.
      b.handlers.set("report.list", () => ({ reports: hostile }) as never);
      b.handlers.set("report.get", (p) => ({ report_id: p.report_id, html: "<p></p>", revision: 1 }));
    });
    await eventually(() => expect(listings()).toBe(1));
    expect(reportTabsState().listed).toEqual([
      { report_id: "obj", doc_id: null, title: "" },
      { report_id: "good", doc_id: "doc-1", title: "Good" },
      { report_id: "null-doc", doc_id: null, title: "" },
    ]);
    // The start-up's listing is read the same way: the reports of no document and of the open one
    // ("doc-1") open behind it.
    expect(ids()).toEqual(["obj", "good", "null-doc"]);
  });

  it("follow report.changed: a new report comes to front unless the user is busy", async () => {
    await start();
    await eventually(() => expect(listings()).toBe(1));
    const changed = (event: string, id: string, revision = 1) =>
      backend.notify("report.changed", {
        event,
        report: { report_id: id, title: id, html: "<p>" + id + "</p>", revision },
      });
    changed("open", "a");
    await eventually(() => expect(reportTabsState().front).toBe("a"));
    mainState().openDialog({ kind: "feature" });
    changed("open", "b");
    await eventually(() => expect(ids()).toEqual(["a", "b"]));
    expect(reportTabsState().front).toBe("a");
    expect(reportTabsState().reports[1].agentEdited).toBe(true);
    changed("delete", "a");
    await eventually(() => expect(ids()).toEqual(["b"]));
    expect(reportTabsState().front).toBeNull();
  });

  it("read a changed report into its shape: members of another type are left out", async () => {
    await start();
    await eventually(() => expect(listings()).toBe(1));
    backend.notify("report.changed", {
      event: "open",
      report: {
        report_id: "odd",
        title: { text: "x" },
        html: "<p>odd</p>",
        doc_id: {},
        by: [],
        revision: "2",
      },
    });
    await eventually(() => expect(ids()).toEqual(["odd"]));
    const [tab] = reportTabsState().reports;
    expect([typeof tab.title, tab.docId, tab.by, tab.revision]).toEqual(["string", null, null, 0]);
  });

  it("mark a document edited in the shell when one of its reports changes", async () => {
    shell = installFakeShell();
    await start();
    await eventually(() => expect(listings()).toBe(1));
    const docId = mainState().docId!;
    expect(useTabsStore.getState().findTab(docId)?.dirty).toBe(false);
    backend.notify("report.changed", {
      event: "update",
      report: { report_id: "r", doc_id: docId, title: "R", html: "<p>r</p>", revision: 2 },
    });
    await eventually(() => expect(useTabsStore.getState().findTab(docId)?.dirty).toBe(true));
  });
});

describe("report actions", () => {
  it("reopen a report in front, or say why not", async () => {
    await start((b) => b.add("old", null, false));
    await eventually(() => expect(listings()).toBe(1));
    await openReport("old");
    expect(reportTabsState().front).toBe("old");
    await openReport("gone");
    expect(toasts()).toContain(REPORT_TEXTS.openFailed("no report gone"));
  });

  it("delete a report with its tab and listing entry, marking its document in the shell", async () => {
    shell = installFakeShell();
    await start();
    const docId = mainState().docId!;
    backend.add("r", docId);
    reportTabsState().open({ id: "r", title: "R", html: "<p>r</p>", docId, revision: 1 });
    await deleteReport("r");
    expect(ids()).toEqual([]);
    expect(reportTabsState().listed.some((r) => r.report_id === "r")).toBe(false);
    expect(useTabsStore.getState().findTab(docId)?.dirty).toBe(true);
    await deleteReport("r");
    expect(toasts()).toContain(REPORT_TEXTS.deleteFailed("no report r"));
  });

  it("export a report as an HTML file under its title, through the shell", async () => {
    shell = installFakeShell({ "plugin:dialog|save": "/home/ana/Q3 stress strain.html" });
    await start((b) => b.add("q3", null));
    await eventually(() => expect(ids()).toEqual(["q3"]));
    reportTabsState().open({ ...reportTabsState().reports[0], title: "Q3: stress/strain" });
    await exportReportHtml("q3");
    const dialog = shell.argsOf("plugin:dialog|save")[0] as { options: { defaultPath: string } };
    expect(dialog.options.defaultPath).toBe("Q3 stress strain.html");
    const write = shell.calls.find((c) => c.cmd === "plugin:fs|write_file")!;
    const text = new TextDecoder().decode(write.args as Uint8Array);
    expect(text).toContain("<title>Q3: stress/strain</title>");
    expect(text).toContain('var TALVO_MODE = "file";');
    expect(toasts()).toContain("Exported /home/ana/Q3 stress strain.html");
  });

  it("follow links: a study not in the document, results of a missing study, and a web page", async () => {
    shell = installFakeShell();
    await start();
    const tab = { docId: null };
    const opened: string[] = [];
    const stops = [
      studyLinkOpener.fill((link) => void opened.push(link)),
      resultsOpener.fill((study) => void opened.push("results:" + study)),
    ];
    try {
      await followLink(tab, parseReportLink("kelda://fea/st1/solver.nlgeom")!);
      await followLink(tab, parseReportLink("kelda://fea-results/st9")!);
      expect(toasts()).toEqual([REPORT_TEXTS.noSetting, REPORT_TEXTS.noStudy("st9")]);
      const document = mainState().document!;
      mainState().set({ document: { ...document, fea_studies: [{ id: "st1", analysis: "static" }] } });
      await followLink(tab, parseReportLink("kelda://fea/st1/solver.nlgeom")!);
      await followLink(tab, parseReportLink("kelda://fea-results/st1/von_mises")!);
      expect(opened).toEqual(["kelda://fea/st1/solver.nlgeom", "results:st1"]);
    } finally {
      for (const stop of stops) stop();
    }
    // The test's runtime cannot tell a click from a script: the user is asked first.
    const asked: string[] = [];
    setUrlConfirm(async (url) => (asked.push(url), asked.length === 1));
    await followLink(tab, parseReportLink("https://example.com/a")!, true);
    await followLink(tab, parseReportLink("https://example.com/b")!, true);
    // Nor is a link opened or asked about while the focus is not in the report.
    await followLink(tab, parseReportLink("https://example.com/c")!, false);
    expect(asked).toEqual(["https://example.com/a", "https://example.com/b"]);
    expect(shell.argsOf("open_url")).toEqual([{ url: "https://example.com/a" }]);
  });

  it("open the document a link names before acting, and stop when it cannot be opened", async () => {
    await start();
    const other = backend.addDoc("Other");
    await followLink({ docId: null }, parseReportLink("kelda://doc/" + other.doc_id)!);
    expect(mainState().docId).toBe(other.doc_id);
    expect(useTabsStore.getState().findTab(other.doc_id)).toBeDefined();
    await followLink({ docId: null }, parseReportLink("kelda://select/face-1?doc=nowhere")!);
    expect(toasts()).toEqual([REPORT_TEXTS.docFailed("no document nowhere")]);
    expect(mainState().docId).toBe(other.doc_id);
  });
});
