import type { ReactElement, ReactNode } from "react";
import { Tooltip as AriaTooltip, TooltipTrigger, type TooltipProps } from "react-aria-components";
import { cx } from "./cx";

/** Tooltips appear after 500 ms, on the ribbon after 700 ms. */
export const TOOLTIP_DELAY = 500;
export const RIBBON_TOOLTIP_DELAY = 700;

export function Tooltip({ className, ...props }: TooltipProps & { className?: string }) {
  return (
    <AriaTooltip
      offset={6}
      {...props}
      className={cx(
        "zorvi-body-s max-w-72 rounded-mark bg-elevated px-2 py-1 text-fg shadow-float",
        className,
      )}
    />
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
