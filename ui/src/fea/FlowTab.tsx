// The study dialog's Flow tab for CFD studies: the stream, the fluid,
// turbulence, ground, reference values, domain, fluid mesh and solver.

import { asList, asRecord } from "../base/json";
import { Button } from "../ui/Button";
import { ListItem, Select } from "../ui/Choice";
import { FLUIDS, flowSummary, fluidValues, reynoldsText, wallResolved } from "./flow";
import { FocusTarget, Line, Section, typedNumber, useSettings, type SettingSpec } from "./settingFields";
import { placeholderNumber } from "./settingMeta";
import { draftValue, NOTHING, withSetting } from "./studyDraft";
import { useStudyInfo } from "./studyInfo";
import { num5 } from "./summaries";

export const FLOW_TEXTS = {
  reynolds: (re: string, length: number) =>
    "Re ≈ " + re + " (length along the stream " + num5(length) + " m, from the last run)",
  stream: "Stream",
  fluid: "Fluid",
  turbulence: "Turbulence",
  ground: "Ground",
  reference: "Reference values",
  momentAtPoint: "at a point (else the bodies' bounding box centre)",
  domain: "Domain",
  mesh: "Mesh",
  solver: "Solver",
  fluidValues: (density: number, viscosity: number) =>
    "ρ " + num5(density) + " kg/m³, μ " + num5(viscosity) + " Pa s",
} as const;

const spec = (key: string, label: string, extra: Partial<SettingSpec> = {}): SettingSpec => ({
  key,
  label,
  ...extra,
});

const AXES: [string, number[]][] = [
  ["+X", [1, 0, 0]],
  ["-X", [-1, 0, 0]],
  ["+Y", [0, 1, 0]],
  ["-Y", [0, -1, 0]],
  ["+Z", [0, 0, 1]],
  ["-Z", [0, 0, -1]],
];

/** A direction by its axis buttons or its x, y, z. */
function DirectionField({
  settingKey,
  label,
  fallback,
}: {
  settingKey: string;
  label: string;
  fallback: number[];
}) {
  const stored = useSettings((s) => JSON.stringify(draftValue(s.draft, settingKey) ?? fallback));
  const patch = useSettings((s) => s.patch);
  const value = asList(JSON.parse(stored)).map(Number);
  const write = (v: number[]) =>
    patch(settingKey, JSON.stringify(v) === JSON.stringify(fallback) ? NOTHING : v);
  return (
    <FocusTarget settingKey={settingKey}>
      <Line label={label}>
        <div className="flex flex-wrap items-center gap-1">
          {AXES.map(([name, v]) => (
            <Button
              key={name}
              size="xs"
              intent={JSON.stringify(v) === stored ? "secondary" : "ghost"}
              aria-label={label + " " + name}
              onPress={() => write(v)}
            >
              {name}
            </Button>
          ))}
          {[0, 1, 2].map((axis) => (
            <input
              key={axis + stored}
              aria-label={label + " " + "xyz"[axis]}
              className="zorvi-field h-7 w-14 px-1 text-xs tabular-nums"
              defaultValue={placeholderNumber(value[axis] ?? 0)}
              onBlur={(event) => {
                const typed = typedNumber(event.target.value);
                const next = [0, 1, 2].map((a) => value[a] ?? 0);
                next[axis] = typed === NOTHING || !Number.isFinite(typed) ? 0 : typed;
                if (next.some((c) => c !== 0)) write(next);
              }}
            />
          ))}
        </div>
      </Line>
    </FocusTarget>
  );
}

function FluidSection() {
  const cfdJson = useSettings((s) => JSON.stringify(s.draft.cfd));
  const update = useSettings((s) => s.update);
  const cfd = asRecord(JSON.parse(cfdJson));
  const fluid = typeof cfd.fluid === "string" ? cfd.fluid : "air";
  const { density, viscosity } = fluidValues(cfd);
  return (
    <Section
      id="fluid"
      title={FLOW_TEXTS.fluid}
      tail={
        fluid === "custom"
          ? [
              spec("cfd.density", "Density", { unit: "kg/m³", placeholder: String(FLUIDS.air.density) }),
              spec("cfd.viscosity", "Viscosity", { unit: "Pa s", placeholder: String(FLUIDS.air.viscosity) }),
            ]
          : []
      }
    >
      <FocusTarget settingKey="cfd.fluid">
        <Line label={FLOW_TEXTS.fluid}>
          <Select
            aria-label={FLOW_TEXTS.fluid}
            size="sm"
            selectedKey={fluid}
            onSelectionChange={(choice) =>
              update((d) => {
                const values = fluidValues(d.cfd);
                let next = withSetting(d, "cfd.fluid", choice === "air" ? NOTHING : String(choice));
                if (choice === "custom") {
                  next = withSetting(next, "cfd.density", values.density);
                  next = withSetting(next, "cfd.viscosity", values.viscosity);
                } else {
                  next = withSetting(withSetting(next, "cfd.density", NOTHING), "cfd.viscosity", NOTHING);
                }
                return next;
              })
            }
          >
            {[
              ["air", "Air"],
              ["water", "Water"],
              ["custom", "Custom"],
            ].map(([id, label]) => (
              <ListItem key={id} id={id} textValue={label}>
                {label}
              </ListItem>
            ))}
          </Select>
        </Line>
      </FocusTarget>
      {fluid !== "custom" ? (
        <p className="zorvi-caption text-fg-subtle">{FLOW_TEXTS.fluidValues(density, viscosity)}</p>
      ) : null}
    </Section>
  );
}

function MomentCentre() {
  const centre = useSettings((s) => JSON.stringify(draftValue(s.draft, "cfd.moment_center") ?? null));
  const patch = useSettings((s) => s.patch);
  const point = JSON.parse(centre) as number[] | null;
  return (
    <FocusTarget settingKey="cfd.moment_center">
      <Line label="Moment centre">
        <div className="flex flex-col gap-1">
          <label className="zorvi-caption flex items-center gap-2">
            <input
              type="checkbox"
              checked={point !== null}
              onChange={(event) => patch("cfd.moment_center", event.target.checked ? [0, 0, 0] : NOTHING)}
            />
            {FLOW_TEXTS.momentAtPoint}
          </label>
          {point ? (
            <div className="flex gap-1">
              {[0, 1, 2].map((axis) => (
                <input
                  key={axis + centre}
                  aria-label={"Moment centre " + "xyz"[axis] + " (mm)"}
                  className="zorvi-field h-7 w-16 px-1 text-xs tabular-nums"
                  defaultValue={placeholderNumber(point[axis] ?? 0)}
                  onBlur={(event) => {
                    const typed = typedNumber(event.target.value);
                    const next = [...point];
                    next[axis] = typed === NOTHING || !Number.isFinite(typed) ? 0 : typed;
                    patch("cfd.moment_center", next);
                  }}
                />
              ))}
            </div>
          ) : null}
        </div>
      </Line>
    </FocusTarget>
  );
}

export function FlowTab() {
  const { job } = useStudyInfo();
  const summary = useSettings((s) => flowSummary(s.draft.cfd));
  const laminar = useSettings((s) => s.draft.cfd.turbulence === "laminar");
  const ground = useSettings((s) => s.draft.cfd.ground ?? "none");
  const resolved = useSettings((s) => wallResolved(s.draft.cfd));
  const cfdJson = useSettings((s) => JSON.stringify(s.draft.cfd));
  const length = asRecord(asRecord(asRecord(job?.cfd).domain)).stream_length;
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-col gap-0.5">
        <p className="zorvi-caption text-fg" data-testid="fea-flow-summary">
          {summary}
        </p>
        {typeof length === "number" ? (
          <p className="zorvi-caption text-fg-subtle">
            {FLOW_TEXTS.reynolds(reynoldsText(asRecord(JSON.parse(cfdJson)), length), length)}
          </p>
        ) : null}
      </div>
      <Section id="stream" title={FLOW_TEXTS.stream} settings={[spec("cfd.speed", "Speed", { unit: "m/s" })]}>
        <DirectionField settingKey="cfd.direction" label="Direction" fallback={[1, 0, 0]} />
        <DirectionField settingKey="cfd.up" label="Up" fallback={[0, 0, 1]} />
      </Section>
      <FluidSection />
      <Section
        id="turbulence"
        title={FLOW_TEXTS.turbulence}
        settings={[
          spec("cfd.turbulence", "Model", {
            kind: "select",
            options: [
              ["sst", "k-ω SST"],
              ["sa", "Spalart-Allmaras"],
              ["laminar", "Laminar"],
            ],
          }),
          ...(!laminar
            ? [
                spec("cfd.wall", "Wall", {
                  kind: "select",
                  options: [
                    ["auto", "Auto"],
                    ["wall_functions", "Wall functions"],
                    ["resolved", "Resolved"],
                  ],
                }),
              ]
            : []),
        ]}
        advanced={[spec("cfd.turbulence_intensity", "Intensity")]}
      />
      <Section
        id="ground"
        title={FLOW_TEXTS.ground}
        settings={[
          spec("cfd.ground", "Ground", {
            kind: "select",
            options: [
              ["none", "None"],
              ["ground", "Ground"],
              ["symmetry", "Symmetry"],
            ],
          }),
          ...(ground !== "none" ? [spec("cfd.ground_offset", "Gap", { unit: "mm" })] : []),
        ]}
      />
      <Section
        id="reference"
        title={FLOW_TEXTS.reference}
        settings={[
          spec("cfd.reference_area", "Area", {
            unit: "m²",
            placeholder: "auto · the projected frontal area",
          }),
          spec("cfd.reference_length", "Length", {
            unit: "m",
            placeholder: "auto · the length along the stream",
          }),
        ]}
      >
        <MomentCentre />
      </Section>
      <Section
        id="domain"
        title={FLOW_TEXTS.domain}
        settings={[
          spec("cfd.upstream", "Upstream", { unit: "body lengths" }),
          spec("cfd.downstream", "Downstream", { unit: "body lengths" }),
          spec("cfd.lateral", "Sides", { unit: "body lengths" }),
          spec("cfd.above", "Above", { unit: "body lengths" }),
        ]}
      />
      <Section
        id="cfd_mesh"
        title={FLOW_TEXTS.mesh}
        settings={[
          spec("cfd.surface_size", "On the body", { unit: "mm", placeholder: "auto · a 40th of its length" }),
          spec("cfd.far_size", "Far field", { unit: "mm", placeholder: "auto · a body length" }),
          spec("cfd.layers", "Prism layers", { hint: "0: automatic (-1: none)" }),
        ]}
        advanced={[
          spec("cfd.first_layer", "First layer", { unit: "mm", placeholder: "auto · from the target y+" }),
          spec("cfd.y_plus", "Target y+", {
            placeholder: resolved ? "1 (boundary layer resolved)" : "40 (wall functions)",
          }),
        ]}
      />
      <Section
        id="cfd_solver"
        title={FLOW_TEXTS.solver}
        settings={[
          spec("cfd.iterations", "Iterations"),
          spec("cfd.residual_drop", "Converged", { unit: "orders of rms[p]" }),
          spec("cfd.cfl", "CFL number"),
          spec("cfd.threads", "Threads", { placeholder: "half the cores, at most 16" }),
          spec("cfd.sample", "Flow field", { kind: "check", text: "sample the flow field" }),
        ]}
      />
    </div>
  );
}
