// The shape of a ribbon tool's command record and the one way to make one.
import { hasDocument } from "../../session/commandContext";
import { placeholder } from "../../registry/placeholder";
import { isSelected } from "../../registry/commands";
import type { Command } from "../../registry/commandTypes";

/** A command as a ribbon tool: a toggle has `selected`. */
export interface ToolCommand extends Command {
  ariaLabel?: string;
  menuHint?: string;
  selected?: () => boolean;
}

export interface ToolSpec {
  label: string;
  hint?: string;
  ariaLabel?: string;
  toggle?: boolean;
  /** The glyph's name, when it is not the tool's own. */
  icon?: string;
  /** What pressing does until the part that owns the tool provides its action. */
  fallback?: () => unknown;
}

/**
 * A tool's record under its command id. Its action is provided by the part of
 * the page that owns it (`implement`); until then pressing it says plainly that
 * it is not available yet.
 */
export function tool(id: string, spec: ToolSpec): ToolCommand {
  return placeholder(
    {
      id,
      label: spec.label,
      ...(spec.ariaLabel ? { ariaLabel: spec.ariaLabel } : {}),
      hint: spec.hint ?? spec.label,
      icon: spec.icon ?? id.slice(id.lastIndexOf(".") + 1),
      enabled: hasDocument,
      ...(spec.toggle ? { selected: () => isSelected(id) } : {}),
    },
    spec.fallback,
  );
}
