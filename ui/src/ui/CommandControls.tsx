// Buttons and menu items made from command records, so the header, the menus
// and the keyboard all read one record per command. A button redraws when its
// own command's record, label or enabled state changes, not with every other's.
import type { ReactNode } from "react";
import { command, isEnabled, runCommand } from "../registry/commands";
import { chordText } from "../registry/keyboard";
import { labelOf } from "../registry/commandTypes";
import { IconButton, IconToggle } from "./Button";
import { MenuItem } from "./Menu";
import { useCommandValue } from "./useCommand";

/** What a command button shows of its record. */
const useCommandView = (id: string) =>
  useCommandValue(() => {
    const record = command(id);
    return { record, label: record ? labelOf(record) : "", enabled: isEnabled(id) };
  });

export function CommandButton({
  id,
  label,
  tip,
  icon,
}: {
  id: string;
  label?: string;
  tip?: string;
  icon?: ReactNode;
}) {
  const { record, label: own, enabled } = useCommandView(id);
  if (!record) return null;
  const name = label ?? own;
  return (
    <IconButton
      icon={icon ?? record.icon ?? name}
      label={name}
      tip={tip ?? record.hint ?? name}
      isDisabled={!enabled}
      onPress={() => runCommand(id)}
    />
  );
}

export function CommandToggle({
  id,
  selected,
  label,
  tip,
  icon,
  children,
}: {
  id: string;
  selected: boolean;
  label?: string;
  tip?: string;
  icon?: ReactNode;
  children?: ReactNode;
}) {
  const { record, label: own, enabled } = useCommandView(id);
  if (!record) return null;
  const name = label ?? own;
  return (
    <IconToggle
      icon={icon ?? record.icon ?? name}
      label={name}
      tip={tip ?? record.hint ?? name}
      isSelected={selected}
      isDisabled={!enabled}
      onChange={() => runCommand(id)}
    >
      {children}
    </IconToggle>
  );
}

/** A menu item for a command, redrawn as its command's state changes; the menu's onAction is not needed. */
export function CommandItem({ id, label, className }: { id: string; label?: string; className?: string }) {
  const { record, label: own, enabled } = useCommandView(id);
  if (!record) return null;
  const keys = record.keys?.[0];
  return (
    <MenuItem
      id={id}
      icon={record.icon}
      keys={keys && keys.tier !== "canvas" ? chordText(keys.chord) : undefined}
      isDisabled={!enabled}
      onAction={() => runCommand(id)}
      className={className}
    >
      {label ?? own}
    </MenuItem>
  );
}
