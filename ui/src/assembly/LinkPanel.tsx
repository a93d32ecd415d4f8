// A motion link: which joint degree drives which, the kind of coupling and its
// sizes, tried live with "Test A"; OK creates or edits it and closes.
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { ErrorAlert } from "../ui/Feedback";
import { FIELD, Labelled } from "../ui/plainFields";
import {
  degreeValue,
  drivenKind,
  FOLLOWERS,
  jointDegrees,
  LINK_KINDS,
  testRange,
  type LinkDraft,
} from "./motionRecords";
import { linkModel } from "./panelModels";
import { panelState } from "./panelStore";
import { Choice, ExprField, PanelBody, SliderField, Switch, useEditedRecord } from "./panelFields";

export const LINK_PANEL_TEXTS = {
  kind: "Kind",
  drives: "Drives",
  driven: "Driven",
  choose: "choose a joint",
  ratio: "Ratio",
  ratioPlaceholder: "z1 / z2",
  follower: "Follower",
  radius: "Roller radius",
  radiusPlaceholder: "5 mm",
  width: "Face width",
  widthPlaceholder: "unlimited",
  lead: "Lead",
  leadPlaceholder: "1.5 mm",
  travel: "Travel / turn",
  travelPlaceholder: "pi * 40 mm",
  reverse: "Reverse",
  name: "Name",
  namePlaceholder: "automatic",
  test: "Test A",
  cancel: "Cancel",
  ok: "OK",
} as const;

function DegreeChoice({
  label,
  kind,
  value,
  onChange,
}: {
  label: string;
  kind: "angle" | "length";
  value: LinkDraft["a"];
  onChange: (value: LinkDraft["a"]) => void;
}) {
  const doc = useMainStore((s) => s.document);
  const choices = jointDegrees(doc).filter((d) => d.kind === kind);
  const current = value.joint_id === "" ? "" : degreeValue(value.joint_id, value.dof);
  return (
    <Choice
      label={label}
      value={current}
      options={[
        { value: "", label: LINK_PANEL_TEXTS.choose },
        ...choices.map((d) => ({ value: d.value, label: d.title })),
      ]}
      onChange={(choice) => {
        const [joint_id, dof] = choice.split("|");
        onChange(choice === "" ? { joint_id: "", dof: null } : { joint_id, dof: dof || null });
      }}
    />
  );
}

export function LinkPanel() {
  const state = linkModel.use();
  const { draft, test } = state;
  useEditedRecord(linkModel, "motion_links");
  const change = (update: Partial<LinkDraft>) => linkModel.change(update);
  const [min, max] = testRange(draft.kind);
  const error = linkModel.errorShown();
  const driven = linkModel.drivenText();
  const commit = async () => {
    if (await linkModel.commit()) panelState().close();
  };
  return (
    <PanelBody busy={state.live.busy}>
      <Choice
        label={LINK_PANEL_TEXTS.kind}
        value={draft.kind}
        options={LINK_KINDS}
        onChange={(kind) =>
          change(
            drivenKind(kind) === drivenKind(draft.kind) ? { kind } : { kind, b: { joint_id: "", dof: null } },
          )
        }
      />
      <DegreeChoice
        label={LINK_PANEL_TEXTS.drives}
        kind="angle"
        value={draft.a}
        onChange={(a) => change({ a })}
      />
      <DegreeChoice
        label={LINK_PANEL_TEXTS.driven}
        kind={drivenKind(draft.kind)}
        value={draft.b}
        onChange={(b) => change({ b })}
      />
      {draft.kind === "gear" ? (
        <ExprField
          label={LINK_PANEL_TEXTS.ratio}
          kind="scalar"
          value={draft.ratio}
          placeholder={LINK_PANEL_TEXTS.ratioPlaceholder}
          onChange={(ratio) => change({ ratio })}
        />
      ) : draft.kind === "cam" ? (
        <>
          <Choice
            label={LINK_PANEL_TEXTS.follower}
            value={draft.follower}
            options={FOLLOWERS}
            onChange={(follower) => change({ follower })}
          />
          {draft.follower === "roller" ? (
            <ExprField
              label={LINK_PANEL_TEXTS.radius}
              kind="length"
              value={draft.radius}
              placeholder={LINK_PANEL_TEXTS.radiusPlaceholder}
              onChange={(radius) => change({ radius })}
            />
          ) : null}
          {draft.follower === "flat" ? (
            <ExprField
              label={LINK_PANEL_TEXTS.width}
              kind="length"
              value={draft.width}
              placeholder={LINK_PANEL_TEXTS.widthPlaceholder}
              onChange={(width) => change({ width })}
            />
          ) : null}
        </>
      ) : (
        <ExprField
          label={draft.kind === "screw" ? LINK_PANEL_TEXTS.lead : LINK_PANEL_TEXTS.travel}
          kind="length"
          value={draft.travel}
          placeholder={
            draft.kind === "screw" ? LINK_PANEL_TEXTS.leadPlaceholder : LINK_PANEL_TEXTS.travelPlaceholder
          }
          onChange={(travel) => change({ travel })}
        />
      )}
      {draft.kind !== "cam" ? (
        <Switch
          label={LINK_PANEL_TEXTS.reverse}
          on={draft.reverse}
          onChange={(reverse) => change({ reverse })}
        />
      ) : null}
      <Labelled label={LINK_PANEL_TEXTS.name}>
        <input
          aria-label={LINK_PANEL_TEXTS.name}
          className={FIELD}
          value={draft.name}
          placeholder={LINK_PANEL_TEXTS.namePlaceholder}
          onChange={(event) => linkModel.use.setState({ draft: { ...draft, name: event.target.value } })}
        />
      </Labelled>
      <SliderField
        label={LINK_PANEL_TEXTS.test}
        value={test ?? (min < 0 ? 0 : min)}
        min={min}
        max={max}
        step={5}
        shown={(test ?? 0) + "°"}
        onChange={(value) => linkModel.setTest(value)}
      />
      {driven ? <span className="zorvi-body-s text-fg">{driven}</span> : null}
      {error !== null ? <ErrorAlert>{error}</ErrorAlert> : null}
      <div className="flex justify-end gap-2">
        <Button intent="ghost" onPress={() => panelState().close()}>
          {LINK_PANEL_TEXTS.cancel}
        </Button>
        <Button isDisabled={!linkModel.canSave()} onPress={() => void commit()}>
          {LINK_PANEL_TEXTS.ok}
        </Button>
      </div>
    </PanelBody>
  );
}
