// Number fields, on the fields' chrome: steppers, prefix and suffix, and a
// field where empty is null.
import { Minus, Plus } from "lucide-react";
import {
  Button as AriaButton,
  Group,
  NumberField as AriaNumberField,
  type NumberFieldProps as AriaNumberFieldProps,
} from "react-aria-components";
import { cx } from "../cx";
import { Chrome, fieldFrame, Input, passOnKeys, type FieldChrome, type FieldSize } from "../textFields";

/** Number fields ignore the wheel unless `wheel` is set; steppers are minus and plus. */
export function NumberField({
  label,
  description,
  errorMessage,
  size,
  prefix,
  suffix,
  steppers = true,
  wheel = false,
  placeholder,
  className,
  ...props
}: AriaNumberFieldProps &
  FieldChrome & { prefix?: string; suffix?: string; steppers?: boolean; wheel?: boolean }) {
  const stepper = "text-fg-subtle outline-none data-[hovered]:text-fg data-[disabled]:opacity-40";
  return (
    <AriaNumberField
      {...passOnKeys(props)}
      isWheelDisabled={!wheel}
      className={cx("flex flex-col gap-1", className)}
    >
      <Chrome label={label} description={description} errorMessage={errorMessage}>
        <Group className={fieldFrame({ size })}>
          {steppers ? (
            <AriaButton slot="decrement" aria-label="Decrease" className={stepper}>
              <Minus size={14} aria-hidden />
            </AriaButton>
          ) : null}
          {prefix ? <span className="text-fg-subtle">{prefix}</span> : null}
          <Input placeholder={placeholder} className="tabular-nums" />
          {suffix ? <span className="text-fg-subtle">{suffix}</span> : null}
          {steppers ? (
            <AriaButton slot="increment" aria-label="Increase" className={stepper}>
              <Plus size={14} aria-hidden />
            </AriaButton>
          ) : null}
        </Group>
      </Chrome>
    </AriaNumberField>
  );
}

export interface NullableNumberProps {
  label: string;
  value: number | null;
  onChange: (value: number | null) => void;
  min?: number;
  max?: number;
  step?: number;
  placeholder?: string;
}

/** A number field where an empty field is null, both shown and reported. */
export function NullableNumberField({
  label,
  value,
  onChange,
  min,
  max,
  step,
  placeholder,
  size,
  steppers,
  "aria-label": ariaLabel,
}: NullableNumberProps & { size?: FieldSize; steppers?: boolean; "aria-label"?: string }) {
  return (
    <NumberField
      aria-label={ariaLabel}
      label={label}
      size={size}
      steppers={steppers}
      value={value ?? NaN}
      minValue={min}
      maxValue={max}
      step={step}
      placeholder={placeholder}
      onChange={(v) => onChange(Number.isFinite(v) ? v : null)}
    />
  );
}
