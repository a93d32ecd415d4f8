// The symbol forms drawings and 3D annotations share: a tolerance row, surface
// texture, a welding symbol and a size tolerance. Each form shows a value and
// hands a changed one back; the callers decide when it is applied.
import { Checkbox } from "../ui/Choice";
import { Choice, Labelled, NumberInput, TextInput } from "../ui/plainFields";
import {
  characteristic,
  CHARACTERISTICS,
  cleanTexture,
  datumsText,
  LAYS,
  normaliseRow,
  parseDatums,
  PROCESSES,
  startTolerance,
  toleranceKind,
  WELD_KINDS,
  type SizeTolerance,
  type SurfaceTexture,
  type ToleranceDefaults,
  type ToleranceKind,
  type ToleranceRow,
  type Weld,
  type WeldSide,
} from "./symbols";

/** A number field with its caption above it. */
export function NumberField(props: Parameters<typeof NumberInput>[0]) {
  return (
    <Labelled label={props.label}>
      <NumberInput {...props} />
    </Labelled>
  );
}

const Section = ({ title, children }: { title: string; children: React.ReactNode }) => (
  <fieldset className="flex flex-col gap-1.5" aria-label={title}>
    <legend className="zorvi-label mb-1 text-fg">{title}</legend>
    {children}
  </fieldset>
);

export function ToleranceRowForm({
  row,
  title = "Tolerance",
  onChange,
}: {
  row: ToleranceRow;
  title?: string;
  onChange: (row: ToleranceRow) => void;
}) {
  const kind = characteristic(row.characteristic);
  const change = (patch: Partial<ToleranceRow>) => onChange(normaliseRow({ ...row, ...patch }));
  const zones: [string, string][] = [["linear", "width"]];
  if (kind.diameter) zones.push(["diameter", "Ø (cylindrical)"]);
  if (kind.id === "position") zones.push(["spherical", "SØ (spherical)"]);
  return (
    <Section title={title}>
      <label className="flex flex-col gap-0.5">
        <span className="zorvi-caption text-fg-subtle">Characteristic</span>
        <Choice
          label="Characteristic"
          value={row.characteristic}
          options={CHARACTERISTICS.map((c) => [c.id, c.label] as const)}
          onChange={(characteristic) => change({ characteristic })}
        />
      </label>
      <NumberField
        label="Tolerance (mm)"
        step={0.01}
        value={row.value}
        onCommit={(value) => value !== null && value >= 0.0001 && change({ value })}
      />
      <label className="flex flex-col gap-0.5">
        <span className="zorvi-caption text-fg-subtle">Zone</span>
        <Choice
          label="Zone"
          value={row.zone ?? "linear"}
          options={zones}
          onChange={(zone) => change({ zone: zone as ToleranceRow["zone"] })}
        />
      </label>
      <label className="flex flex-col gap-0.5">
        <span className="zorvi-caption text-fg-subtle">Material</span>
        <Choice
          label="Material"
          value={row.material ?? ""}
          options={[
            ["", "none"],
            ["mmr", "Ⓜ maximum material"],
            ["lmr", "Ⓛ least material"],
          ]}
          onChange={(material) => {
            const next = { ...row, material: material as ToleranceRow["material"] };
            if (!material) delete next.material;
            onChange(normaliseRow(next));
          }}
        />
      </label>
      {kind.datums === "none" ? (
        <span className="zorvi-caption text-fg-subtle">form tolerance: no datum</span>
      ) : (
        <TextInput
          label={kind.datums === "required" ? "Datums (required)" : "Datums"}
          placeholder="A, B(M)"
          value={datumsText(row.datums)}
          onCommit={(text) => change({ datums: parseDatums(text) })}
        />
      )}
    </Section>
  );
}

export function TextureForm({
  texture,
  title = "Surface texture",
  onChange,
}: {
  texture: SurfaceTexture;
  title?: string;
  onChange: (texture: SurfaceTexture) => void;
}) {
  const change = (patch: Partial<SurfaceTexture>) => onChange(cleanTexture({ ...texture, ...patch }));
  return (
    <Section title={title}>
      <label className="flex flex-col gap-0.5">
        <span className="zorvi-caption text-fg-subtle">Process</span>
        <Choice
          label="Process"
          value={texture.process}
          options={PROCESSES}
          onChange={(process) => change({ process })}
        />
      </label>
      <TextInput
        label="Requirement"
        placeholder="Ra 1.6"
        value={texture.parameter ?? ""}
        onCommit={(parameter) => change({ parameter })}
      />
      <TextInput
        label="Method"
        placeholder="ground"
        value={texture.method ?? ""}
        onCommit={(method) => change({ method })}
      />
      <label className="flex flex-col gap-0.5">
        <span className="zorvi-caption text-fg-subtle">Lay</span>
        <Choice label="Lay" value={texture.lay ?? ""} options={LAYS} onChange={(lay) => change({ lay })} />
      </label>
      <Checkbox isSelected={texture.all_around === true} onChange={(all_around) => change({ all_around })}>
        All around
      </Checkbox>
    </Section>
  );
}

function WeldSideFields({
  name,
  side,
  onChange,
}: {
  name: string;
  side: WeldSide | undefined;
  onChange: (side: WeldSide | undefined) => void;
}) {
  return (
    <div className="flex items-end gap-1.5">
      <label className="flex flex-col gap-0.5">
        <span className="zorvi-caption text-fg-subtle">{name}</span>
        <Choice
          label={name}
          value={side?.kind ?? "none"}
          options={WELD_KINDS}
          onChange={(kind) => onChange(kind === "none" ? undefined : { ...side, kind })}
        />
      </label>
      <TextInput
        label={name + " size"}
        hidden
        className="w-16"
        placeholder="a4"
        value={side?.size ?? ""}
        onCommit={(size) =>
          side && onChange({ kind: side.kind, ...(size.trim() ? { size: size.trim() } : {}) })
        }
      />
    </div>
  );
}

export function WeldForm({
  weld,
  title = "Welding symbol",
  onChange,
}: {
  weld: Weld;
  title?: string;
  onChange: (weld: Weld) => void;
}) {
  const change = (patch: Partial<Weld>) => {
    const next: Weld = { ...weld, ...patch };
    for (const key of Object.keys(next) as (keyof Weld)[])
      if (next[key] === undefined || next[key] === "") delete next[key];
    onChange(next);
  };
  return (
    <Section title={title}>
      <WeldSideFields
        name="Arrow side"
        side={weld.arrow_side}
        onChange={(arrow_side) => change({ arrow_side })}
      />
      <WeldSideFields
        name="Other side"
        side={weld.other_side}
        onChange={(other_side) => change({ other_side })}
      />
      <TextInput
        label="Tail (process)"
        placeholder="135"
        value={weld.tail ?? ""}
        onCommit={(tail) => change({ tail: tail.trim() })}
      />
      <Checkbox isSelected={weld.field === true} onChange={(field) => change({ field: field || undefined })}>
        Field weld
      </Checkbox>
      <Checkbox
        isSelected={weld.all_around === true}
        onChange={(all_around) => change({ all_around: all_around || undefined })}
      >
        All around
      </Checkbox>
    </Section>
  );
}

export function SizeToleranceForm({
  tolerance,
  kinds,
  defaults,
  onChange,
}: {
  tolerance: SizeTolerance | undefined;
  kinds: readonly (readonly [ToleranceKind, string])[];
  defaults: ToleranceDefaults;
  onChange: (tolerance: SizeTolerance) => void;
}) {
  const value = tolerance ?? "none";
  const kind = toleranceKind(value);
  // Limits are shown as deviations where the choice has no limits of its own.
  const shown = kinds.some(([k]) => k === kind) ? kind : "deviation";
  return (
    <div className="flex flex-col gap-1.5">
      <label className="flex flex-col gap-0.5">
        <span className="zorvi-caption text-fg-subtle">Tolerance</span>
        <Choice
          label="Tolerance"
          value={shown}
          options={kinds}
          onChange={(k) => onChange(startTolerance(k, defaults))}
        />
      </label>
      {value !== "none" && value.kind === "symmetric" ? (
        <NumberInput
          label="±"
          value={value.value}
          onCommit={(v) => v !== null && onChange({ ...value, value: v })}
        />
      ) : null}
      {value !== "none" && (value.kind === "deviation" || value.kind === "limits") ? (
        <div className="flex gap-1.5">
          <NumberInput
            label="Upper"
            value={value.upper}
            onCommit={(v) => v !== null && onChange({ ...value, upper: v })}
          />
          <NumberInput
            label="Lower"
            value={value.lower}
            onCommit={(v) => v !== null && onChange({ ...value, lower: v })}
          />
        </div>
      ) : null}
      {value !== "none" && value.kind === "fit" ? (
        <TextInput
          label="Fit"
          value={value.fit}
          onCommit={(fit) => fit.trim() && onChange({ ...value, fit: fit.trim() })}
        />
      ) : null}
    </div>
  );
}
