// Reading widgets: cards, description lists, icon tiles, links and text, drawn
// on the first screen; disclosure sections, tables, tag groups, text areas,
// file pickers and context menus at a point come with the widgets' chunk.
import type { ReactNode } from "react";
import { Link as AriaLink, type LinkProps } from "react-aria-components";
import { isExternalUrl, openExternal } from "../desktop/externalLinks";
import { Icon } from "../icons/Icon";
import { cx, tv } from "./cx";
import type { Intent } from "./Feedback";
import { lateWidget } from "./lateWidgets";

export function Card({ children, className }: { children: ReactNode; className?: string }) {
  return <div className={cx("rounded-surface bg-card p-3 shadow-surface", className)}>{children}</div>;
}

/** Two-column rows of terms and details. */
export function DescriptionList({
  items,
  className,
}: {
  items: [ReactNode, ReactNode][];
  className?: string;
}) {
  return (
    <dl className={cx("zorvi-body-s grid grid-cols-[auto_1fr] gap-x-4 gap-y-1", className)}>
      {items.map(([term, detail], i) => (
        <div key={i} className="contents">
          <dt className="text-fg-subtle">{term}</dt>
          <dd className="text-right text-fg tabular-nums">{detail}</dd>
        </div>
      ))}
    </dl>
  );
}

const tile = tv({
  base: "inline-flex shrink-0 items-center justify-center",
  variants: {
    intent: {
      neutral: "bg-raised text-fg-muted",
      brand: "bg-raised text-signal",
      accent: "bg-raised text-signal",
      info: "bg-raised text-fg-muted",
      outline: "border border-hairline text-fg-muted",
      success: "bg-success/15 text-success",
      warning: "bg-warn/15 text-warn",
      danger: "bg-danger/15 text-danger",
      ai: "bg-action text-on-action",
    },
    size: { "2xs": "size-4", xs: "size-5", sm: "size-6", md: "size-8", lg: "size-10" },
    circle: { true: "rounded-full", false: "rounded-control" },
  },
  defaultVariants: { intent: "neutral", size: "md", circle: false },
});

export function IconTile({
  icon,
  intent,
  size,
  circle,
  className,
}: {
  icon: string;
  intent?: Intent;
  size?: "2xs" | "xs" | "sm" | "md" | "lg";
  circle?: boolean;
  className?: string;
}) {
  const px = { "2xs": 10, xs: 12, sm: 14, md: 18, lg: 22 }[size ?? "md"];
  return (
    <span className={tile({ intent, size, circle, className })}>
      <Icon name={icon} size={px} />
    </span>
  );
}

const PLAIN_LINK = /^\s*(https?:|mailto:|tel:)/i;

/**
 * Links to "http:", "https:", "mailto:" or "tel:" addresses are plain document
 * links; external web addresses open outside the page's window.
 */
export function Link({ href, className, ...props }: LinkProps & { className?: string }) {
  const plain = typeof href === "string" && PLAIN_LINK.test(href);
  return (
    <AriaLink
      {...props}
      href={href}
      {...(plain && isExternalUrl(href) ? { target: "_blank", rel: "noopener noreferrer" } : {})}
      onPress={(event) => {
        if (plain && isExternalUrl(href)) openExternal(href!);
        props.onPress?.(event);
      }}
      className={cx(
        "cursor-pointer text-signal underline decoration-signal underline-offset-2 outline-none",
        "data-[disabled]:cursor-default data-[disabled]:no-underline data-[disabled]:opacity-45",
        "data-[focus-visible]:outline-2 data-[focus-visible]:outline-focus",
        className,
      )}
    />
  );
}

export function Paragraph({ children, className }: { children: ReactNode; className?: string }) {
  return <p className={cx("zorvi-body text-fg-muted", className)}>{children}</p>;
}

export function Strong({ children }: { children: ReactNode }) {
  return <strong className="font-semibold text-fg">{children}</strong>;
}

export function Code({ children }: { children: ReactNode }) {
  return <code className="rounded-mark bg-raised px-1 font-mono text-[0.92em] text-fg">{children}</code>;
}

export { NO_RECORDS } from "./tableTexts";

export const Disclosure = lateWidget("Disclosure");
export const Table = lateWidget("Table");
export const TableHeader = lateWidget("TableHeader");
export const Column = lateWidget("Column");
export const TableBody = lateWidget("TableBody");
export const Row = lateWidget("Row");
export const Cell = lateWidget("Cell");
export const TagGroup = lateWidget("TagGroup");
export const Tag = lateWidget("Tag");
export const TextArea = lateWidget("TextArea");
export const FilePicker = lateWidget("FilePicker");
export const ContextMenu = lateWidget("ContextMenu");
