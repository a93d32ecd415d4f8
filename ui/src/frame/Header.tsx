// The header: one 40 px row (browser toggle or product name, File, the
// document name, the workspaces, undo and redo, the actions), then the ribbon.
import { Bot, Ellipsis, PanelLeft } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { runCommand } from "../registry/commands";
import { labelOf } from "../registry/commandTypes";
import { command } from "../registry/commands";
import { useMainStore, useFrameStore, type PanelId, type LayoutClass } from "../store";
import { Button, IconToggle } from "../ui/Button";
import { Badge, Spinner } from "../ui/Feedback";
import { Menu, MenuItem, MenuPopover, MenuSection, MenuTrigger } from "../ui/Menu";
import { Tip } from "../ui/Tooltip";
import { CommandButton, CommandItem, CommandToggle } from "../ui/CommandControls";
import { DocumentName } from "./DocumentName";
import { FileMenu } from "./FileMenu";
import { RibbonStrip } from "./RibbonStrip";
import { useCommandState } from "../ui/useCommand";
import { Workspaces } from "./Workspaces";
import { NotesToggle } from "../notes/NotesToggle";
import { AssistantToggle } from "../assistant/AssistantToggle";

const PHONE_PANELS: [string, PanelId | "review"][] = [
  ["panel.review", "review"],
  ["panel.versions", "versions"],
  ["panel.notes", "notes"],
  ["panel.assistant", "assistant"],
];

function useChangeSetCount(): number {
  return useMainStore((s) => Object.keys(s.changeSets).length);
}

function MoreActions() {
  useCommandState();
  const count = useChangeSetCount();
  const reviewOpen = useMainStore((s) => s.reviewOpen);
  const panels = useFrameStore(useShallow((s) => s.panels));
  const open = PHONE_PANELS.filter(([, id]) => (id === "review" ? reviewOpen : panels[id])).map(
    ([cmd]) => cmd,
  );
  return (
    <MenuTrigger>
      <Tip tip="Panels, theme, settings">
        <Button intent="ghost" size="sq-md" aria-label="More actions" className="relative">
          <Ellipsis size={18} aria-hidden />
          {count > 0 ? (
            <span className="absolute -top-0.5 -right-0.5 rounded-full bg-action px-1 text-[10px] text-on-action">
              {count}
            </span>
          ) : null}
        </Button>
      </Tip>
      <MenuPopover placement="bottom end">
        <Menu aria-label="More actions">
          <MenuSection title="Document">
            <CommandItem id="file.save" />
          </MenuSection>
          <MenuSection
            title="Panels"
            selectionMode="multiple"
            selectedKeys={open}
            onSelectionChange={(keys) => {
              if (keys === "all") return;
              for (const [id] of PHONE_PANELS) if (keys.has(id) !== open.includes(id)) runCommand(id);
            }}
          >
            {PHONE_PANELS.map(([id]) => (
              <MenuItem key={id} id={id}>
                {id === "panel.review" ? "Change sets (" + count + ")" : labelOf(command(id)!)}
              </MenuItem>
            ))}
          </MenuSection>
          <MenuSection title="View">
            <CommandItem id="view.theme" />
            <CommandItem id="view.settings" />
          </MenuSection>
        </Menu>
      </MenuPopover>
    </MenuTrigger>
  );
}

function HeaderActions() {
  const count = useChangeSetCount();
  const reviewOpen = useMainStore((s) => s.reviewOpen);
  const panels = useFrameStore(useShallow((s) => s.panels));
  return (
    <>
      <CommandButton id="file.save" />
      <CommandToggle id="panel.review" selected={reviewOpen} label={"Review change sets (" + count + ")"}>
        {count > 0 ? <Badge intent="ai">{count}</Badge> : null}
      </CommandToggle>
      <CommandToggle id="panel.versions" selected={panels.versions} />
      <NotesToggle />
      <AssistantToggle icon={<Bot size={18} strokeWidth={1.75} />} />
      <CommandButton id="view.theme" />
      <CommandButton id="view.settings" />
    </>
  );
}

export function Header({ layout, workspaceTabs }: { layout: LayoutClass; workspaceTabs: boolean }) {
  const drawerOpen = useFrameStore((s) => s.drawerOpen);
  const fileBusy = useFrameStore((s) => s.fileBusy);
  const fileProgress = useFrameStore((s) => s.fileProgress);
  const phone = layout === "phone";
  return (
    <header className="flex shrink-0 flex-col bg-surface">
      <div className="flex h-10 min-w-0 items-center gap-1 px-2">
        {layout === "desktop" ? (
          <span className="zorvi-display-s px-2 tracking-wide text-fg select-none">Talvo</span>
        ) : (
          <IconToggle
            icon={<PanelLeft size={18} strokeWidth={1.75} />}
            label="Browser"
            tip="Show the browser"
            isSelected={drawerOpen}
            onChange={() => runCommand("view.browser")}
          />
        )}
        <FileMenu />
        {fileBusy !== null ? (
          <span className="zorvi-caption flex items-center gap-1.5 whitespace-nowrap text-fg-subtle">
            <Spinner size={14} label="Working" />
            {fileBusy + "…"}
            {fileProgress ? (
              <span data-testid="file-progress" className="tabular-nums">
                {fileProgress}
              </span>
            ) : null}
          </span>
        ) : null}
        <DocumentName hidden={phone} />
        <Workspaces asTabs={workspaceTabs} />
        <div className="flex-1" />
        <CommandButton id="doc.undo" />
        <CommandButton id="doc.redo" />
        {phone ? <MoreActions /> : <HeaderActions />}
      </div>
      <RibbonStrip />
    </header>
  );
}
