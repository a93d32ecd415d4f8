// The browser tree's "Reports" section: every report the backend keeps (its
// listing of all reports), so one whose tab was closed can be opened again or
// deleted. Double-click or Enter opens a report; its menu opens or deletes it.
import { useMemo, useState } from "react";
import { docBrowserState, useBrowserStore } from "../browser/browserStore";
import { matches, normalFilter } from "../browser/filter";
import { Folder, rowKeys } from "../browser/rows";
import { Icon } from "../icons/Icon";
import { useMainStore } from "../store";
import { useReportTabs, type ListedReport } from "../tabs/reports";
import { ContextMenu } from "../ui/Display";
import { MenuItem, MenuSeparator } from "../ui/Menu";
import { deleteReport, openReport } from "./reportActions";

export const REPORTS_SECTION_TEXTS = {
  section: "Reports",
  menu: (title: string) => "Report " + title,
  open: "Open",
  delete: "Delete",
  untitled: "Report",
} as const;

const FOLDER_KEY = "folder:" + REPORTS_SECTION_TEXTS.section;

const titleOf = (report: ListedReport) => report.title || REPORTS_SECTION_TEXTS.untitled;

interface Menu {
  x: number;
  y: number;
  report: ListedReport;
}

function ReportRow({ report, onMenu }: { report: ListedReport; onMenu: (x: number, y: number) => void }) {
  const open = () => void openReport(report.report_id);
  const keys = rowKeys(() => {}, onMenu);
  return (
    <li data-report-row={report.report_id} className="flex items-center gap-1 px-1 py-0.5">
      <Icon name="report" size={14} />
      <button
        type="button"
        className="zorvi-body-s min-w-0 flex-1 truncate text-left"
        onDoubleClick={open}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            open();
          } else keys(event);
        }}
        onContextMenu={(event) => {
          event.preventDefault();
          onMenu(event.clientX, event.clientY);
        }}
      >
        {titleOf(report)}
      </button>
    </li>
  );
}

export function ReportsFolder() {
  const listed = useReportTabs((s) => s.listed);
  const docId = useMainStore((s) => s.docId);
  const filter = useBrowserStore((s) => normalFilter(docBrowserState(s.docs, docId).filter));
  const shown = useMemo(() => listed.filter((r) => matches(filter, r.title)), [listed, filter]);
  const [menu, setMenu] = useState<Menu | null>(null);
  if (shown.length === 0) return null;
  const close = () => setMenu(null);
  return (
    <>
      <li role="separator" className="my-1 border-t border-hairline" />
      <Folder folderKey={FOLDER_KEY} label={REPORTS_SECTION_TEXTS.section} count={shown.length} openAtStart>
        {shown.map((report) => (
          <ReportRow key={report.report_id} report={report} onMenu={(x, y) => setMenu({ x, y, report })} />
        ))}
      </Folder>
      {menu ? (
        <ContextMenu
          x={menu.x}
          y={menu.y}
          label={REPORTS_SECTION_TEXTS.menu(titleOf(menu.report))}
          onClose={close}
        >
          <MenuItem
            id="open"
            onAction={() => {
              close();
              void openReport(menu.report.report_id);
            }}
          >
            {REPORTS_SECTION_TEXTS.open}
          </MenuItem>
          <MenuSeparator />
          <MenuItem
            id="delete"
            className="text-danger"
            onAction={() => {
              close();
              void deleteReport(menu.report.report_id);
            }}
          >
            {REPORTS_SECTION_TEXTS.delete}
          </MenuItem>
        </ContextMenu>
      ) : null}
    </>
  );
}
