import type { ReactNode } from "react";
import {
  Button as AriaButton,
  ToggleButton as AriaToggleButton,
  type ButtonProps as AriaButtonProps,
  type ToggleButtonProps as AriaToggleButtonProps,
} from "react-aria-components";
import { Icon } from "../icons/Icon";
import { tv } from "./cx";
import { Tip, TOOLTIP_DELAY } from "./Tooltip";

export type ButtonIntent = "primary" | "secondary" | "outline" | "ghost" | "danger";
export type ButtonSize = "xs" | "sm" | "md" | "lg" | "xl" | "sq-xs" | "sq-sm" | "sq-md" | "sq-lg";

export const button = tv({
  base: [
    "inline-flex shrink-0 items-center justify-center gap-1.5 whitespace-nowrap font-medium select-none",
    "rounded-control outline-none transition-colors duration-100",
    "data-[focus-visible]:outline-2 data-[focus-visible]:outline-offset-1 data-[focus-visible]:outline-focus",
    "data-[disabled]:cursor-default data-[disabled]:opacity-45",
  ],
  variants: {
    intent: {
      primary: "bg-action text-on-action shadow-action data-[hovered]:bg-action-hover",
      secondary: "bg-raised text-fg shadow-control data-[hovered]:bg-pressed",
      outline: "border border-control text-fg data-[hovered]:bg-press",
      ghost: "text-fg-muted data-[hovered]:bg-press data-[hovered]:text-fg data-[pressed]:bg-pressed",
      danger: "bg-danger text-on-action shadow-action data-[hovered]:brightness-110",
    },
    size: {
      xs: "h-6 px-2 text-[11px]",
      sm: "h-7 px-2.5 text-xs",
      md: "h-8 px-3 text-[13px]",
      lg: "h-9 px-4 text-sm",
      xl: "h-11 px-5 text-[15px]",
      "sq-xs": "size-6 p-0",
      "sq-sm": "size-7 p-0",
      "sq-md": "size-8 p-0",
      "sq-lg": "size-9 p-0",
    },
    round: { true: "rounded-full" },
  },
  defaultVariants: { intent: "primary", size: "md" },
});

export interface ButtonProps extends AriaButtonProps {
  intent?: ButtonIntent;
  size?: ButtonSize;
  round?: boolean;
  className?: string;
}

export function Button({ intent, size, round, className, ...props }: ButtonProps) {
  return <AriaButton {...props} className={button({ intent, size, round, className })} />;
}

export const toggle = tv({
  extend: button,
  base: "data-[selected]:bg-selected data-[selected]:text-signal",
  variants: {
    intent: {
      plain: "text-fg-muted data-[hovered]:bg-press data-[hovered]:text-fg",
      outline: "border border-control text-fg-muted data-[hovered]:bg-press",
    },
  },
  defaultVariants: { intent: "plain", size: "md" },
});

export interface ToggleButtonProps extends AriaToggleButtonProps {
  intent?: "plain" | "outline";
  size?: ButtonSize;
  round?: boolean;
  className?: string;
}

export function ToggleButton({ intent, size, round, className, ...props }: ToggleButtonProps) {
  return <AriaToggleButton {...props} className={toggle({ intent, size, round, className })} />;
}

/** A square button showing one icon, named by its label, with the label (or a hint) as tooltip. */
export function IconButton({
  icon,
  label,
  tip,
  delay = TOOLTIP_DELAY,
  intent = "ghost",
  size = "sq-md",
  children,
  ...props
}: Omit<ButtonProps, "children"> & {
  icon: string | ReactNode;
  label: string;
  tip?: string;
  delay?: number;
  children?: ReactNode;
}) {
  return (
    <Tip tip={tip ?? label} delay={delay}>
      <Button {...props} intent={intent} size={size} aria-label={label}>
        {typeof icon === "string" ? <Icon name={icon} /> : icon}
        {children}
      </Button>
    </Tip>
  );
}

export function IconToggle({
  icon,
  label,
  tip,
  delay = TOOLTIP_DELAY,
  size = "sq-md",
  children,
  ...props
}: Omit<ToggleButtonProps, "children"> & {
  icon: string | ReactNode;
  label: string;
  tip?: string;
  delay?: number;
  children?: ReactNode;
}) {
  return (
    <Tip tip={tip ?? label} delay={delay}>
      <ToggleButton {...props} size={size} aria-label={label}>
        {typeof icon === "string" ? <Icon name={icon} /> : icon}
        {children}
      </ToggleButton>
    </Tip>
  );
}
