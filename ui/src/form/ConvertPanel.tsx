// The "Convert to smooth body" panel: tolerance, patch size and crease angle
// (and, for a topology result, exact interfaces with their fillet), the
// running conversion's progress, and the result with "Edit cage".

import { isRecord } from "../base/json";
import { Button } from "../ui/Button";
import { Checkbox } from "../ui/Choice";
import { DescriptionList } from "../ui/Display";
import { NoteBanner } from "../ui/Feedback";
import { FloatingPanel } from "../ui/FloatingPanel";
import { runConvert } from "./convert";
import { DEFAULT_CREASE_ANGLE, convertState, useConvertStore } from "./convertStore";
import { formSession } from "./formSession";
import { ProgressLine } from "./FreeformPanel";
import { Field, Section } from "./panelParts";
import { bodyReportLine, CONVERT_TEXTS, convertRows, warningsOf } from "./statusText";

export const CONVERT_PANEL_TEXTS = {
  title: (name: string) => "Convert to smooth body: " + name,
  convert: "Convert",
  editCage: "Edit cage",
} as const;

export function ConvertPanel() {
  const state = useConvertStore();
  if (!state.source) return null;
  const { settings } = state;
  const topology = state.source.kind === "topology";
  const report = isRecord(state.result?.report) ? state.result.report : null;
  const newFeature = typeof state.result?.feature_id === "string" ? state.result.feature_id : null;
  return (
    <FloatingPanel
      title={CONVERT_PANEL_TEXTS.title(state.source.name)}
      layoutKey="freeform-convert"
      testId="convert-panel"
      beside={topology ? "results-panel" : undefined}
      onClose={() => convertState().close()}
    >
      <div className="flex flex-col gap-2">
        <Section
          title="Tolerance"
          hint="largest deviation from the mesh (mm); empty: 0.2 % of the model size"
        >
          <Field
            label="Tolerance"
            placeholder="auto"
            min={0}
            value={settings.tolerance}
            onChange={(tolerance) => convertState().setSettings({ tolerance })}
          />
        </Section>
        <Section
          title="Patch size"
          hint="the cage's quad size (mm); empty: 7 % of the model size (smaller near tight curvature)"
        >
          <Field
            label="Patch size"
            placeholder="auto"
            min={0}
            value={settings.patchSize}
            onChange={(patchSize) => convertState().setSettings({ patchSize })}
          />
        </Section>
        <Section title="Crease angle" hint="mesh edges sharper than this (degrees) stay sharp edges">
          <Field
            label="Crease angle"
            min={0}
            max={180}
            value={settings.creaseAngle}
            onChange={(v) => convertState().setSettings({ creaseAngle: v ?? DEFAULT_CREASE_ANGLE })}
          />
        </Section>
        {topology ? (
          <Section title="Interfaces" hint="mounting faces, holes and load faces exact from the design body">
            <Checkbox
              isSelected={settings.interfaces}
              onChange={(interfaces) => convertState().setSettings({ interfaces })}
            >
              Exact interfaces
            </Checkbox>
            {settings.interfaces ? (
              <Section
                title="Fillet"
                hint="fillet radius at the junction of freeform and exact faces (mm); empty: none"
              >
                <Field
                  label="Junction fillet"
                  placeholder="none"
                  min={0}
                  value={settings.fillet}
                  onChange={(fillet) => convertState().setSettings({ fillet })}
                />
              </Section>
            ) : null}
          </Section>
        ) : null}
        <Button size="sm" isDisabled={state.running} onPress={() => void runConvert()}>
          {CONVERT_PANEL_TEXTS.convert}
        </Button>
        {state.running ? <ProgressLine label="Conversion" progress={state.progress} /> : null}
        {state.error ? <NoteBanner intent="danger">{state.error}</NoteBanner> : null}
        {report ? (
          <>
            <DescriptionList items={convertRows(report)} />
            {bodyReportLine({
              faces: report.faces,
              extraordinary_vertices: report.extraordinary_vertices,
              max_g1_angle_deg: report.max_g1_angle_deg,
            }) ? (
              <p className="zorvi-body-s">
                {bodyReportLine(
                  {
                    faces: report.faces,
                    extraordinary_vertices: report.extraordinary_vertices,
                    max_g1_angle_deg: report.max_g1_angle_deg,
                  },
                  { max_deviation: report.max_deviation, tolerance: report.tolerance },
                )}
              </p>
            ) : null}
            {report.within_tolerance === false ? (
              <NoteBanner intent="warning">{CONVERT_TEXTS.notWithin}</NoteBanner>
            ) : null}
            {warningsOf(state.result).map((w, i) => (
              <NoteBanner key={i} intent="warning">
                {w}
              </NoteBanner>
            ))}
            {newFeature ? (
              <Button
                size="sm"
                intent="secondary"
                onPress={() => {
                  convertState().close();
                  if (formSession.enter(newFeature)) void formSession.setDeviation(true);
                }}
              >
                {CONVERT_PANEL_TEXTS.editCage}
              </Button>
            ) : null}
          </>
        ) : null}
      </div>
    </FloatingPanel>
  );
}
