// Fields share one frame ("zorvi-field") and one layout: label, control,
// description, then the error text. Text and search fields are drawn on the
// first screen; number fields, made on the same chrome, come with the widgets'
// chunk (see Field.tsx).
import type { ClipboardEvent, ReactNode } from "react";
import { Search, X } from "lucide-react";
import {
  Button as AriaButton,
  FieldError as AriaFieldError,
  Group,
  Input as AriaInput,
  Label as AriaLabel,
  SearchField as AriaSearchField,
  Text,
  TextField as AriaTextField,
  type InputProps,
  type KeyboardEvent,
  type SearchFieldProps as AriaSearchFieldProps,
  type TextFieldProps as AriaTextFieldProps,
} from "react-aria-components";
import { holdsLongGlyph } from "../base/glyphs";
import { cx, tv } from "./cx";

export type FieldSize = "xs" | "sm" | "md";

const UNPLACED = "zorvi-unplaced-marks";

/** A text box's classes for the text it holds: its marks unplaced where a glyph holds thousands. */
export const textBoxClass = (className: string, text: string): string =>
  holdsLongGlyph(text) ? className + " " + UNPLACED : className;

/**
 * For a text box's paste: the engine lays the pasted text out as it goes in, before the box is
 * drawn again for it, so a glyph of thousands of marks takes the look textBoxClass gives it then.
 */
export function pasteLook(event: ClipboardEvent<HTMLTextAreaElement>): void {
  if (holdsLongGlyph(event.clipboardData.getData("text/plain"))) event.currentTarget.classList.add(UNPLACED);
}

type KeyHandler = (event: KeyboardEvent) => void;

function passingOn(handler: KeyHandler | undefined): KeyHandler | undefined {
  if (!handler) return undefined;
  return (event) => {
    // The number field hands its handler the plain event, which goes on unless stopped.
    const plain = event as Partial<KeyboardEvent>;
    if (plain.continuePropagation) plain.continuePropagation();
    else plain.continuePropagation = () => undefined;
    handler(event);
    if (event.isDefaultPrevented() && !event.isPropagationStopped()) event.stopPropagation();
  };
}

/**
 * The widget library stops every key at a field once the field is given a key handler, so a
 * form around it or the page's shortcuts would never hear Escape or Ctrl+S typed there. A text
 * field of the kit passes on each key its handler leaves alone; a key the handler used (its
 * default prevented, or its propagation stopped) stays with the field.
 */
export function passOnKeys<P extends { onKeyDown?: KeyHandler; onKeyUp?: KeyHandler }>(props: P): P {
  return { ...props, onKeyDown: passingOn(props.onKeyDown), onKeyUp: passingOn(props.onKeyUp) };
}

export const fieldFrame = tv({
  base: "zorvi-field",
  variants: { size: { xs: "h-6 text-[11px]", sm: "h-7 text-xs", md: "h-8" } },
  defaultVariants: { size: "md" },
});

export function Label({ children, className }: { children: ReactNode; className?: string }) {
  return <AriaLabel className={cx("zorvi-eyebrow", className)}>{children}</AriaLabel>;
}

export function Description({ children }: { children: ReactNode }) {
  return (
    <Text slot="description" className="zorvi-caption text-fg-subtle">
      {children}
    </Text>
  );
}

export function FieldError({ children }: { children?: ReactNode }) {
  return <AriaFieldError className="zorvi-caption text-danger">{children}</AriaFieldError>;
}

export function Input({ className, ...props }: InputProps) {
  return (
    <AriaInput
      {...props}
      className={cx(
        "h-full min-w-0 flex-1 bg-transparent text-inherit outline-none placeholder:text-fg-subtle",
        className as string,
      )}
    />
  );
}

export interface FieldChrome {
  label?: ReactNode;
  description?: ReactNode;
  errorMessage?: ReactNode;
  size?: FieldSize;
  leading?: ReactNode;
  trailing?: ReactNode;
  placeholder?: string;
  className?: string;
}

export function Chrome({
  label,
  description,
  errorMessage,
  children,
}: FieldChrome & { children: ReactNode }) {
  return (
    <>
      {label ? <Label>{label}</Label> : null}
      {children}
      {description ? <Description>{description}</Description> : null}
      <FieldError>{errorMessage}</FieldError>
    </>
  );
}

export function TextField({
  label,
  description,
  errorMessage,
  size,
  leading,
  trailing,
  placeholder,
  className,
  ...props
}: AriaTextFieldProps & FieldChrome) {
  return (
    <AriaTextField {...passOnKeys(props)} className={cx("flex flex-col gap-1", className)}>
      <Chrome label={label} description={description} errorMessage={errorMessage}>
        <Group className={fieldFrame({ size })}>
          {leading}
          <Input placeholder={placeholder} />
          {trailing}
        </Group>
      </Chrome>
    </AriaTextField>
  );
}

/** A search field: search glyph, "Search" unless told otherwise, a clear button while not empty. */
export function SearchField({
  label,
  size,
  placeholder = "Search",
  className,
  inputClassName,
  ...props
}: AriaSearchFieldProps & FieldChrome & { inputClassName?: string }) {
  return (
    <AriaSearchField
      aria-label={label ? undefined : placeholder}
      {...passOnKeys(props)}
      className={cx("group flex flex-col gap-1", className)}
    >
      {label ? <Label>{label}</Label> : null}
      <Group className={fieldFrame({ size })}>
        <Search size={14} className="text-fg-subtle" aria-hidden />
        <Input placeholder={placeholder} className={inputClassName} />
        <AriaButton className="text-fg-subtle outline-none group-data-[empty]:hidden data-[hovered]:text-fg">
          <X size={14} aria-hidden />
        </AriaButton>
      </Group>
    </AriaSearchField>
  );
}
