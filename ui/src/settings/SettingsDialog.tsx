// Settings: the viewport's graphics and auto-save. Every control writes its
// store at once; the dialog keeps no state of its own.
import type { ReactNode } from "react";
import { useStore } from "zustand";
import { isDesktop } from "../desktop/bridge";
import { AUTOSAVE_INTERVALS, intervalLabel, useAutoSaveSettings } from "./autosaveSettings";
import { Button } from "../ui/Button";
import { ListItem, OptionChoice, Select, Slider, Switch, type Options } from "../ui/Choice";
import { ModalDialog } from "../ui/Dialog";
import { Separator } from "../ui/Feedback";
import {
  graphicsStore,
  matchPreset,
  type GraphicsSettings,
  type PresetName,
  type Tessellation,
  type ToneMapping,
} from "../viewport";
import { percentText, presetDescription, SETTINGS_TEXTS, useSettingsDialog } from "./settingsText";

function Row({
  id,
  label,
  description,
  children,
}: {
  id: string;
  label: string;
  description?: string;
  children: ReactNode;
}) {
  return (
    <div data-setting={id} className="grid grid-cols-[9rem_1fr] items-center gap-x-3 gap-y-1">
      <span className="zorvi-label text-fg">{label}</span>
      <div className="flex min-w-0 items-center gap-3">{children}</div>
      {description ? <span className="zorvi-caption col-start-2 text-fg-subtle">{description}</span> : null}
    </div>
  );
}

function Choice<K extends string>(props: {
  label: string;
  value: K;
  options: Options<K>;
  onChange(key: K): void;
}) {
  return <OptionChoice {...props} size="sm" />;
}

function Pick<K extends string>({
  label,
  value,
  options,
  onChange,
  disabled,
}: {
  label: string;
  value: K;
  options: [K, string][];
  onChange(key: K): void;
  disabled?: boolean;
}) {
  return (
    <Select
      aria-label={label}
      size="sm"
      className="w-56"
      isDisabled={disabled}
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

function Percent({
  label,
  value,
  min,
  max,
  step,
  onChange,
  disabled,
}: {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  onChange(value: number): void;
  disabled?: boolean;
}) {
  return (
    <>
      <Slider
        aria-label={label}
        className="w-48"
        minValue={min}
        maxValue={max}
        step={step}
        value={value}
        isDisabled={disabled}
        onChange={(v) => onChange(Array.isArray(v) ? v[0] : v)}
      />
      <span className="zorvi-caption w-12 text-fg-subtle tabular-nums">{percentText(value)}</span>
    </>
  );
}

function GraphicsSection() {
  const store = graphicsStore();
  const settings = useStore(store, (s) => s.settings);
  const saved = useStore(store, (s) => s.saved);
  const machinePreset = useStore(store, (s) => s.machinePreset);
  const match = matchPreset(settings);
  const set = (change: Partial<GraphicsSettings>) => store.getState().set(change);
  return (
    <section
      aria-label="Graphics"
      data-testid="graphics-settings"
      data-preset={match}
      className="flex flex-col gap-3"
    >
      <h3 className="zorvi-eyebrow text-fg-subtle">Graphics</h3>
      <Row id="preset" label="Preset" description={presetDescription(match, saved, machinePreset)}>
        <Choice<PresetName | "custom">
          label="Graphics preset"
          value={match}
          options={[
            ["quality", "Quality"],
            ["performance", "Performance"],
          ]}
          onChange={(key) => key !== "custom" && store.getState().applyPreset(key)}
        />
      </Row>
      <Separator />
      <Row
        id="tessellation"
        label="Tessellation"
        description="How finely curved faces are meshed (all documents; finer takes longer to recompute)."
      >
        <Choice<Tessellation>
          label="Tessellation quality"
          value={settings.tessellation}
          options={[
            ["coarse", "Coarse"],
            ["standard", "Standard"],
            ["fine", "Fine"],
          ]}
          onChange={(tessellation) => set({ tessellation })}
        />
      </Row>
      <Row id="pixel-ratio" label="Pixel ratio">
        <Pick
          label="Pixel ratio"
          value={String(settings.maxPixelRatio)}
          options={[
            ["0", "Full (device pixels)"],
            ["2", "At most 2x"],
            ["1.5", "At most 1.5x"],
            ["1", "1x (CSS pixels)"],
          ]}
          onChange={(key) => set({ maxPixelRatio: Number(key) })}
        />
      </Row>
      <Row id="resolution" label="Resolution">
        <Percent
          label="Resolution scale"
          value={settings.resolutionScale}
          min={0.5}
          max={1}
          step={0.05}
          onChange={(resolutionScale) => set({ resolutionScale })}
        />
      </Row>
      <Row
        id="aa"
        label="Anti-aliasing at rest"
        description="Refines edges and thin lines over several frames when the view stops moving."
      >
        <Switch
          aria-label="Anti-aliasing at rest"
          isSelected={settings.aaAtRest}
          onChange={(aaAtRest) => set({ aaAtRest })}
        />
        <Pick
          label="Frames at rest"
          value={String(settings.aaFrames)}
          disabled={!settings.aaAtRest}
          options={[8, 16, 24, 32, 48].map((n) => [String(n), n + " frames"])}
          onChange={(key) => set({ aaFrames: Number(key) })}
        />
      </Row>
      <Row id="ao" label="Ambient occlusion" description="Darkens creases, holes and contacts between parts.">
        <Switch aria-label="Ambient occlusion" isSelected={settings.ao} onChange={(ao) => set({ ao })} />
        <Percent
          label="Ambient occlusion intensity"
          value={settings.aoIntensity}
          min={0}
          max={2}
          step={0.1}
          disabled={!settings.ao}
          onChange={(aoIntensity) => set({ aoIntensity })}
        />
      </Row>
      <Row id="tone-mapping" label="Tone mapping">
        <Pick<ToneMapping>
          label="Tone mapping"
          value={settings.toneMapping}
          options={[
            ["none", "None"],
            ["neutral", "Neutral (true colours)"],
            ["agx", "AgX (filmic)"],
            ["aces", "ACES (filmic, contrasty)"],
          ]}
          onChange={(toneMapping) => set({ toneMapping })}
        />
      </Row>
      <Row id="exposure" label="Exposure">
        <Percent
          label="Exposure"
          value={settings.exposure}
          min={0.5}
          max={2}
          step={0.05}
          onChange={(exposure) => set({ exposure })}
        />
      </Row>
      <Row
        id="materials"
        label="Materials"
        description="Metals shine and plastics look matte, from the material's appearance."
      >
        <Switch
          aria-label="Realistic materials"
          isSelected={settings.realisticMaterials}
          onChange={(realisticMaterials) => set({ realisticMaterials })}
        >
          Realistic materials
        </Switch>
      </Row>
      <Row id="reflections" label="Reflections">
        <Pick
          label="Reflections"
          value={String(settings.envSize)}
          options={[
            ["64", "Low (blurry, fastest start)"],
            ["128", "Medium"],
            ["256", "High (sharp reflections)"],
          ]}
          onChange={(key) => set({ envSize: Number(key) as 64 | 128 | 256 })}
        />
      </Row>
    </section>
  );
}

function AutoSaveSection() {
  const desktop = isDesktop();
  const saveInPlace = useAutoSaveSettings((s) => s.saveInPlace);
  const intervalMin = useAutoSaveSettings((s) => s.intervalMin);
  const set = useAutoSaveSettings((s) => s.set);
  return (
    <section aria-label="Auto-save" data-testid="autosave-settings" className="flex flex-col gap-3">
      <h3 className="zorvi-eyebrow text-fg-subtle">Auto-save</h3>
      <Row
        id="save-in-place"
        label="Save in place"
        description={desktop ? SETTINGS_TEXTS.autosaveShell : SETTINGS_TEXTS.autosaveBrowser}
      >
        <Switch
          aria-label="Save documents in place"
          isSelected={desktop && saveInPlace}
          isDisabled={!desktop}
          onChange={(on) => set({ saveInPlace: on })}
        />
        <Pick
          label="Auto-save interval"
          value={String(intervalMin)}
          disabled={!desktop || !saveInPlace}
          options={AUTOSAVE_INTERVALS.map((n) => [String(n), intervalLabel(n)])}
          onChange={(key) => set({ intervalMin: Number(key) as (typeof AUTOSAVE_INTERVALS)[number] })}
        />
      </Row>
      <p className="zorvi-caption text-fg-subtle">{SETTINGS_TEXTS.keptCaption(desktop)}</p>
    </section>
  );
}

export function SettingsDialog() {
  const open = useSettingsDialog((s) => s.open);
  return open ? <OpenSettingsDialog /> : null;
}

// The graphics store is made on first use and asks a scratch WebGL context for the renderer: not
// before the dialog is open, so the closed dialog costs the frame's first render nothing.
function OpenSettingsDialog() {
  const saved = useStore(graphicsStore(), (s) => s.saved);
  const close = () => useSettingsDialog.setState({ open: false });
  return (
    <ModalDialog
      isOpen
      onOpenChange={(isOpen) => !isOpen && close()}
      title={SETTINGS_TEXTS.title}
      label={SETTINGS_TEXTS.title}
      size="xl"
      closeButton={false}
      testId="settings-dialog"
      footer={
        <>
          <Button intent="outline" isDisabled={!saved} onPress={() => graphicsStore().getState().reset()}>
            {SETTINGS_TEXTS.reset}
          </Button>
          <Button onPress={close}>{SETTINGS_TEXTS.close}</Button>
        </>
      }
    >
      <div className="flex flex-col gap-4">
        <GraphicsSection />
        <Separator />
        <AutoSaveSection />
        <p className="zorvi-caption text-fg-subtle">{SETTINGS_TEXTS.caption}</p>
      </div>
    </ModalDialog>
  );
}
