// The reports part of a backend session: at start the open reports of the
// documents shown come up as tabs (behind the document), `report.changed`
// updates them, and the listing follows the tabs and the connection. A backend
// that offers no reports is asked nothing more.

import { call, readReport, rpc, type ListedReport } from "../backend";
import { isDesktop } from "../desktop/bridge";
import { isUserBusy } from "../registry/userBusy";
import { isRecord } from "../base/json";
import { type BackendSession, useTabsStore } from "../session";
import { notOffered, reportTabsState } from "../tabs/reports";
import { applyReportChange, tabFields } from "./reportChanges";
import { watchFields } from "../base/watchFields";

/** The events that change a document's reports, which are saved with it. */
const EDITING_EVENTS = new Set(["open", "update", "delete"]);

/** "" stands for the reports without a document. */
const NO_DOCUMENT = "";
const docKey = (docId: string | null | undefined) => docId ?? NO_DOCUMENT;

export function startReports(session: BackendSession): () => void {
  const { client } = session;
  reportTabsState().setOffered(true);
  reportTabsState().setListed([]);
  let stopped = false;
  const loaded = new Set<string>();

  /** Opens, behind the document, the listed reports of documents not loaded yet. */
  async function load(docIds: readonly string[]): Promise<void> {
    const wanted = docIds.filter((d) => !loaded.has(d));
    if (wanted.length === 0 || !reportTabsState().offered) return;
    for (const d of wanted) loaded.add(d);
    let listed: ListedReport[];
    try {
      listed = (await call(client, rpc.report.list, {})).reports;
    } catch (error) {
      for (const d of wanted) loaded.delete(d);
      if (notOffered(error)) reportTabsState().setOffered(false);
      else console.warn("report.list failed", error);
      return;
    }
    for (const entry of listed) {
      if (stopped) return;
      if (!wanted.includes(docKey(entry.doc_id))) continue;
      if (reportTabsState().reports.some((r) => r.id === entry.report_id)) continue;
      try {
        const report = await call(client, rpc.report.get, { report_id: entry.report_id });
        if (!stopped && !reportTabsState().reports.some((r) => r.id === report.report_id))
          reportTabsState().open(tabFields(report), true);
      } catch (error) {
        console.warn("report.get failed", entry.report_id, error);
      }
    }
  }

  const tabDocs = () => useTabsStore.getState().tabs.map((t) => t.docId);

  async function start(): Promise<void> {
    await load([NO_DOCUMENT, ...tabDocs()]);
    if (!stopped) await reportTabsState().refreshListing();
  }

  function onChanged(params: unknown): void {
    if (!isRecord(params) || !isRecord(params.report) || typeof params.report.report_id !== "string") return;
    const event = String(params.event ?? "");
    const report = readReport(params.report);
    reportTabsState().setOpen(applyReportChange(reportTabsState(), event, report, isUserBusy()));
    if (isDesktop() && EDITING_EVENTS.has(event) && report.doc_id)
      useTabsStore.getState().markEdited(report.doc_id);
    void reportTabsState().refreshListing();
  }

  const stops = [
    client.on("report.changed", onChanged),
    client.onReconnect(() => void reportTabsState().refreshListing()),
    watchFields(useTabsStore, ["tabs"], (state, before) => {
      const open = new Set(state.tabs.map((t) => t.docId));
      for (const d of [...loaded]) if (d !== NO_DOCUMENT && !open.has(d)) loaded.delete(d);
      void load(state.tabs.map((t) => t.docId)).then(() => {
        if (state.tabs.length !== before.tabs.length) void reportTabsState().refreshListing();
      });
    }),
  ];
  void start();
  return () => {
    stopped = true;
    for (const stop of stops) stop();
  };
}
