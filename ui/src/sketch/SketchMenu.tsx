// A sketch context menu (dimension or element) drawn from its menu model.

import { ContextMenu } from "../ui/Display";
import { MenuItem, MenuSeparator } from "../ui/Menu";
import type { SketchMenu as SketchMenuModel } from "./contextMenus";

export type SketchMenuProps = {
  menu: SketchMenuModel;
  x: number;
  y: number;
  onAction(id: string): void;
  onClose(): void;
};

export function SketchMenu({ menu, x, y, onAction, onClose }: SketchMenuProps) {
  return (
    <ContextMenu x={x} y={y} label={menu.title} onClose={onClose}>
      {menu.entries.map((entry, i) =>
        entry.kind === "separator" ? (
          <MenuSeparator key={"sep" + i} />
        ) : (
          <MenuItem
            key={entry.id}
            id={entry.id}
            isDisabled={entry.disabled}
            className={entry.danger ? "text-danger" : undefined}
            onAction={() => onAction(entry.id)}
          >
            {entry.label}
          </MenuItem>
        ),
      )}
    </ContextMenu>
  );
}
