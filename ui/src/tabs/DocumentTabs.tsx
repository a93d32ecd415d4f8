// The tabs above the viewport: one per open document, then one per open
// report, shown once there are two or more. Names are rendered as text only.
import { useState, type DragEvent } from "react";
import { X } from "lucide-react";
import { CommandItem } from "../ui/CommandControls";
import { fillSlot } from "../registry/slots";
import { Icon } from "../icons/Icon";
import { ContextMenu } from "../ui/Display";
import { MenuSeparator } from "../ui/Menu";
import { type ReportTab as Report, useReportTabs } from "./reports";
import { currentSession, tabTitle, useTabsStore, type Tab } from "../session";
import { useMainStore } from "../store";
import { cx } from "../ui/cx";
import { IconButton } from "../ui/Button";
import { command } from "../registry/commands";
import { hintWithKeys } from "../registry/keyboard";

const closeTip = () => hintWithKeys("Close", command("tabs.close")?.keys);

export const TAB_TYPE = "application/x-talvo-tab";
export const REPORT_TAB_TYPE = "application/x-talvo-report-tab";

/** Whether the strip shows: documents and reports together number two or more. */
export const showsTabs = (documents: number, reports: number) => documents + reports >= 2;

function DocumentTab({ tab, index, shown }: { tab: Tab; index: number; shown: boolean }) {
  // The shown document's name follows the store.
  useMainStore((s) => (shown ? s.document?.name : null));
  const [renaming, setRenaming] = useState(false);
  const title = tabTitle(tab);
  const store = useTabsStore.getState;
  const close = () => void store().closeTab(tab.docId);
  return (
    <div
      role="tab"
      aria-selected={shown}
      tabIndex={shown ? 0 : -1}
      draggable
      onDragStart={(event) => event.dataTransfer.setData(TAB_TYPE, tab.docId)}
      onDragOver={(event: DragEvent) => event.dataTransfer.types.includes(TAB_TYPE) && event.preventDefault()}
      onDrop={(event) => {
        const docId = event.dataTransfer.getData(TAB_TYPE);
        if (docId && docId !== tab.docId) store().moveTab(docId, index);
      }}
      onClick={() => {
        if (shown) return;
        useReportTabs.getState().showDocument();
        if (tab.docId !== useMainStore.getState().docId) void store().switchTab(tab.docId);
      }}
      onAuxClick={(event) => event.button === 1 && close()}
      onDoubleClick={() => setRenaming(true)}
      className={cx(
        "zorvi-nav flex h-8 max-w-56 shrink-0 cursor-default items-center gap-1.5 border-b-2 px-2 text-fg-muted",
        shown ? "border-signal text-fg" : "border-transparent",
      )}
    >
      {renaming ? (
        <input
          aria-label="Document name"
          autoFocus
          defaultValue={title}
          onKeyDown={(event) => {
            if (event.key === "Escape") setRenaming(false);
            if (event.key !== "Enter") return;
            setRenaming(false);
            void currentSession()?.rename(event.currentTarget.value, tab.docId);
          }}
          onBlur={(event) => {
            setRenaming(false);
            if (event.currentTarget.value.trim() !== title)
              void currentSession()?.rename(event.currentTarget.value, tab.docId);
          }}
          className="zorvi-body-s w-32 rounded-mark border border-control bg-surface px-1"
        />
      ) : (
        <span className="truncate">{title}</span>
      )}
      {tab.dirty ? (
        <span role="img" aria-label="unsaved changes" className="size-1.5 rounded-full bg-fg-muted" />
      ) : null}
      {tab.agentEdited ? (
        <span role="img" aria-label="edited by an agent" className="size-1.5 rounded-full bg-ai" />
      ) : null}
      <IconButton
        icon={<X size={12} />}
        label={"Close " + title}
        tip={closeTip()}
        size="sq-xs"
        onPress={close}
      />
    </div>
  );
}

function ReportTab({ report, index, shown }: { report: Report; index: number; shown: boolean }) {
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const reports = useReportTabs.getState;
  const close = () => reports().close(report.id);
  return (
    <div
      role="tab"
      aria-selected={shown}
      tabIndex={shown ? 0 : -1}
      draggable
      onDragStart={(event) => event.dataTransfer.setData(REPORT_TAB_TYPE, report.id)}
      onDragOver={(event: DragEvent) =>
        event.dataTransfer.types.includes(REPORT_TAB_TYPE) && event.preventDefault()
      }
      onDrop={(event) => {
        const id = event.dataTransfer.getData(REPORT_TAB_TYPE);
        if (id && id !== report.id) reports().move(id, index);
      }}
      onClick={() => !shown && reports().bringToFront(report.id)}
      onAuxClick={(event) => event.button === 1 && close()}
      onContextMenu={(event) => {
        event.preventDefault();
        reports().setMenuReport(report.id);
        setMenu({ x: event.clientX, y: event.clientY });
      }}
      className={cx(
        "zorvi-nav flex h-8 max-w-56 shrink-0 cursor-default items-center gap-1.5 border-b-2 px-2 text-fg-muted",
        shown ? "border-signal text-fg" : "border-transparent",
      )}
    >
      <Icon name="report" size={14} />
      <span className="truncate">{report.title}</span>
      {report.agentEdited ? (
        <span role="img" aria-label="updated by the assistant" className="size-1.5 rounded-full bg-ai" />
      ) : null}
      <IconButton
        icon={<X size={12} />}
        label={"Close " + report.title}
        tip={closeTip()}
        size="sq-xs"
        onPress={close}
      />
      {menu ? (
        <ContextMenu x={menu.x} y={menu.y} label={"Report " + report.title} onClose={() => setMenu(null)}>
          {report.pdf ? (
            <CommandItem id="report.savePdf" />
          ) : (
            <>
              <CommandItem id="report.exportHtml" />
              <CommandItem id="report.exportPdf" />
            </>
          )}
          <MenuSeparator />
          <CommandItem id="report.close" />
        </ContextMenu>
      ) : null}
    </div>
  );
}

export function DocumentTabs() {
  const tabs = useTabsStore((s) => s.tabs);
  const reports = useReportTabs((s) => s.reports);
  const front = useReportTabs((s) => s.front);
  const shownId = useMainStore((s) => s.docId);
  if (!showsTabs(tabs.length, reports.length)) return null;
  return (
    <div
      role="tablist"
      aria-label="Documents"
      className="zorvi-scrollbar-apart flex overflow-x-auto border-b border-hairline px-1"
    >
      {tabs.map((tab, index) => (
        <DocumentTab
          key={tab.docId}
          tab={tab}
          index={index}
          shown={front === null && tab.docId === shownId}
        />
      ))}
      {reports.map((report, index) => (
        <ReportTab key={report.id} report={report} index={index} shown={front === report.id} />
      ))}
    </div>
  );
}

export const installTabs = () => fillSlot("tabs", DocumentTabs);
