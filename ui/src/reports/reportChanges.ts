// How a `report.changed` notification changes the open report tabs. A change
// never pulls a report to the front while the user is busy, and a report the
// user is not looking at is marked as changed instead.

import type { ReportAnswer } from "../backend";
import type { OpenReports, ReportTab } from "../tabs/reports";

/** A report as the backend sends it. */
export type ReportRecord = ReportAnswer;

/** The tab fields a report record gives. */
export function tabFields(report: ReportRecord): Omit<ReportTab, "agentEdited" | "scroll"> {
  return {
    id: report.report_id,
    title: report.title ?? "",
    html: report.html ?? "",
    docId: report.doc_id ?? null,
    sessionId: report.session_id ?? null,
    by: report.by ?? null,
    revision: report.revision ?? 0,
  };
}

/** The open reports after the change; the same object when nothing changes. */
export function applyReportChange(
  state: OpenReports,
  event: string,
  report: ReportRecord,
  userBusy: boolean,
): OpenReports {
  const index = state.reports.findIndex((r) => r.id === report.report_id);
  if (event === "close" || event === "delete") {
    if (index < 0) return state;
    return {
      reports: state.reports.filter((_, i) => i !== index),
      front: state.front === report.report_id ? null : state.front,
    };
  }
  if (typeof report.html !== "string") return state;
  if (index >= 0) {
    const tab = state.reports[index];
    if ((report.revision ?? 0) < tab.revision) return state;
    const reports = [...state.reports];
    reports[index] = {
      ...tab,
      ...tabFields(report),
      scroll: tab.scroll,
      agentEdited: state.front === tab.id ? tab.agentEdited : true,
    };
    return { reports, front: state.front };
  }
  const agentEdited = event === "update" || userBusy;
  const tab: ReportTab = { ...tabFields(report), agentEdited, scroll: { x: 0, y: 0 } };
  return { reports: [...state.reports, tab], front: agentEdited ? state.front : tab.id };
}
