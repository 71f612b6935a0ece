import type { CSSProperties } from "react";

export interface FilterChip {
  key: string;
  text: string;
  className: string;
  style?: CSSProperties;
  selected: boolean;
  onToggle: () => void;
}

/** A row of filter chips led by "全部 (n)", which selects every value again. */
export function FilterChips(props: {
  label: string;
  total: number;
  allSelected: boolean;
  busy: boolean;
  onSelectAll: () => void;
  chips: FilterChip[];
}) {
  return (
    <div className="chips" role="group" aria-label={props.label}>
      <button
        type="button"
        className="chip"
        data-selected={props.allSelected}
        disabled={props.busy}
        onClick={props.onSelectAll}
      >
        {`全部 (${props.total})`}
      </button>
      {props.chips.map((chip) => (
        <button
          key={chip.key}
          type="button"
          className={chip.className}
          style={chip.style}
          data-selected={chip.selected}
          disabled={props.busy}
          onClick={chip.onToggle}
        >
          {chip.text}
        </button>
      ))}
    </div>
  );
}
