// Choosing widgets: check boxes, radio groups, switches, segmented choices,
// sliders, selects, combo boxes and list boxes.
import type { ReactNode } from "react";
import { Check, ChevronDown, GripVertical, Minus } from "lucide-react";
import {
  Button as AriaButton,
  Checkbox as AriaCheckbox,
  CheckboxGroup as AriaCheckboxGroup,
  ComboBox as AriaComboBox,
  ListBox as AriaListBox,
  ListBoxItem as AriaListBoxItem,
  Radio as AriaRadio,
  RadioGroup as AriaRadioGroup,
  Select as AriaSelect,
  SelectValue,
  Slider as AriaSlider,
  SliderThumb,
  SliderTrack,
  Switch as AriaSwitch,
  Text,
  ToggleButton as AriaToggleButton,
  ToggleButtonGroup as AriaToggleButtonGroup,
  type CheckboxGroupProps,
  type CheckboxProps,
  type ComboBoxProps,
  type ListBoxItemProps,
  type ListBoxProps,
  type RadioGroupProps,
  type RadioProps,
  type SelectProps,
  type SliderProps,
  type SwitchProps,
  type ToggleButtonGroupProps,
  type ToggleButtonProps,
} from "react-aria-components";
import { cx, tv } from "../cx";
import { Description, FieldError, fieldFrame, Input, Label, type FieldSize } from "../textFields";
import { MenuPopover } from "./menus";

export function Checkbox({
  children,
  className,
  ...props
}: CheckboxProps & { children?: ReactNode; className?: string }) {
  return (
    <AriaCheckbox {...props} className={cx("group zorvi-body flex items-center gap-2 text-fg", className)}>
      <span
        className={cx(
          "flex size-4 shrink-0 items-center justify-center rounded-mark border border-control bg-field text-on-action",
          "group-data-[selected]:border-action group-data-[selected]:bg-action",
          "group-data-[indeterminate]:border-action group-data-[indeterminate]:bg-action",
          "group-data-[invalid]:border-danger group-data-[focus-visible]:outline-2 group-data-[focus-visible]:outline-focus",
        )}
      >
        <Check size={12} strokeWidth={3} className="hidden group-data-[selected]:block" aria-hidden />
        <Minus size={12} strokeWidth={3} className="hidden group-data-[indeterminate]:block" aria-hidden />
      </span>
      {children}
    </AriaCheckbox>
  );
}

export function CheckboxGroup({
  label,
  children,
  className,
  ...props
}: Omit<CheckboxGroupProps, "children"> & { label?: ReactNode; children: ReactNode; className?: string }) {
  return (
    <AriaCheckboxGroup {...props} className={cx("flex flex-col gap-1.5", className)}>
      {label ? <Label>{label}</Label> : null}
      {children}
      <FieldError />
    </AriaCheckboxGroup>
  );
}

export function RadioGroup({
  label,
  children,
  className,
  ...props
}: Omit<RadioGroupProps, "children"> & { label?: ReactNode; children: ReactNode; className?: string }) {
  return (
    <AriaRadioGroup {...props} className={cx("flex flex-col gap-1.5", className)}>
      {label ? <Label>{label}</Label> : null}
      {children}
      <FieldError />
    </AriaRadioGroup>
  );
}

/** An option; with a description under it the label turns medium weight. */
export function Radio({
  children,
  description,
  className,
  ...props
}: RadioProps & { children?: ReactNode; description?: ReactNode; className?: string }) {
  return (
    <AriaRadio
      {...props}
      className={cx(
        "group zorvi-body flex items-start gap-2 text-fg",
        description ? "py-0.5" : undefined,
        className,
      )}
    >
      <span className="mt-0.5 flex size-4 shrink-0 items-center justify-center rounded-full border border-control bg-field group-data-[selected]:border-action group-data-[focus-visible]:outline-2 group-data-[focus-visible]:outline-focus">
        <span className="size-2 rounded-full bg-action opacity-0 group-data-[selected]:opacity-100" />
      </span>
      <span className="flex flex-col">
        <span className={description ? "font-medium" : undefined}>{children}</span>
        {description ? <span className="zorvi-caption text-fg-subtle">{description}</span> : null}
      </span>
    </AriaRadio>
  );
}

export function Switch({
  children,
  className,
  ...props
}: SwitchProps & { children?: ReactNode; className?: string }) {
  return (
    <AriaSwitch {...props} className={cx("group zorvi-body flex items-center gap-2 text-fg", className)}>
      <span className="flex h-4 w-7 shrink-0 items-center rounded-full bg-pressed px-0.5 transition-colors group-data-[selected]:bg-action group-data-[focus-visible]:outline-2 group-data-[focus-visible]:outline-focus">
        <span className="size-3 rounded-full bg-fg transition-transform group-data-[selected]:translate-x-3 group-data-[selected]:bg-on-action" />
      </span>
      {children}
    </AriaSwitch>
  );
}

export type SegmentSize = "xs" | "sm" | "md" | "lg" | "sq-xs" | "sq-sm" | "sq-md" | "sq-lg";

const segments = tv({
  base: "inline-flex rounded-control bg-raised p-0.5",
  variants: {
    orientation: { horizontal: "flex-row", vertical: "flex-col" },
    multiple: { true: "gap-0", false: "gap-0.5" },
    round: { true: "rounded-full" },
  },
});

const segment = tv({
  base: [
    "inline-flex items-center justify-center gap-1 rounded-mark font-medium text-fg-muted outline-none",
    "data-[hovered]:text-fg data-[selected]:bg-selected data-[selected]:text-signal data-[disabled]:opacity-45",
    "data-[focus-visible]:outline-2 data-[focus-visible]:outline-focus",
  ],
  variants: {
    size: {
      xs: "h-5 px-1.5 text-[11px]",
      sm: "h-6 px-2 text-xs",
      md: "h-7 px-2.5 text-[13px]",
      lg: "h-8 px-3 text-sm",
      "sq-xs": "size-5",
      "sq-sm": "size-6",
      "sq-md": "size-7",
      "sq-lg": "size-8",
    },
    round: { true: "rounded-full" },
  },
  defaultVariants: { size: "md" },
});

/** A segmented choice: single selection by default, items joined edge to edge when multiple. */
export function SegmentedChoice({
  orientation = "horizontal",
  round,
  className,
  ...props
}: ToggleButtonGroupProps & { round?: boolean; className?: string }) {
  return (
    <AriaToggleButtonGroup
      selectionMode="single"
      disallowEmptySelection
      {...props}
      orientation={orientation}
      className={segments({ orientation, multiple: props.selectionMode === "multiple", round, className })}
    />
  );
}

export function Segment({
  size,
  round,
  className,
  ...props
}: ToggleButtonProps & { size?: SegmentSize; round?: boolean; className?: string }) {
  return <AriaToggleButton {...props} className={segment({ size, round, className })} />;
}

/** A slider; the track fills from the start to the thumb, or between two thumbs. */
export function Slider({
  label,
  className,
  ...props
}: SliderProps<number | number[]> & { label?: ReactNode; className?: string }) {
  const vertical = props.orientation === "vertical";
  return (
    <AriaSlider {...props} className={cx("flex flex-col gap-1", !vertical && "w-full", className)}>
      {label ? <Label>{label}</Label> : null}
      <SliderTrack className={cx("relative", vertical ? "h-32 w-4" : "h-4 w-full")}>
        {({ state }) => {
          const values = state.values.map((_, i) => state.getThumbPercent(i) * 100);
          const [from, to] = values.length > 1 ? [values[0], values[1]] : [0, values[0]];
          return (
            <>
              <span
                className={cx(
                  "absolute rounded-full bg-pressed",
                  vertical
                    ? "inset-y-0 left-1/2 w-1 -translate-x-1/2"
                    : "inset-x-0 top-1/2 h-1 -translate-y-1/2",
                )}
              />
              <span
                className={cx(
                  "absolute rounded-full bg-action",
                  vertical ? "left-1/2 w-1 -translate-x-1/2" : "top-1/2 h-1 -translate-y-1/2",
                )}
                style={
                  vertical
                    ? { bottom: from + "%", height: to - from + "%" }
                    : { left: from + "%", width: to - from + "%" }
                }
              />
              {state.values.map((_, i) => (
                <SliderThumb
                  key={i}
                  index={i}
                  className={cx(
                    "size-3.5 rounded-full border-2 border-action bg-card shadow-control transition-transform",
                    "data-[dragging]:scale-125 data-[focus-visible]:outline-2 data-[focus-visible]:outline-focus",
                    vertical ? "left-1/2" : "top-1/2",
                  )}
                />
              ))}
            </>
          );
        }}
      </SliderTrack>
    </AriaSlider>
  );
}

export function ListBox<T extends object>({ className, ...props }: ListBoxProps<T> & { className?: string }) {
  return (
    <AriaListBox
      {...props}
      className={cx("zorvi-scrollbar max-h-96 overflow-auto p-1 outline-none", className)}
    />
  );
}

/** A list item: a check mark when selected, a grip handle when it can be dragged. */
export function ListItem({
  children,
  className,
  ...props
}: Omit<ListBoxItemProps, "children"> & { children: ReactNode; className?: string }) {
  return (
    <AriaListBoxItem
      textValue={typeof children === "string" ? children : undefined}
      {...props}
      className={cx(
        "zorvi-body flex cursor-default items-center gap-2 rounded-mark px-2 py-1 text-fg outline-none",
        "data-[focused]:bg-press data-[selected]:bg-selected data-[selected]:text-on-selected data-[disabled]:opacity-45",
        className,
      )}
    >
      {({ isSelected, allowsDragging }) => (
        <>
          {allowsDragging ? <GripVertical size={14} className="text-fg-subtle" aria-hidden /> : null}
          <span className="flex-1 truncate">{children}</span>
          {isSelected ? <Check size={14} aria-hidden /> : null}
        </>
      )}
    </AriaListBoxItem>
  );
}

interface PickerChrome {
  label?: ReactNode;
  description?: ReactNode;
  errorMessage?: ReactNode;
  size?: FieldSize;
  prefix?: ReactNode;
  className?: string;
  children: ReactNode;
}

/** A select: opens below (unless placed otherwise), at least as wide as the field, at most 384 px high. */
export function Select<T extends object>({
  label,
  description,
  errorMessage,
  size,
  prefix,
  placement = "bottom start",
  className,
  children,
  ...props
}: Omit<SelectProps<T>, "children"> &
  PickerChrome & { placement?: "bottom start" | "top start" | "bottom end" }) {
  return (
    <AriaSelect {...props} className={cx("flex flex-col gap-1", className)}>
      {label ? <Label>{label}</Label> : null}
      <AriaButton className={fieldFrame({ size, className: "text-left outline-none" })}>
        {prefix ? <span className="text-fg-subtle">{prefix}</span> : null}
        <SelectValue className="flex-1 truncate data-[placeholder]:text-fg-subtle" />
        <ChevronDown size={14} className="text-fg-subtle" aria-hidden />
      </AriaButton>
      {description ? <Description>{description}</Description> : null}
      <FieldError>{errorMessage}</FieldError>
      <MenuPopover placement={placement} className="max-h-96 min-w-(--trigger-width) p-0">
        <ListBox>{children}</ListBox>
      </MenuPopover>
    </AriaSelect>
  );
}

/** A combo box: a text field with a chevron button; the list opens when the field gets the focus. */
export function ComboBox<T extends object>({
  label,
  description,
  errorMessage,
  size,
  className,
  children,
  ...props
}: Omit<ComboBoxProps<T>, "children"> & Omit<PickerChrome, "prefix"> & { placeholder?: string }) {
  return (
    <AriaComboBox menuTrigger="focus" {...props} className={cx("group flex flex-col gap-1", className)}>
      {label ? <Label>{label}</Label> : null}
      <div className={fieldFrame({ size })}>
        <Input placeholder={props.placeholder} />
        <AriaButton className="text-fg-subtle outline-none">
          <ChevronDown size={14} aria-hidden />
        </AriaButton>
      </div>
      {description ? (
        <Text slot="description" className="zorvi-caption text-fg-subtle">
          {description}
        </Text>
      ) : null}
      <FieldError>{errorMessage}</FieldError>
      <MenuPopover placement="bottom start" className="max-h-96 min-w-(--trigger-width) p-0">
        <ListBox>{children}</ListBox>
      </MenuPopover>
    </AriaComboBox>
  );
}

/** Options as `[key, text]` pairs, the key being what the choice reports. */
export type Options<K extends string> = readonly (readonly [K, string])[];

/** A segmented choice over a few options of a string key. */
export function OptionChoice<K extends string>({
  label,
  value,
  options,
  onChange,
  size = "xs",
}: {
  label: string;
  value: K;
  options: Options<K>;
  onChange: (key: K) => void;
  size?: SegmentSize;
}) {
  return (
    <SegmentedChoice
      aria-label={label}
      selectedKeys={[value]}
      onSelectionChange={(keys) => {
        const [key] = [...keys];
        if (key !== undefined) onChange(String(key) as K);
      }}
    >
      {options.map(([key, text]) => (
        <Segment key={key} id={key} size={size}>
          {text}
        </Segment>
      ))}
    </SegmentedChoice>
  );
}

/** A labelled select over options of a string key. */
export function OptionSelect<K extends string>({
  label,
  value,
  options,
  onChange,
  size,
  "aria-label": ariaLabel,
}: {
  label: string;
  value: K;
  options: Options<K>;
  onChange: (key: K) => void;
  size?: FieldSize;
  "aria-label"?: string;
}) {
  return (
    <Select
      label={label}
      aria-label={ariaLabel}
      size={size}
      selectedKey={value}
      onSelectionChange={(key) => key !== null && onChange(String(key) as K)}
    >
      {options.map(([key, text]) => (
        <ListItem key={key} id={key}>
          {text}
        </ListItem>
      ))}
    </Select>
  );
}
