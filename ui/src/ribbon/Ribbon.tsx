// The ribbon: a workspace's panels, each with its families' buttons and a
// caption menu of all its tools. Every button and menu entry reads the one
// command record of its tool, and redraws when that record's state changes:
// a family when which of its tools shows or whether all are disabled does.
import type { ComponentType } from "react";
import { createElement } from "react";
import { ChevronDown } from "lucide-react";
import { command, isEnabled, runCommand } from "../registry/commands";
import { chordText } from "../registry/keyboard";
import { labelOf } from "../registry/commandTypes";
import type { ToolCommand } from "./toolRecords";
import { useCommandValue } from "../ui/useCommand";
import { Icon } from "../icons/Icon";
import { Button, ToggleButton } from "../ui/Button";
import { cx } from "../ui/cx";
import { Menu, MenuItem, MenuPopover, MenuSection, MenuTrigger } from "../ui/Menu";
import { RIBBON_TOOLTIP_DELAY, Tip } from "../ui/Tooltip";
import { assembleRibbon, currentCommand, menuHint, type ShownFamily, type ShownPanel } from "./assemble";
import type { RibbonWorkspace } from "./catalogue";
import { rememberTool, useLastUsedStore } from "./lastUsed";

export interface RibbonProps {
  workspace: RibbonWorkspace;
  /** Ribbon id -> command id. */
  tools: ReadonlyMap<string, string>;
  /** Extra panel contents by panel label. */
  slots?: Readonly<Record<string, ComponentType>>;
}

const record = (id: string) => command(id) as ToolCommand | undefined;
const isOn = (id: string) => record(id)?.selected?.() === true;
const shortcutOf = (tool: ToolCommand) => {
  const key = tool.keys?.[0];
  return key ? chordText(key.chord) : undefined;
};

/** Runs a tool from a button or menu; a toggle chosen from a menu only ever turns on. */
function activate(commandId: string, fromMenu: boolean): void {
  if (fromMenu && isOn(commandId)) return;
  runCommand(commandId);
}

function ToolButton({
  commandId,
  size,
  onUse,
}: {
  commandId: string;
  size: "large" | "small" | "icon";
  onUse(): void;
}) {
  const { tool, label, enabled, selected } = useCommandValue(() => {
    const tool = record(commandId);
    return {
      tool,
      label: tool ? labelOf(tool) : "",
      enabled: isEnabled(commandId),
      selected: tool?.selected?.() === true,
    };
  });
  if (!tool) return null;
  const icon = <Icon name={tool.icon ?? label} size={size === "large" ? 22 : 16} />;
  const shown =
    size === "icon" ? null : (
      <span
        className={
          // A long label takes a second line rather than being cut.
          size === "large"
            ? "zorvi-caption line-clamp-2 max-w-20 text-center leading-tight whitespace-normal"
            : "truncate"
        }
      >
        {label}
      </span>
    );
  const className = cx(
    size === "large"
      ? "h-auto min-h-14 min-w-12 flex-col justify-start gap-0.5 px-1.5 py-1"
      : "h-6 justify-start gap-1.5 px-1.5 text-xs",
    size === "icon" && "w-7 justify-center px-0",
  );
  const common = {
    "aria-label": tool.ariaLabel ?? label,
    isDisabled: !enabled,
    size: "sm" as const,
    className,
  };
  const control = tool.selected ? (
    <ToggleButton {...common} isSelected={selected} onChange={onUse}>
      {icon}
      {shown}
    </ToggleButton>
  ) : (
    <Button {...common} intent="ghost" onPress={onUse}>
      {icon}
      {shown}
    </Button>
  );
  return (
    <Tip tip={size === "icon" ? label : tool.hint} delay={RIBBON_TOOLTIP_DELAY}>
      {control}
    </Tip>
  );
}

function ToolItem({ ribbonId, commandId }: { ribbonId: string; commandId: string }) {
  const { tool, label, enabled } = useCommandValue(() => {
    const tool = record(commandId);
    return { tool, label: tool ? labelOf(tool) : "", enabled: isEnabled(commandId) };
  });
  if (!tool) return null;
  const shortcut = shortcutOf(tool);
  const hint = tool.menuHint ?? menuHint(tool.hint, label, shortcut);
  return (
    <MenuItem id={ribbonId} icon={tool.icon} keys={shortcut} isDisabled={!enabled} textValue={label}>
      <span className="flex flex-col">
        <span>{label}</span>
        {hint ? <span className="zorvi-caption text-fg-subtle">{hint}</span> : null}
      </span>
    </MenuItem>
  );
}

function Family({
  family,
  tools,
  size,
}: {
  family: ShownFamily;
  tools: ReadonlyMap<string, string>;
  size: "large" | "small" | "icon";
}) {
  const remembered = useLastUsedStore((s) => s.lastUsed[family.key]);
  const commandIdOf = (id: string) => tools.get(id)!;
  const { current, allDisabled } = useCommandValue(() => ({
    current: currentCommand(family.ids, (id) => isOn(commandIdOf(id)), remembered),
    allDisabled: family.ids.every((id) => !isEnabled(commandIdOf(id))),
  }));
  const choose = (id: string, fromMenu: boolean) => {
    if (family.ids.length > 1) rememberTool(family.key, id);
    activate(commandIdOf(id), fromMenu);
  };
  const main = (
    <ToolButton commandId={commandIdOf(current)} size={size} onUse={() => choose(current, false)} />
  );
  if (family.ids.length === 1) return main;
  return (
    <div className="flex items-stretch">
      {main}
      <MenuTrigger>
        <Button
          intent="ghost"
          size="xs"
          className="w-4 px-0"
          aria-label={"More " + family.name + " tools"}
          isDisabled={allDisabled}
        >
          <ChevronDown size={12} aria-hidden />
        </Button>
        <MenuPopover placement="bottom start" className="max-h-[70vh]">
          <Menu aria-label={family.name + " tools"} onAction={(key) => choose(String(key), true)}>
            {family.ids.map((id) => (
              <ToolItem key={id} ribbonId={id} commandId={commandIdOf(id)} />
            ))}
          </Menu>
        </MenuPopover>
      </MenuTrigger>
    </div>
  );
}

function Panel({
  panel,
  tools,
  slot,
}: {
  panel: ShownPanel;
  tools: ReadonlyMap<string, string>;
  slot?: ComponentType;
}) {
  const size = panel.stack === "small" ? "small" : panel.stack === "icons" ? "icon" : "large";
  const chooseFromMenu = (key: string) => {
    const family = panel.families.find((f) => f.ids.includes(key));
    if (!family) return;
    if (family.ids.length > 1) rememberTool(family.key, key);
    activate(tools.get(key)!, true);
  };
  return (
    <section
      aria-label={panel.ariaLabel ?? panel.label}
      className="flex shrink-0 flex-col items-center justify-between border-r border-hairline px-1 last:border-r-0"
    >
      <div
        className={cx(
          "flex items-center gap-0.5",
          size === "small" && "grid grid-flow-col grid-rows-3 gap-x-1",
          size === "icon" && "grid grid-flow-col grid-rows-2 gap-0",
        )}
      >
        {panel.families.map((family) => (
          <Family key={family.key} family={family} tools={tools} size={size} />
        ))}
        {slot ? createElement(slot) : null}
      </div>
      {panel.families.length > 0 ? (
        <MenuTrigger>
          <Button
            intent="ghost"
            size="xs"
            className="zorvi-eyebrow h-4 gap-0.5"
            aria-label={"All " + panel.label + " tools"}
          >
            {panel.label}
            <ChevronDown size={10} aria-hidden />
          </Button>
          <MenuPopover placement="bottom start" className="max-h-[70vh]">
            <Menu aria-label={panel.label + " tools"} onAction={(key) => chooseFromMenu(String(key))}>
              {panel.families.map((family) => (
                <MenuSection key={family.key} title={family.name}>
                  {family.ids.map((id) => (
                    <ToolItem key={id} ribbonId={id} commandId={tools.get(id)!} />
                  ))}
                </MenuSection>
              ))}
            </Menu>
          </MenuPopover>
        </MenuTrigger>
      ) : (
        <span className="zorvi-eyebrow h-4">{panel.label}</span>
      )}
    </section>
  );
}

export function Ribbon({ workspace, tools, slots = {} }: RibbonProps) {
  // The panels follow which tools have a record; each control follows its record's state.
  const { shown } = useCommandValue(() => ({
    shown: [...tools.keys()].filter((id) => command(tools.get(id)!) !== undefined).join("\n"),
  }));
  const ids = shown === "" ? [] : shown.split("\n");
  const panels = assembleRibbon(workspace, ids, new Set(Object.keys(slots)));
  return (
    <div className="flex h-full items-stretch gap-0.5 py-0.5">
      {panels.map((panel) => (
        <Panel key={panel.label} panel={panel} tools={tools} slot={slots[panel.label]} />
      ))}
    </div>
  );
}
