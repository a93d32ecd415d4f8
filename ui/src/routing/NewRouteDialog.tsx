// The New Route dialog: kind, spec and size, the start and end (picked in the
// viewport or chosen from the C-points that take the kind), the path type and
// the name; OK connects the route and selects it.

import { useState } from "react";
import type { PickRef } from "../selection";
import { Checkbox } from "../ui/Choice";
import { NoteBanner } from "../ui/Feedback";
import { Choice, Labelled } from "../ui/plainFields";
import { PickButton, RoutePanel, SpecChoice, TextBox, useSpecs, Footer } from "./dialogParts";
import { useCpoints, useRoutes } from "./routeData";
import {
  anchorKey,
  anchorName,
  cpointAccepts,
  defaultPath,
  generatedName,
  KIND_LABELS,
  PATH_TYPES,
  ROUTE_KINDS,
  type Anchor,
  type CpointInstance,
  type PathType,
  type Route,
} from "./routeModel";
import {
  connectRoute,
  draftReady,
  drawNodeFor,
  newDraft,
  sizeFromCpoint,
  type NewRouteDraft,
} from "./routingActions";
import { LAYOUT_KEYS, PICK_INPUTS, ROUTING_TEXTS } from "./routingTexts";
import { drawPickOf } from "./viewportPicks";

const anchorOfPick = (pick: PickRef): Anchor | null =>
  drawNodeFor(drawPickOf(pick), () => null, null)?.anchor ?? null;

function EndField({
  id,
  label,
  armed,
  value,
  choices,
  routes,
  cpoints,
  onChange,
}: {
  id: string;
  label: string;
  armed: boolean;
  value: Anchor | null;
  choices: CpointInstance[];
  routes: Route[];
  cpoints: CpointInstance[];
  onChange: (anchor: Anchor, cpoint: CpointInstance | null) => void;
}) {
  const key = value ? anchorKey(value) : "";
  return (
    <div className="flex flex-col gap-1">
      <span className="zorvi-caption text-fg-subtle">{label}</span>
      <div className="flex items-center gap-2">
        <PickButton
          id={id}
          label={label}
          kinds={["cpoint", "route_node"]}
          armed={armed}
          value={value ? anchorName(value, cpoints, routes) : null}
          onPick={(pick) => {
            const anchor = anchorOfPick(pick);
            if (anchor)
              onChange(anchor, cpoints.find((c) => anchorKey(c.anchor) === anchorKey(anchor)) ?? null);
          }}
        />
        <Choice
          label={label + ": " + ROUTING_TEXTS.fromList}
          value={choices.some((c) => anchorKey(c.anchor) === key) ? key : ""}
          options={[
            ["", ROUTING_TEXTS.fromList] as const,
            ...choices.map(
              (c) => [anchorKey(c.anchor), c.label + (c.size ? " (" + c.size + ")" : "")] as const,
            ),
          ]}
          onChange={(k) => {
            const chosen = choices.find((c) => anchorKey(c.anchor) === k);
            if (chosen) onChange(chosen.anchor, chosen);
          }}
        />
      </div>
    </div>
  );
}

export function NewRouteDialog() {
  const routes = useRoutes();
  const cpoints = useCpoints();
  const [typed, setDraft] = useState<NewRouteDraft>(() => newDraft());
  const specs = useSpecs(typed.kind);
  // The first spec is chosen when none is.
  const draft =
    specs && specs.length > 0 && !specs.some((sp) => sp.id === typed.spec)
      ? { ...typed, spec: specs[0].id, size: specs[0].sizes[0] ?? "" }
      : typed;
  const update = (partial: Partial<NewRouteDraft>) =>
    setDraft((d) => ({ ...d, spec: draft.spec, size: draft.size, ...partial }));
  const choices = cpoints.filter((c) => cpointAccepts(c.route_type, draft.kind));
  const spec = specs?.find((s) => s.id === draft.spec);
  const takeEnd = (end: "start" | "end") => (anchor: Anchor, cpoint: CpointInstance | null) => {
    const size = sizeFromCpoint(spec, cpoint?.size ?? null);
    update({ [end]: anchor, ...(size ? { size } : {}) });
  };
  const name = (a: Anchor | null) => (a ? anchorName(a, cpoints, routes) : null);
  const generated = generatedName(draft.kind, name(draft.start), name(draft.end));
  return (
    <RoutePanel
      title="New Route"
      layoutKey={LAYOUT_KEYS.new}
      testId="routing-new"
      footer={<Footer disabled={!draftReady(draft)} onOk={() => connectRoute(draft, generated)} />}
    >
      <Labelled label="Kind">
        <Choice
          label="Kind"
          value={draft.kind}
          options={ROUTE_KINDS.map((k) => [k, KIND_LABELS[k]] as const)}
          onChange={(kind) => update({ kind, spec: "", size: "", path: defaultPath(kind) })}
        />
      </Labelled>
      <SpecChoice
        specs={specs}
        spec={draft.spec}
        size={draft.size}
        onChange={(s, size) => update({ spec: s, size })}
      />
      {choices.length === 0 ? (
        <NoteBanner intent="info">{ROUTING_TEXTS.noCpoint(draft.kind)}</NoteBanner>
      ) : null}
      <EndField
        id={PICK_INPUTS.start}
        label="Start"
        armed
        value={draft.start}
        choices={choices}
        routes={routes}
        cpoints={cpoints}
        onChange={takeEnd("start")}
      />
      <EndField
        id={PICK_INPUTS.end}
        label="End"
        armed={false}
        value={draft.end}
        choices={choices}
        routes={routes}
        cpoints={cpoints}
        onChange={takeEnd("end")}
      />
      <Labelled label="Path">
        <Choice
          label="Path"
          value={draft.path}
          options={PATH_TYPES.map((p) => [p, p] as const)}
          onChange={(path: PathType) => update({ path })}
        />
      </Labelled>
      {draft.path === "curve" ? (
        <div className="flex flex-col gap-1">
          <span className="zorvi-caption text-fg-subtle">Curve</span>
          <PickButton
            id={PICK_INPUTS.curve}
            label="Curve"
            kinds={["path"]}
            armed={false}
            value={typeof draft.curve === "string" ? draft.curve : null}
            onPick={(pick) => update({ curve: pick.name })}
          />
        </div>
      ) : null}
      {draft.path === "orthogonal" ? (
        <>
          <Checkbox isSelected={draft.avoid} onChange={(avoid) => update({ avoid })}>
            Avoid the model
          </Checkbox>
          {draft.avoid ? (
            <TextBox
              label="Clearance"
              value={draft.clearance}
              placeholder="10 mm"
              onChange={(clearance) => update({ clearance })}
            />
          ) : null}
        </>
      ) : null}
      {draft.kind === "hose" ? (
        <TextBox
          label="Hose length"
          value={draft.length}
          placeholder="computed"
          onChange={(length) => update({ length })}
        />
      ) : null}
      <TextBox
        label="Name"
        value={draft.name}
        placeholder={generated}
        onChange={(n) => update({ name: n })}
      />
    </RoutePanel>
  );
}
