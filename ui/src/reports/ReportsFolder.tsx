// The browser tree's "Reports" section: every report the backend keeps (its
// listing of all reports), so one whose tab was closed can be opened again or
// deleted. Double-click or Enter opens a report; its menu opens or deletes it.
// A backend may keep many thousands, so only the rows in view are drawn, each
// with as much of its title as a row can show.
import { useMemo, useState } from "react";
import { docBrowserState, useBrowserStore } from "../browser/browserStore";
import { matches, normalFilter } from "../browser/filter";
import { Folder, rowKeys } from "../browser/rows";
import { Icon } from "../icons/Icon";
import { useMainStore } from "../store";
import { useReportTabs, type ListedReport } from "../tabs/reports";
import { ContextMenu } from "../ui/Display";
import { BoundaryNotice, ErrorBoundary } from "../ui/ErrorBoundary";
import { MenuItem, MenuSeparator } from "../ui/Menu";
import { useRowWindow } from "../ui/rowWindow";
import { deleteReport, openReport } from "./reportActions";

export const REPORTS_SECTION_TEXTS = {
  section: "Reports",
  menu: (title: string) => "Report " + title,
  open: "Open",
  delete: "Delete",
  untitled: "Report",
  failed: 'The "Reports" section',
} as const;

const FOLDER_KEY = "folder:" + REPORTS_SECTION_TEXTS.section;

export const REPORT_ROW_HEIGHT = 24;
/** Rows the section shows before it scrolls on its own. */
const ROWS_IN_VIEW = 12;
/**
 * A row shows no more of a title than it can hold, and its tooltip the title whole up to
 * TIP_CHARACTERS: a text laid out costs time by its length, drawn or not, and a tooltip of a
 * megabyte stalls the desktop's tooltip window.
 */
export const ROW_CHARACTERS = 200;
export const TIP_CHARACTERS = 1000;

/** The text cut to n UTF-16 units, never inside a surrogate pair, with "…" when it was longer. */
export function cutTitle(text: string, n: number): string {
  if (text.length <= n) return text;
  const end = /[\uD800-\uDBFF]/.test(text[n - 1]) ? n - 1 : n;
  return text.slice(0, end) + "…";
}

const titleOf = (report: ListedReport) =>
  cutTitle(report.title, ROW_CHARACTERS) || REPORTS_SECTION_TEXTS.untitled;

interface Menu {
  x: number;
  y: number;
  report: ListedReport;
}

function ReportRow({ report, onMenu }: { report: ListedReport; onMenu: (x: number, y: number) => void }) {
  const open = () => void openReport(report.report_id);
  const keys = rowKeys(() => {}, onMenu);
  return (
    <li
      data-report-row={report.report_id}
      className="flex items-center gap-1 px-1"
      style={{ height: REPORT_ROW_HEIGHT }}
    >
      <Icon name="report" size={14} />
      <button
        type="button"
        title={cutTitle(report.title, TIP_CHARACTERS) || undefined}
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

/** The rows in view of a long list, in a box that scrolls once it holds more than ROWS_IN_VIEW. */
function ReportRows({ shown, onMenu }: { shown: ListedReport[]; onMenu: (menu: Menu) => void }) {
  const { ref, onScroll, start, end, before, after } = useRowWindow<HTMLUListElement>(
    shown.length,
    REPORT_ROW_HEIGHT,
  );
  return (
    <li>
      <ul
        ref={ref}
        onScroll={onScroll}
        data-report-rows=""
        className="overflow-y-auto"
        style={{ maxHeight: ROWS_IN_VIEW * REPORT_ROW_HEIGHT }}
      >
        {before > 0 ? <li role="presentation" style={{ height: before }} /> : null}
        {shown.slice(start, end).map((report) => (
          <ReportRow key={report.report_id} report={report} onMenu={(x, y) => onMenu({ x, y, report })} />
        ))}
        {after > 0 ? <li role="presentation" style={{ height: after }} /> : null}
      </ul>
    </li>
  );
}

/**
 * The section fails on its own: the rest of the tree and the window stay, and the next listing
 * draws it anew.
 */
export function ReportsFolder() {
  const listed = useReportTabs((s) => s.listed);
  return (
    <ErrorBoundary
      resetKey={listed}
      fallback={(error, reset) => (
        <li>
          <BoundaryNotice what={REPORTS_SECTION_TEXTS.failed} error={error} onRetry={reset} />
        </li>
      )}
    >
      <ListedReports listed={listed} />
    </ErrorBoundary>
  );
}

function ListedReports({ listed }: { listed: ListedReport[] }) {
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
        <ReportRows shown={shown} onMenu={setMenu} />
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
