/** The Appearance & process tab: colour and finish, the process rows and the direction dependence. */
import { IssueList, type TabProps } from "./editorParts";
import { Choice, Labelled, NumberInput, TextInput } from "../ui/plainFields";
import type { AnisotropyKind } from "./types";

const unit01 = (v: number | null) => (v === null ? undefined : Math.min(1, Math.max(0, v)));

export function AppearanceTab({ draft, change, issues }: TabProps) {
  const appearance = draft.appearance ?? {};
  const setAppearance = (update: Partial<typeof appearance>) =>
    change({ ...draft, appearance: { ...appearance, ...update } });
  const process = draft.process ?? {};
  const anisotropy = draft.anisotropy ?? null;
  const axes = Boolean(draft.elastic);
  return (
    <div className="flex max-w-xl flex-col gap-2">
      <TextInput
        label="Colour (#rrggbb)"
        value={appearance.color ?? "#9ea7b3"}
        onCommit={(color) => setAppearance({ color: color.trim() })}
      />
      <IssueList issues={issues.filter((i) => i.path === "appearance.color")} />
      <div className="flex gap-2">
        {(
          [
            ["metallic", "Metallic (0..1)", 0],
            ["roughness", "Roughness (0..1)", 0.5],
            ["opacity", "Opacity (0..1)", 1],
          ] as const
        ).map(([key, label, fallback]) => (
          <Labelled key={key} label={label}>
            <NumberInput
              label={label}
              step={0.05}
              value={appearance[key] ?? fallback}
              onCommit={(v) => setAppearance({ [key]: unit01(v) })}
            />
          </Labelled>
        ))}
      </div>
      <fieldset className="flex flex-col gap-1">
        <legend className="zorvi-caption text-fg-subtle">Process</legend>
        <Choice
          label="Sheet metal K-factor class"
          value={process.sheet_metal ?? "none"}
          options={[
            ["none", "Sheet metal: none"],
            ["steel", "Sheet metal: steel"],
            ["stainless", "Sheet metal: stainless"],
            ["aluminium", "Sheet metal: aluminium"],
          ]}
          onChange={(v) =>
            change({ ...draft, process: { ...process, sheet_metal: v === "none" ? null : v } })
          }
        />
        <TextInput
          label="Plastic design rules row"
          value={process.plastic_rules ?? ""}
          onCommit={(v) => change({ ...draft, process: { ...process, plastic_rules: v.trim() || null } })}
        />
      </fieldset>
      <fieldset className="flex flex-col gap-1">
        <legend className="zorvi-caption text-fg-subtle">Direction dependence</legend>
        <Labelled
          label={
            axes
              ? "Anisotropy (what the Elastic (axes) tab's constants leave out)"
              : "Anisotropy (the solver uses one isotropic value in every direction)"
          }
        >
          <Choice<AnisotropyKind | "none">
            label="Anisotropy"
            value={anisotropy?.kind ?? "none"}
            options={[
              ["none", "Isotropic"],
              ["orthotropic", "Orthotropic (fibres, grain)"],
              ["quasi_isotropic", "Quasi-isotropic laminate"],
              ["build_direction", "Build direction (AM)"],
            ]}
            onChange={(kind) =>
              change({
                ...draft,
                anisotropy:
                  kind === "none"
                    ? null
                    : { kind, note: anisotropy?.note || "values for the main direction" },
              })
            }
          />
        </Labelled>
        {anisotropy ? (
          <TextInput
            label="Which direction the values are for, and the others"
            value={anisotropy.note ?? ""}
            onCommit={(note) => change({ ...draft, anisotropy: { ...anisotropy, note } })}
          />
        ) : null}
        <IssueList issues={issues.filter((i) => i.path === "anisotropy")} />
      </fieldset>
    </div>
  );
}
