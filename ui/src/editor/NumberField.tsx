import { useEffect, useState } from "react";
import type { FieldReading } from "./videoCardTexts";

export interface NumberFieldProps {
  /** The stored value, in the unit `read` answers. */
  value: number;
  format(value: number): string;
  read(text: string): FieldReading;
  onApply(value: number): void;
  min: number;
  max: number;
  step: number;
  disabled: boolean;
  className?: string;
  label: string;
}

/**
 * A number field that keeps the text being typed ("1." on the way to "1.5"):
 * the stored value replaces the text only when it differs from what the text
 * reads as (a change from elsewhere), and again when the field loses focus.
 */
export function NumberField({ value, format, read, onApply, min, max, step, disabled, className, label }: NumberFieldProps) {
  const [text, setText] = useState(() => format(value));

  useEffect(() => {
    setText((current) => {
      const reading = read(current);
      return reading.kind === "value" && reading.value === value ? current : format(value);
    });
    // Only a change of the stored value re-syncs; format and read are fixed per field.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [value]);

  return (
    <input
      type="number"
      className={className}
      aria-label={label}
      min={min}
      max={max}
      step={step}
      value={text}
      disabled={disabled}
      onChange={(e) => {
        const typed = e.target.value;
        setText(typed);
        const reading = read(typed);
        if (reading.kind === "value") onApply(reading.value);
      }}
      onBlur={() => setText(format(value))}
    />
  );
}
