// The tooltip a kit trigger opens (see Tooltip.tsx), given the trigger's state and properties.
import { useContext } from "react";
import {
  Tooltip as AriaTooltip,
  TooltipContext,
  TooltipTriggerStateContext,
  type TooltipProps,
} from "react-aria-components";
import { cx } from "../cx";
import { TooltipTriggerContext } from "../overlayTriggers";

export function Tooltip({ className, ...props }: TooltipProps & { className?: string }) {
  const trigger = useContext(TooltipTriggerContext);
  const tooltip = (
    <AriaTooltip
      offset={6}
      {...props}
      className={cx(
        "zorvi-body-s max-w-72 rounded-mark bg-elevated px-2 py-1 text-fg shadow-float",
        className,
      )}
    />
  );
  if (!trigger) return tooltip;
  return (
    <TooltipTriggerStateContext.Provider value={trigger.state}>
      <TooltipContext.Provider value={{ ...trigger.tooltipProps, triggerRef: trigger.triggerRef }}>
        {tooltip}
      </TooltipContext.Provider>
    </TooltipTriggerStateContext.Provider>
  );
}
