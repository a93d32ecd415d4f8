// Tooltips: a trigger around one focusable kit control, drawn on the first screen, and the
// tooltip it opens after a delay on hover or keyboard focus, which comes with the widgets' chunk.
import { useContext, useRef, type ReactElement, type ReactNode } from "react";
import type { TooltipProps } from "react-aria-components";
import { FocusableProvider } from "react-aria/private/interactions/useFocusable";
import { useTooltipTrigger } from "react-aria/useTooltipTrigger";
import { useTooltipTriggerState, type TooltipTriggerProps } from "react-stately/useTooltipTriggerState";
import { lateWidget } from "./lateWidgets";
import { TooltipTriggerContext } from "./overlayTriggers";

/** Tooltips appear after 500 ms, on the ribbon after 700 ms. */
export const TOOLTIP_DELAY = 500;
export const RIBBON_TOOLTIP_DELAY = 700;

/** Drawn from the widgets' chunk once its trigger first opens it. */
export const Tooltip = lateWidget("Tooltip", () => useContext(TooltipTriggerContext)?.state.isOpen === true);

function TooltipTrigger({ children, ...props }: TooltipTriggerProps & { children: ReactNode }) {
  const state = useTooltipTriggerState(props);
  const triggerRef = useRef<HTMLElement>(null);
  const { triggerProps, tooltipProps } = useTooltipTrigger(props, state, triggerRef);
  return (
    <TooltipTriggerContext.Provider value={{ state, tooltipProps, triggerRef }}>
      <FocusableProvider {...triggerProps} ref={triggerRef}>
        {children}
      </FocusableProvider>
    </TooltipTriggerContext.Provider>
  );
}

/** Wraps one focusable trigger (a kit button) with a tooltip. */
export function Tip({
  tip,
  children,
  delay = TOOLTIP_DELAY,
  placement = "bottom",
}: {
  tip: ReactNode;
  children: ReactElement;
  delay?: number;
  placement?: TooltipProps["placement"];
}) {
  if (tip === undefined || tip === null || tip === "") return children;
  return (
    <TooltipTrigger delay={delay} closeDelay={0}>
      {children}
      <Tooltip placement={placement}>{tip}</Tooltip>
    </TooltipTrigger>
  );
}
