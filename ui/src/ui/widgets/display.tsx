// Reading widgets no first screen shows: disclosure sections, tables, tag
// groups, text areas, file pickers and context menus at a point.
import { useRef, useState, type ReactNode } from "react";
import { Camera, ChevronDown, ChevronRight, Folder, Paperclip, X } from "lucide-react";
import {
  Button as AriaButton,
  Cell as AriaCell,
  Column as AriaColumn,
  Disclosure as AriaDisclosure,
  DisclosurePanel,
  FileTrigger,
  Heading,
  Row as AriaRow,
  Table as AriaTable,
  TableBody as AriaTableBody,
  TableHeader as AriaTableHeader,
  Tag as AriaTag,
  TagGroup as AriaTagGroup,
  TagList,
  TextArea as AriaTextArea,
  TextField as AriaTextField,
  type CellProps,
  type ColumnProps,
  type DisclosureProps,
  type RowProps,
  type TableBodyProps,
  type TableHeaderProps,
  type TableProps,
  type TagGroupProps,
  type TagProps,
  type TextFieldProps,
} from "react-aria-components";
import { Button, type ButtonProps } from "../Button";
import { cx, tv } from "../cx";
import { Spinner } from "../Feedback";
import { Menu, MenuPopover } from "./menus";
import { NO_RECORDS } from "../tableTexts";
import { Description, FieldError, Label, passOnKeys, pasteLook, textBoxClass } from "../textFields";
import { Tip } from "../Tooltip";

export function Disclosure({
  title,
  children,
  className,
  ...props
}: Omit<DisclosureProps, "children"> & { title: ReactNode; children: ReactNode; className?: string }) {
  return (
    <AriaDisclosure {...props} className={cx("group flex flex-col", className)}>
      <Heading>
        <AriaButton
          slot="trigger"
          className="zorvi-label flex w-full items-center gap-1 py-1 text-fg outline-none data-[focus-visible]:outline-2 data-[focus-visible]:outline-focus"
        >
          <ChevronRight
            size={14}
            className="transition-transform group-data-[expanded]:rotate-90"
            aria-hidden
          />
          {title}
        </AriaButton>
      </Heading>
      <DisclosurePanel className="pl-5">{children}</DisclosurePanel>
    </AriaDisclosure>
  );
}

const table = tv({
  base: "zorvi-body-s w-full border-collapse",
  variants: {
    variant: { surface: "border-t border-rule bg-bg", plain: "" },
    striped: { true: "[&_tbody_tr:nth-child(even)]:bg-press" },
    columnLines: {
      true: "[&_td+td]:border-l [&_td+td]:border-hairline [&_th+th]:border-l [&_th+th]:border-hairline",
    },
    flush: {
      true: "[&_td:first-child]:pl-0 [&_td:last-child]:pr-0 [&_th:first-child]:pl-0 [&_th:last-child]:pr-0",
    },
  },
  defaultVariants: { variant: "surface" },
});

export function Table({
  variant,
  striped,
  columnLines,
  flush,
  className,
  ...props
}: TableProps & {
  variant?: "surface" | "plain";
  striped?: boolean;
  columnLines?: boolean;
  flush?: boolean;
  className?: string;
}) {
  return <AriaTable {...props} className={table({ variant, striped, columnLines, flush, className })} />;
}

export function TableHeader<T extends object>({
  className,
  ...props
}: TableHeaderProps<T> & { className?: string }) {
  return <AriaTableHeader {...props} className={cx("border-b border-rule text-fg-subtle", className)} />;
}

/** A column; a sortable one shows a chevron that points up while ascending. */
export function Column({
  children,
  className,
  ...props
}: Omit<ColumnProps, "children"> & { children: ReactNode; className?: string }) {
  return (
    <AriaColumn {...props} className={cx("zorvi-eyebrow px-2 py-1.5 text-left outline-none", className)}>
      {({ allowsSorting, sortDirection }) => (
        <span className="inline-flex items-center gap-1">
          {children}
          {allowsSorting ? (
            <ChevronDown
              size={12}
              className={sortDirection === "ascending" ? "rotate-180" : undefined}
              aria-hidden
            />
          ) : null}
        </span>
      )}
    </AriaColumn>
  );
}

/** Rows; an empty table shows "No records found." unless the caller gives its own view. */
export function TableBody<T extends object>({
  renderEmptyState,
  className,
  ...props
}: TableBodyProps<T> & { className?: string }) {
  return (
    <AriaTableBody
      {...props}
      renderEmptyState={
        renderEmptyState ?? (() => <div className="py-4 text-center text-fg-subtle">{NO_RECORDS}</div>)
      }
      className={cx("text-fg", className)}
    />
  );
}

export function Row<T extends object>({ className, ...props }: RowProps<T> & { className?: string }) {
  return (
    <AriaRow
      {...props}
      className={cx(
        "outline-none data-[selected]:bg-selected data-[selected]:text-on-selected data-[focus-visible]:outline-2 data-[focus-visible]:outline-focus",
        className,
      )}
    />
  );
}

export function Cell({ className, ...props }: CellProps & { className?: string }) {
  return <AriaCell {...props} className={cx("truncate px-2 py-1", className)} />;
}

export function TagGroup<T extends object>({
  label,
  children,
  className,
  ...props
}: Omit<TagGroupProps, "children"> & { label?: ReactNode; children: ReactNode; className?: string } & {
  items?: Iterable<T>;
}) {
  return (
    <AriaTagGroup {...props} className={cx("flex flex-col gap-1", className)}>
      {label ? <Label>{label}</Label> : null}
      <TagList className="flex flex-wrap gap-1">{children}</TagList>
    </AriaTagGroup>
  );
}

export function Tag({
  children,
  className,
  ...props
}: Omit<TagProps, "children"> & { children: ReactNode; className?: string }) {
  return (
    <AriaTag
      textValue={typeof children === "string" ? children : undefined}
      {...props}
      className={cx(
        "zorvi-caption flex items-center gap-1 rounded-mark border border-hairline px-1.5 py-0.5 text-fg-muted outline-none data-[selected]:bg-selected",
        className,
      )}
    >
      {({ allowsRemoving }) => (
        <>
          {children}
          {allowsRemoving ? (
            <AriaButton slot="remove" className="outline-none data-[hovered]:text-fg">
              <X size={12} aria-hidden />
            </AriaButton>
          ) : null}
        </>
      )}
    </AriaTag>
  );
}

/** A text area that grows with its text from a minimum height that rises with the size. */
export function TextArea({
  label,
  description,
  errorMessage,
  size = "md",
  placeholder,
  className,
  ...props
}: TextFieldProps & {
  label?: ReactNode;
  description?: ReactNode;
  errorMessage?: ReactNode;
  size?: "xs" | "sm" | "md";
  placeholder?: string;
  className?: string;
}) {
  const min = { xs: "min-h-12", sm: "min-h-16", md: "min-h-20" }[size];
  return (
    <AriaTextField {...passOnKeys(props)} className={cx("flex flex-col gap-1", className)}>
      {label ? <Label>{label}</Label> : null}
      <AriaTextArea
        placeholder={placeholder}
        onPaste={pasteLook}
        className={textBoxClass(
          cx("zorvi-field field-sizing-content resize-y py-1.5 outline-none placeholder:text-fg-subtle", min),
          props.value ?? "",
        )}
      />
      {description ? <Description>{description}</Description> : null}
      <FieldError>{errorMessage}</FieldError>
    </AriaTextField>
  );
}

/** Opens the system's file chooser: one file, several, a directory, or the camera. */
export function FilePicker({
  onSelect,
  accept,
  multiple,
  directory,
  camera,
  busy,
  iconOnly,
  children,
  ...props
}: Omit<ButtonProps, "children" | "onPress"> & {
  onSelect: (files: File[]) => void;
  accept?: string[];
  multiple?: boolean;
  directory?: boolean;
  camera?: boolean;
  busy?: boolean;
  iconOnly?: boolean;
  children?: ReactNode;
}) {
  const text = (directory ? "browse" : multiple ? "browse files" : "browse a file") + "...";
  const glyph = busy ? (
    <Spinner size={14} />
  ) : directory ? (
    <Folder size={14} aria-hidden />
  ) : camera ? (
    <Camera size={14} aria-hidden />
  ) : (
    <Paperclip size={14} aria-hidden />
  );
  const button = (
    <Button
      intent="outline"
      size={iconOnly ? "sq-sm" : "sm"}
      aria-label={iconOnly ? text : undefined}
      {...props}
    >
      {glyph}
      {iconOnly ? null : (children ?? text)}
    </Button>
  );
  return (
    <FileTrigger
      acceptedFileTypes={accept}
      allowsMultiple={multiple}
      acceptDirectory={directory}
      defaultCamera={camera ? "environment" : undefined}
      onSelect={(list) => list && onSelect([...list])}
    >
      {iconOnly ? <Tip tip={text}>{button}</Tip> : button}
    </FileTrigger>
  );
}

/** A menu opened at a point (right-click), closed by choosing, Escape or a click outside. */
export function ContextMenu({
  x,
  y,
  label,
  onClose,
  children,
}: {
  x: number;
  y: number;
  label: string;
  onClose: () => void;
  children: ReactNode;
}) {
  const anchor = useRef<HTMLSpanElement>(null);
  const [open, setOpen] = useState(true);
  return (
    <>
      <span
        ref={anchor}
        aria-hidden
        className="pointer-events-none fixed size-0"
        style={{ left: x, top: y }}
      />
      <MenuPopover
        triggerRef={anchor}
        isOpen={open}
        placement="bottom start"
        onOpenChange={(next) => {
          setOpen(next);
          if (!next) onClose();
        }}
      >
        <Menu aria-label={label} onClose={onClose}>
          {children}
        </Menu>
      </MenuPopover>
    </>
  );
}
