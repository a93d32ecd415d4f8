// The main menu "File": document, import, export, help and the start-up setting.
import { Button } from "../ui/Button";
import { Menu, MenuItem, MenuPopover, MenuSection, MenuSeparator, MenuTrigger } from "../ui/Menu";
import { EXPORTS, IMPORTS } from "../files/fileCommands";
import { CommandItem } from "../ui/CommandControls";
import { useFrameStore } from "../store";

// The entries follow their commands themselves: the trigger does not redraw with them.
export function FileMenu() {
  const demos = useFrameStore((s) => s.demos);
  const reopenLast = useFrameStore((s) => s.reopenLast);
  const busy = useFrameStore((s) => s.fileBusy !== null);
  return (
    <MenuTrigger>
      <Button intent="ghost" size="sm">
        File
      </Button>
      <MenuPopover placement="bottom start" className="max-h-[80vh]">
        <Menu aria-label="File">
          <MenuSection aria-label="Document">
            <CommandItem id="file.new" />
            <CommandItem id="file.open" />
            <CommandItem id="file.save" />
            <CommandItem id="file.saveAs" />
            <CommandItem id="file.rename" />
          </MenuSection>
          <MenuSeparator />
          <MenuSection title="Import">
            {IMPORTS.map(([id]) => (
              <CommandItem key={id} id={id} />
            ))}
          </MenuSection>
          <MenuSeparator />
          <MenuSection title="Export">
            {EXPORTS.map(([id]) => (
              <CommandItem key={id} id={id} />
            ))}
          </MenuSection>
          <MenuSeparator />
          <MenuSection title="Help">
            {demos.map((demo) => (
              <MenuItem key={demo.label} isDisabled={busy} onAction={demo.run}>
                {"Open Demo: " + demo.label}
              </MenuItem>
            ))}
            <CommandItem id="help.about" />
          </MenuSection>
          {reopenLast ? (
            <MenuSection
              title="Startup"
              selectionMode="multiple"
              selectedKeys={reopenLast.on ? ["reopen"] : []}
              onSelectionChange={(keys) => reopenLast.toggle(keys !== "all" && keys.has("reopen"))}
            >
              <MenuItem id="reopen" isDisabled={busy}>
                Reopen Last File at Startup
              </MenuItem>
            </MenuSection>
          ) : null}
        </Menu>
      </MenuPopover>
    </MenuTrigger>
  );
}
