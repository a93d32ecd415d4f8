// The Model tab's wear of the contact faces: its coefficients (the study's or the
// recommended ones), cycles, impacts and how the worn geometry is updated.

import { Switch } from "../../ui/Choice";
import { FocusTarget, Section, useSettings, type SettingSpec } from "../settingFields";
import { draftValue, NOTHING, withSetting } from "../studyDraft";
import { wearTooltip } from "../wear";
import { useWearCoefficients } from "../editFields";
import { MODEL_TEXTS, spec } from "./modelFields";

const positiveOr = (fallback: number | typeof NOTHING) => (v: number) => (v > 0 ? v : fallback);

export function WearSection() {
  const on = useSettings((s) => draftValue(s.draft, "solver.wear") != null);
  const transient = useSettings((s) => s.draft.analysis === "transient");
  const geometry = useSettings((s) => draftValue(s.draft, "solver.wear.geometry_update") === true);
  const update = useSettings((s) => s.update);
  const coefficients = useWearCoefficients();
  const recommended = (key: string) => coefficients?.coefficients.find((c) => c.key === key);
  const rec = (key: string, material = false) => {
    const c = recommended(key);
    if (material) return "material";
    return c && c.default !== null && c.default !== undefined ? "rec. " + c.default : undefined;
  };
  const tip = (key: string) => {
    const c = recommended(key);
    return c && coefficients ? wearTooltip(c, coefficients.sources) : undefined;
  };
  const settings: SettingSpec[] = on
    ? [
        spec("solver.wear.cycles", "Cycles", { unit: "N", clean: (v) => (v > 0 ? Math.max(v, 1e-12) : 1) }),
        spec("solver.wear.passes", "Passes", { clean: (v) => Math.min(50, Math.max(1, Math.round(v))) }),
        spec("solver.wear.geometry_update", "Geometry update", {
          kind: "check",
          text: "move the worn faces after each pass",
        }),
        ...(geometry
          ? [
              spec("solver.wear.mesh_motion.method", "Mesh motion", {
                kind: "select",
                options: [
                  ["laplacian", "Laplacian"],
                  ["elastic", "Elastic"],
                  ["none", "Surface only"],
                ],
              }),
              spec("solver.wear.mesh_motion.layers", "Layers"),
              spec("solver.wear.mesh_motion.depth_smoothing", "Depth smoothing"),
            ]
          : []),
        ...(transient
          ? [
              spec("solver.wear.impact_distribution", "Impacts", {
                kind: "select",
                options: [
                  ["duration", "Over the run"],
                  ["event", "Per impact"],
                ],
              }),
              spec("solver.wear.basis", "Basis", {
                kind: "select",
                options: [
                  ["energy", "Energy"],
                  ["velocity", "Velocity"],
                  ["momentum", "Momentum"],
                ],
              }),
            ]
          : []),
        spec("solver.wear.k", "k", {
          placeholder: rec("k"),
          hint: tip("k"),
          clean: (v) => (v < 0 ? NOTHING : v),
        }),
        spec("solver.wear.hardness", "H", {
          unit: "MPa",
          placeholder: rec("hardness", true),
          hint: tip("hardness"),
          clean: positiveOr(NOTHING),
        }),
        ...(transient
          ? [
              spec("solver.wear.K", "K", {
                unit: "mm³/J^q",
                placeholder: rec("K"),
                hint: tip("K"),
                clean: (v) => (v < 0 ? NOTHING : v),
              }),
              spec("solver.wear.q", "q", {
                placeholder: rec("q"),
                hint: tip("q"),
                clean: positiveOr(NOTHING),
              }),
            ]
          : []),
        spec("solver.wear.m", "m", { placeholder: "1", clean: positiveOr(NOTHING) }),
        spec("solver.wear.n", "n", { placeholder: "1", clean: positiveOr(NOTHING) }),
      ]
    : [];
  return (
    <Section
      id="wear"
      title={MODEL_TEXTS.wear}
      tail={settings}
      footer={
        on ? (
          <>
            {coefficients && coefficients.coefficients.length > 0 ? (
              <div className="zorvi-caption text-fg-subtle">
                {MODEL_TEXTS.recommended}
                <ul className="list-disc pl-4">
                  {coefficients.coefficients.map((c) => (
                    <li key={c.key}>{c.label + ": " + wearTooltip(c, coefficients.sources)}</li>
                  ))}
                </ul>
              </div>
            ) : null}
            <p className="zorvi-caption text-fg-subtle">
              {MODEL_TEXTS.wearNote + (transient ? MODEL_TEXTS.wearImpactNote : "")}
            </p>
          </>
        ) : null
      }
    >
      <FocusTarget settingKey="solver.wear">
        <Switch
          isSelected={on}
          onChange={(value) =>
            update((d) => withSetting(d, "solver.wear", value ? { cycles: 1_000_000, passes: 3 } : NOTHING))
          }
        >
          <span className="zorvi-caption">{MODEL_TEXTS.wearSwitch}</span>
        </Switch>
      </FocusTarget>
    </Section>
  );
}
