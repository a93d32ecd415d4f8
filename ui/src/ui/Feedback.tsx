// Small display widgets: badges, status dots, spinners, separators, note banners.
import type { ReactNode } from "react";
import { CircleCheck, CircleX, Info, LoaderCircle, TriangleAlert } from "lucide-react";
import { ProgressBar, Separator as AriaSeparator } from "react-aria-components";
import { cx, tv } from "./cx";
import type { Tone } from "./tone";

export type Intent =
  "neutral" | "brand" | "accent" | "success" | "warning" | "danger" | "info" | "ai" | "outline";

const quiet = "border border-hairline text-fg-muted";
export const badge = tv({
  base: "inline-flex h-[18px] items-center gap-1 rounded-mark px-1.5 font-mono text-[10px] font-medium uppercase tracking-wide",
  variants: {
    intent: {
      neutral: quiet,
      brand: quiet,
      accent: quiet,
      info: quiet,
      outline: quiet,
      success: "bg-success/15 text-success",
      warning: "bg-warn/15 text-warn",
      danger: "bg-danger/15 text-danger",
      ai: "bg-action text-on-action",
    },
  },
  defaultVariants: { intent: "neutral" },
});

export function Badge({
  intent,
  className,
  children,
}: {
  intent?: Intent;
  className?: string;
  children: ReactNode;
}) {
  return <span className={badge({ intent, className })}>{children}</span>;
}

const TONE_WORD: Record<Tone, string> = {
  online: "Online",
  idle: "Idle",
  busy: "Busy",
  offline: "Offline",
  unknown: "Unknown",
};

const dot = tv({
  base: "relative inline-block shrink-0 rounded-full",
  variants: {
    tone: {
      online: "bg-success",
      idle: "bg-warn",
      busy: "bg-danger",
      offline: "bg-fg-subtle",
      unknown: "border border-fg-subtle",
    },
    size: { sm: "size-1.5", md: "size-2", lg: "size-2.5" },
  },
  defaultVariants: { tone: "unknown", size: "md" },
});

/** A coloured dot; without a label its tone's word is given to assistive technology only. */
export function StatusDot({
  tone = "unknown",
  size,
  label,
  live,
  className,
}: {
  tone?: Tone;
  size?: "sm" | "md" | "lg";
  label?: ReactNode;
  live?: boolean;
  className?: string;
}) {
  return (
    <span className={cx("inline-flex min-w-0 items-center gap-1.5", className)} data-tone={tone}>
      <span className={dot({ tone, size })}>
        {live ? (
          <span className="absolute inset-0 animate-ping rounded-full bg-inherit opacity-60 motion-reduce:hidden" />
        ) : null}
      </span>
      {label !== undefined ? (
        <span className="truncate">{label}</span>
      ) : (
        <span className="sr-only">{TONE_WORD[tone]}</span>
      )}
    </span>
  );
}

export function Spinner({
  label = "Loading…",
  size = 16,
  className,
}: {
  label?: string;
  size?: number;
  className?: string;
}) {
  return (
    <ProgressBar isIndeterminate aria-label={label} className={cx("inline-flex text-fg-subtle", className)}>
      <LoaderCircle size={size} className="animate-spin" aria-hidden />
    </ProgressBar>
  );
}

export function Separator({ vertical, className }: { vertical?: boolean; className?: string }) {
  return (
    <AriaSeparator
      orientation={vertical ? "vertical" : "horizontal"}
      className={cx(
        "border-0",
        vertical ? "h-5 w-px self-center bg-rule" : "h-px w-full shrink-0 bg-rule",
        className,
      )}
    />
  );
}

export type BannerIntent = "default" | "info" | "success" | "warning" | "danger";

const BANNER: Record<Exclude<BannerIntent, "default">, { stripe: string; glyph: ReactNode }> = {
  info: { stripe: "before:bg-rule", glyph: <Info size={16} className="text-fg-muted" aria-hidden /> },
  success: {
    stripe: "before:bg-success",
    glyph: <CircleCheck size={16} className="text-success" aria-hidden />,
  },
  warning: { stripe: "before:bg-warn", glyph: <TriangleAlert size={16} className="text-warn" aria-hidden /> },
  danger: { stripe: "before:bg-danger", glyph: <CircleX size={16} className="text-danger" aria-hidden /> },
};

export function NoteBanner({
  intent = "default",
  title,
  indicator = true,
  children,
  className,
}: {
  intent?: BannerIntent;
  title?: ReactNode;
  indicator?: boolean;
  children?: ReactNode;
  className?: string;
}) {
  const look = intent === "default" ? undefined : BANNER[intent];
  return (
    <div
      role="note"
      className={cx(
        "zorvi-body-s relative flex gap-2 overflow-hidden rounded-control bg-raised px-3 py-2 text-fg-muted",
        look && "before:absolute before:inset-y-0 before:left-0 before:w-[3px]",
        look?.stripe,
        "[&_a]:underline [&_a]:decoration-signal",
        className,
      )}
    >
      {look && indicator ? <span className="pt-px">{look.glyph}</span> : null}
      <div className="min-w-0">
        {title ? <div className="zorvi-label text-fg">{title}</div> : null}
        {children}
      </div>
    </div>
  );
}

/** A failure shown in place: a danger banner whose text is announced as an alert. */
export function ErrorAlert({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <NoteBanner intent="danger" className={className}>
      <span role="alert" className="whitespace-pre-line">
        {children}
      </span>
    </NoteBanner>
  );
}
