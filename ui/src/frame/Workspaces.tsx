// The workspace switcher: a row of tabs on wide windows, else a menu button.
import { ChevronDown } from "lucide-react";
import { WORKSPACES, type Workspace, useMainStore, mainState } from "../store";
import { Button } from "../ui/Button";
import { Menu, MenuItem, MenuPopover, MenuTrigger } from "../ui/Menu";
import { TabRow } from "../ui/TabRow";

export function Workspaces({ asTabs }: { asTabs: boolean }) {
  const workspace = useMainStore((s) => s.workspace);
  const choose = (key: unknown) => mainState().setWorkspace(key as Workspace);
  if (asTabs) {
    return (
      <TabRow
        label="Workspaces"
        keys={WORKSPACES}
        selected={workspace}
        onSelect={choose}
        className="min-w-0"
        listClassName="gap-0"
        tabClassName="h-10 px-2"
      />
    );
  }
  return (
    <MenuTrigger>
      <Button intent="ghost" size="sm" aria-label={"Workspace: " + workspace}>
        {"Workspace: " + workspace}
        <ChevronDown size={14} aria-hidden />
      </Button>
      <MenuPopover placement="bottom start">
        <Menu
          aria-label="Workspaces"
          selectionMode="single"
          selectedKeys={[workspace]}
          onAction={choose}
          disallowEmptySelection
        >
          {WORKSPACES.map((name) => (
            <MenuItem key={name} id={name}>
              {name}
            </MenuItem>
          ))}
        </Menu>
      </MenuPopover>
    </MenuTrigger>
  );
}
