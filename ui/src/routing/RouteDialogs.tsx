// One floating dialog per route aspect: a new route between two C-points or
// route nodes, its spec, a fitting, a clip, its constraints, wires and spools.
// Each sends its ops through the workspace's host and closes only when they all
// went through; a refusal keeps the dialog and its edits.

import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { registryState, useInputRegistry } from "../selection/inputRegistry";
import type { PickRef } from "../selection/types";
import { useMainStore } from "../store/mainStore";
import { Button } from "../ui/Button";
import { Checkbox } from "../ui/Choice";
import { NoteBanner } from "../ui/Feedback";
import { FloatingPanel } from "../ui/FloatingPanel";
import { Choice, FIELD, Labelled } from "../ui/plainFields";
import { useCpoints, useRoutes } from "./routeData";
import {
  anchorKey,
  anchorName,
  clipLabel,
  CLIPS,
  cpointAccepts,
  defaultPath,
  FITTINGS,
  generatedName,
  KIND_LABELS,
  PATH_TYPES,
  ROUTE_KINDS,
  type Anchor,
  type CpointInstance,
  type PathType,
  type Route,
  type RouteKind,
} from "./routeModel";
import {
  clipOp,
  connectRoute,
  constraintText,
  DEFAULT_CLIP_DISTANCE,
  defaultClip,
  draftReady,
  drawNodeFor,
  newDraft,
  sizeFromCpoint,
  specFields,
  specOps,
  specsFor,
  specValues,
  spoolNote,
  spoolPlaceholder,
  submitDialog,
  twistText,
  type NewRouteDraft,
  type Spec,
  type SpecField,
} from "./routingActions";
import { routingState, useRoutingStore } from "./routingStore";
import { LAYOUT_KEYS, PICK_INPUTS, ROUTING_TEXTS } from "./routingTexts";
import { drawPickOf } from "./viewportPicks";

const close = () => routingState().set({ dialog: null });

function TextBox({
  label,
  value,
  onChange,
  placeholder,
  error,
}: {
  label: string;
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  error?: string | null;
}) {
  return (
    <Labelled label={label}>
      <input
        aria-label={label}
        aria-invalid={error ? true : undefined}
        className={FIELD}
        value={value}
        placeholder={placeholder}
        onChange={(e) => onChange(e.target.value)}
      />
      {error ? <span className="zorvi-caption text-danger">{error}</span> : null}
    </Labelled>
  );
}

/** Cancel and OK (or another word for OK) under a dialog; OK waits for its ops. */
function Footer({
  ok = "OK",
  disabled,
  onOk,
}: {
  ok?: string;
  disabled?: boolean;
  onOk: () => Promise<unknown>;
}) {
  const [busy, setBusy] = useState(false);
  return (
    <div className="flex justify-end gap-2">
      <Button size="sm" intent="outline" onPress={close}>
        Cancel
      </Button>
      <Button
        size="sm"
        intent="primary"
        isDisabled={disabled || busy}
        onPress={() => {
          setBusy(true);
          void onOk().finally(() => setBusy(false));
        }}
      >
        {ok}
      </Button>
    </div>
  );
}

function RoutePanel({
  title,
  layoutKey,
  testId,
  footer,
  children,
}: {
  title: string;
  layoutKey: string;
  testId: string;
  footer: ReactNode;
  children: ReactNode;
}) {
  return (
    <FloatingPanel
      title={title}
      layoutKey={layoutKey}
      // The route panel holds the top right corner.
      placement="top"
      onClose={close}
      testId={testId}
      className="w-[360px]"
      footer={footer}
    >
      <div className="flex flex-col gap-2">{children}</div>
    </FloatingPanel>
  );
}

/** A pick input for one anchor (or curve): a button arms it, and the picked value shows beside it. */
function PickButton({
  id,
  label,
  kinds,
  armed,
  value,
  onPick,
}: {
  id: string;
  label: string;
  kinds: string[];
  armed: boolean;
  value: string | null;
  onPick: (pick: PickRef) => void;
}) {
  const latest = useRef(onPick);
  useEffect(() => {
    latest.current = onPick;
  });
  useEffect(() => {
    registryState().register({
      id,
      kinds,
      refs: [],
      single: true,
      onPick: (pick) => {
        if (!pick) return;
        latest.current(pick);
        if (registryState().active === id) registryState().activate(null);
      },
    });
    if (armed) registryState().activate(id);
    return () => registryState().unregister(id);
    // Registered once per dialog; `armed` only says whether it starts armed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id]);
  const active = useInputRegistry((s) => s.active === id);
  return (
    <Button
      size="sm"
      intent={active ? "primary" : "outline"}
      aria-label={label}
      aria-pressed={active}
      onPress={() => registryState().activate(active ? null : id)}
    >
      {value ?? "—"}
    </Button>
  );
}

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

/** The specs of a kind for a dialog: null while loading, empty when they failed. */
function useSpecs(kind: RouteKind): Spec[] | null {
  const docId = useMainStore((s) => s.docId);
  const [specs, setSpecs] = useState<{ kind: RouteKind; list: Spec[] } | null>(null);
  useEffect(() => {
    let live = true;
    specsFor(docId, kind).then(
      (list) => live && setSpecs({ kind, list }),
      () => live && setSpecs({ kind, list: [] }),
    );
    return () => {
      live = false;
    };
  }, [docId, kind]);
  return specs?.kind === kind ? specs.list : null;
}

function SpecChoice({
  specs,
  spec,
  size,
  onChange,
}: {
  specs: Spec[] | null;
  spec: string;
  size: string;
  onChange: (spec: string, size: string) => void;
}) {
  const chosen = specs?.find((s) => s.id === spec);
  return (
    <div className="flex gap-2">
      <Labelled label="Spec">
        <Choice
          label="Spec"
          className="min-w-40"
          value={spec}
          options={
            specs === null
              ? [["", ROUTING_TEXTS.loadingSpecs] as const]
              : [
                  ...(spec === "" || !chosen ? [["", ""] as const] : []),
                  ...specs.map((s) => [s.id, s.title] as const),
                ]
          }
          onChange={(id) => onChange(id, specs?.find((s) => s.id === id)?.sizes[0] ?? "")}
        />
      </Labelled>
      <Labelled label="Size">
        <Choice
          label="Size"
          className="min-w-24"
          value={size}
          options={[
            ...(chosen?.sizes.includes(size) ? [] : [[size, size] as const]),
            ...(chosen?.sizes ?? []).map((s) => [s, s] as const),
          ]}
          onChange={(s) => onChange(spec, s)}
        />
      </Labelled>
    </div>
  );
}

function NewRouteDialog() {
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

const SPEC_LABELS: Record<SpecField, (route: Route, profiled: boolean) => string> = {
  spec: () => "Spec",
  size: () => "Size",
  bend_radius: (r, profiled) => (profiled && r.kind !== "duct" ? "Flatwise bend radius" : "Bend radius"),
  bend_radius_edge: () => "Edgewise bend radius",
  roll: () => "Roll",
  current: () => "Load current (A)",
  sleeving: () => "Sleeving",
};

const SPEC_PLACEHOLDERS: Partial<Record<SpecField, string>> = {
  bend_radius: "from the spec",
  bend_radius_edge: "from the spec",
  roll: "0 deg (from the start C-point)",
  current: "not checked",
  sleeving: "none (auto: by bundle size)",
};

function SpecDialog({ route }: { route: Route }) {
  const specs = useSpecs(route.kind);
  const before = useMemo(() => specValues(route), [route]);
  const twistsBefore = useMemo(
    () => Object.fromEntries(route.segments.map((s) => [s.id, twistText(s.twist)])),
    [route],
  );
  const [values, setValues] = useState<Record<string, string>>(before);
  const [twists, setTwists] = useState<Record<string, string>>(twistsBefore);
  const profile = specs?.find((s) => s.id === values.spec)?.profile ?? null;
  const fields = specFields(route.kind, profile);
  const profiled = fields.includes("roll");
  const set = (field: string, text: string) => setValues((v) => ({ ...v, [field]: text }));
  return (
    <RoutePanel
      title={"Edit Spec: " + route.name}
      layoutKey={LAYOUT_KEYS.spec}
      testId="routing-spec"
      footer={
        <Footer
          onOk={async () => {
            await submitDialog(specOps(route, fields, before, values, twistsBefore, twists));
          }}
        />
      }
    >
      <SpecChoice
        specs={specs}
        spec={values.spec}
        size={values.size}
        onChange={(s, size) => setValues((v) => ({ ...v, spec: s, size }))}
      />
      {fields
        .filter((f) => f !== "spec" && f !== "size")
        .map((f) => (
          <TextBox
            key={f}
            label={SPEC_LABELS[f](route, profiled)}
            value={values[f] ?? ""}
            placeholder={SPEC_PLACEHOLDERS[f]}
            onChange={(text) => set(f, text)}
          />
        ))}
      {profiled && route.kind !== "duct"
        ? route.segments.map((s) => (
            <TextBox
              key={"twist:" + s.id}
              label={"Segment " + s.id}
              value={twists[s.id] ?? ""}
              placeholder="none (e.g. 90 deg)"
              onChange={(text) => setTwists((t) => ({ ...t, [s.id]: text }))}
            />
          ))
        : null}
    </RoutePanel>
  );
}

function FittingDialog({ route }: { route: Route }) {
  const [node, setNode] = useState(route.nodes[0]?.id ?? "");
  const current = route.fittings.find((f) => f.node === node);
  const [fitting, setFitting] = useState<string | null>(null);
  const [flip, setFlip] = useState<boolean | null>(null);
  const shown = fitting ?? current?.fitting ?? "auto";
  const flipped = flip ?? current?.flip ?? false;
  return (
    <RoutePanel
      title={"Insert Fitting: " + route.name}
      layoutKey={LAYOUT_KEYS.fitting}
      testId="routing-fitting"
      footer={
        <Footer
          disabled={node === ""}
          onOk={() =>
            submitDialog([
              { op: "route.set_fitting", route_id: route.id, node_id: node, fitting: shown, flip: flipped },
            ])
          }
        />
      }
    >
      <Labelled label="Node">
        <Choice
          label="Node"
          value={node}
          options={route.nodes.map((n) => [n.id, n.name] as const)}
          onChange={(id) => {
            setNode(id);
            setFitting(null);
            setFlip(null);
          }}
        />
      </Labelled>
      <Labelled label="Fitting">
        <Choice
          label="Fitting"
          value={shown}
          options={FITTINGS.map((f) => [f, f] as const)}
          onChange={setFitting}
        />
      </Labelled>
      <Checkbox isSelected={flipped} onChange={setFlip}>
        Flip (tee branch / eccentric side)
      </Checkbox>
    </RoutePanel>
  );
}

const segmentLabel = (route: Route, id: string) => {
  const s = route.segments.find((x) => x.id === id);
  return s ? s.id + " (" + s.a + " → " + s.b + ")" : id;
};

function ClipDialog({ route }: { route: Route }) {
  const selectedSegment = useRoutingStore((s) => s.segmentId);
  const [segment, setSegment] = useState(
    route.segments.find((s) => s.id === selectedSegment)?.id ?? route.segments[0]?.id ?? "",
  );
  const [distance, setDistance] = useState(DEFAULT_CLIP_DISTANCE);
  const [kind, setKind] = useState<string>(defaultClip(route.kind));
  return (
    <RoutePanel
      title={"Add Clip: " + route.name}
      layoutKey={LAYOUT_KEYS.clip}
      testId="routing-clip"
      footer={
        <Footer
          disabled={segment === ""}
          onOk={() => submitDialog([clipOp(route, segment, distance, kind)])}
        />
      }
    >
      {route.segments.length === 0 ? <NoteBanner intent="info">{ROUTING_TEXTS.noSegment}</NoteBanner> : null}
      <Labelled label="Segment">
        <Choice
          label="Segment"
          value={segment}
          options={route.segments.map((s) => [s.id, segmentLabel(route, s.id)] as const)}
          onChange={setSegment}
        />
      </Labelled>
      <TextBox label="Distance from the segment start" value={distance} onChange={setDistance} />
      <Labelled label="Clip">
        <Choice
          label="Clip"
          value={kind}
          options={CLIPS.map((c) => [c, clipLabel(c)] as const)}
          onChange={setKind}
        />
      </Labelled>
    </RoutePanel>
  );
}

const CONSTRAINT_KINDS = [
  ["length", "Length"],
  ["axis", "Axis"],
  ["angle", "Angle"],
  ["coordinate", "Coordinate"],
  ["face_offset", "Face offset"],
] as const;
type ConstraintKind = (typeof CONSTRAINT_KINDS)[number][0];
const AXES = [
  ["X", "X"],
  ["Y", "Y"],
  ["Z", "Z"],
] as const;

function ConstraintsDialog({ route }: { route: Route }) {
  const [editing, setEditing] = useState<string | null>(null);
  const [draft, setDraft] = useState<Record<string, unknown>>({ kind: "length" });
  const kind = draft.kind as ConstraintKind;
  const text = (k: string) => (typeof draft[k] === "string" ? (draft[k] as string) : "");
  const set = (k: string, v: unknown) => setDraft((d) => ({ ...d, [k]: v }));
  const firstSegment = route.segments[0]?.id ?? "";
  const firstNode = route.nodes[0]?.id ?? "";
  const segmentChoice = (key: string, label: string) => (
    <Labelled label={label}>
      <Choice
        label={label}
        value={text(key) || firstSegment}
        options={route.segments.map((s) => [s.id, segmentLabel(route, s.id)] as const)}
        onChange={(v) => set(key, v)}
      />
    </Labelled>
  );
  const nodeChoice = (
    <Labelled label="Node">
      <Choice
        label="Node"
        value={text("node") || firstNode}
        options={route.nodes.map((n) => [n.id, n.name] as const)}
        onChange={(v) => set("node", v)}
      />
    </Labelled>
  );
  const constraint = (): Record<string, unknown> => {
    const base = { ...(editing ? { id: editing } : {}), kind };
    const segment = text("segment") || firstSegment;
    const node = text("node") || firstNode;
    switch (kind) {
      case "length":
        return { ...base, segment, value: text("value") };
      case "axis":
        return { ...base, segment, axis: text("axis") || "X" };
      case "angle":
        return { ...base, a: text("a") || firstSegment, b: text("b") || firstSegment, value: text("value") };
      case "coordinate":
        return { ...base, node, axis: text("axis") || "X", value: text("value") };
      case "face_offset":
        return { ...base, node, face: draft.face, value: text("value") };
    }
  };
  const empty = route.segments.length === 0;
  return (
    <RoutePanel
      title={"Constraints: " + route.name}
      layoutKey={LAYOUT_KEYS.constraints}
      testId="routing-constraints"
      footer={
        <Footer
          ok={editing ? "Update" : "Add"}
          disabled={empty || (kind === "face_offset" && !draft.face)}
          onOk={() =>
            submitDialog([{ op: "route.set_constraint", route_id: route.id, constraint: constraint() }])
          }
        />
      }
    >
      {empty ? <NoteBanner intent="info">{ROUTING_TEXTS.noConstraintSegments}</NoteBanner> : null}
      {route.constraints.length > 0 ? (
        <table className="zorvi-caption w-full" aria-label="Constraints">
          <tbody>
            {route.constraints.map((c, i) => (
              <tr key={String(c.id ?? i)}>
                <td className="w-full">{constraintText(c)}</td>
                <td>
                  <Button
                    size="xs"
                    intent="ghost"
                    onPress={() => {
                      setEditing(typeof c.id === "string" ? c.id : null);
                      setDraft({ ...c });
                    }}
                  >
                    Edit
                  </Button>
                </td>
                <td>
                  <Button
                    size="xs"
                    intent="ghost"
                    onPress={() =>
                      void submitDialog([
                        { op: "route.delete_constraint", route_id: route.id, constraint_id: c.id },
                      ])
                    }
                  >
                    Remove
                  </Button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      <Labelled label="Kind">
        <Choice
          label="Kind"
          value={kind}
          options={CONSTRAINT_KINDS}
          onChange={(k) => setDraft({ kind: k })}
        />
      </Labelled>
      {kind === "length" || kind === "axis" ? segmentChoice("segment", "Segment") : null}
      {kind === "angle" ? (
        <>
          {segmentChoice("a", "Segment A")}
          {segmentChoice("b", "Segment B")}
        </>
      ) : null}
      {kind === "coordinate" || kind === "face_offset" ? nodeChoice : null}
      {kind === "axis" || kind === "coordinate" ? (
        <Labelled label="Axis">
          <Choice label="Axis" value={text("axis") || "X"} options={AXES} onChange={(v) => set("axis", v)} />
        </Labelled>
      ) : null}
      {kind === "face_offset" ? (
        <div className="flex flex-col gap-1">
          <span className="zorvi-caption text-fg-subtle">Face</span>
          <PickButton
            id="routing:face"
            label="Face"
            kinds={["plane"]}
            armed={false}
            value={draft.face ? "1 face" : null}
            onPick={(pick) => {
              if (pick.kind !== "face") return;
              const slash = pick.name.indexOf("/");
              const occurrence = drawPickOf(pick).occurrence;
              set("face", {
                ...(occurrence ? { occurrence } : {}),
                geometry: {
                  feature_id: slash < 0 ? "" : pick.name.slice(0, slash),
                  role: pick.name.slice(slash + 1),
                },
              });
            }}
          />
        </div>
      ) : null}
      {kind !== "axis" ? (
        <TextBox
          label="Value"
          value={text("value")}
          placeholder={kind === "angle" ? "90 deg" : "500 mm"}
          onChange={(v) => set("value", v)}
        />
      ) : null}
    </RoutePanel>
  );
}

function WiresDialog({ route }: { route: Route }) {
  const cpoints = useCpoints();
  const specs = useSpecs(route.kind);
  const wireList = specs?.find((s) => s.id === route.spec)?.wires ?? [];
  const cpointNodes = route.nodes.filter((n) => n.anchor?.kind === "cpoint");
  const nodes = cpointNodes.length > 0 ? cpointNodes : route.nodes;
  const cpointOf = (nodeId: string) => {
    const anchor = route.nodes.find((n) => n.id === nodeId)?.anchor;
    return anchor ? cpoints.find((c) => anchorKey(c.anchor) === anchorKey(anchor)) : undefined;
  };
  const nodeLabel = (id: string) => cpointOf(id)?.label ?? route.nodes.find((n) => n.id === id)?.name ?? id;
  const [editing, setEditing] = useState<string | null>(null);
  const blank = {
    from_node: nodes[0]?.id ?? "",
    from_pin: "",
    to_node: nodes.at(-1)?.id ?? "",
    to_pin: "",
    wire: "",
    od: "",
    color: "",
    signal: "",
  };
  const [wire, setWire] = useState<Record<string, string>>(blank);
  const set = (k: string, v: string) => setWire((w) => ({ ...w, [k]: v }));
  const pinField = (key: string, nodeKey: string, label: string) => {
    const pins = cpointOf(wire[nodeKey])?.pins ?? [];
    const list = "routing-pins-" + key;
    return (
      <Labelled label={label}>
        <input
          aria-label={label}
          className={FIELD}
          list={list}
          value={wire[key]}
          onChange={(e) => set(key, e.target.value)}
        />
        <datalist id={list}>
          {pins.map((p) => (
            <option key={p} value={p} />
          ))}
        </datalist>
      </Labelled>
    );
  };
  const end = (node: unknown, pin: unknown) =>
    String(node ?? "") + ":" + (typeof pin === "string" && pin ? pin : "-");
  const sent = () => ({
    ...(editing ? { id: editing } : {}),
    from_node: wire.from_node,
    from_pin: wire.from_pin,
    to_node: wire.to_node,
    to_pin: wire.to_pin,
    ...(wire.wire ? { wire: wire.wire } : { od: wire.od.trim() || "2 mm" }),
    ...(wire.color.trim() ? { color: wire.color.trim() } : {}),
    ...(wire.signal.trim() ? { signal: wire.signal.trim() } : {}),
  });
  return (
    <RoutePanel
      title={"Wires: " + route.name}
      layoutKey={LAYOUT_KEYS.wires}
      testId="routing-wires"
      footer={
        <Footer
          ok={editing ? "Update" : "Add"}
          disabled={nodes.length === 0}
          onOk={() => submitDialog([{ op: "route.set_wire", route_id: route.id, wire: sent() }])}
        />
      }
    >
      {cpointNodes.length === 0 ? <NoteBanner intent="info">{ROUTING_TEXTS.noCpointNode}</NoteBanner> : null}
      {route.wires.length > 0 ? (
        <table className="zorvi-caption w-full" aria-label="Wires">
          <thead>
            <tr>
              <th className="text-left">Wire</th>
              <th className="text-left">From</th>
              <th className="text-left">To</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {route.wires.map((w, i) => (
              <tr key={String(w.id ?? i)}>
                <td>{String(w.name ?? w.id ?? "")}</td>
                <td>{end(w.from_node, w.from_pin)}</td>
                <td>{end(w.to_node, w.to_pin)}</td>
                <td className="whitespace-nowrap">
                  <Button
                    size="xs"
                    intent="ghost"
                    onPress={() => {
                      setEditing(typeof w.id === "string" ? w.id : null);
                      setWire({
                        ...blank,
                        ...Object.fromEntries(
                          Object.entries(w).map(([k, v]) => [
                            k,
                            typeof v === "string" || typeof v === "number" ? String(v) : "",
                          ]),
                        ),
                      });
                    }}
                  >
                    Edit
                  </Button>
                  <Button
                    size="xs"
                    intent="ghost"
                    onPress={() =>
                      void submitDialog([{ op: "route.delete_wire", route_id: route.id, wire_id: w.id }])
                    }
                  >
                    Remove
                  </Button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      <div className="grid grid-cols-2 gap-2">
        <Labelled label="From node">
          <Choice
            label="From node"
            value={wire.from_node}
            options={nodes.map((n) => [n.id, nodeLabel(n.id)] as const)}
            onChange={(v) => set("from_node", v)}
          />
        </Labelled>
        {pinField("from_pin", "from_node", "From pin")}
        <Labelled label="To node">
          <Choice
            label="To node"
            value={wire.to_node}
            options={nodes.map((n) => [n.id, nodeLabel(n.id)] as const)}
            onChange={(v) => set("to_node", v)}
          />
        </Labelled>
        {pinField("to_pin", "to_node", "To pin")}
      </div>
      <Labelled label="Wire">
        <Choice
          label="Wire"
          value={wire.wire}
          options={[
            ["", ROUTING_TEXTS.customOd] as const,
            ...wireList.map((w) => [w.key, w.key + (w.od !== null ? " Ø" + w.od + " mm" : "")] as const),
          ]}
          onChange={(v) => set("wire", v)}
        />
      </Labelled>
      {wire.wire === "" ? (
        <TextBox label="Outside diameter" value={wire.od} placeholder="2 mm" onChange={(v) => set("od", v)} />
      ) : null}
      <TextBox label="Colour" value={wire.color} onChange={(v) => set("color", v)} />
      <TextBox
        label="Separation class"
        value={wire.signal}
        placeholder="power / signal"
        onChange={(v) => set("signal", v)}
      />
    </RoutePanel>
  );
}

function nextSpoolId(route: Route): string {
  const taken = new Set(route.spools.map((s) => s.id));
  let n = route.spools.length + 1;
  while (taken.has("sp" + n)) n++;
  return "sp" + n;
}

function SpoolsDialog({ route }: { route: Route }) {
  const [editing, setEditing] = useState<string | null>(null);
  const [name, setName] = useState("");
  const [chosen, setChosen] = useState<string[]>([]);
  const placeholder = spoolPlaceholder(route);
  return (
    <RoutePanel
      title={"Spools: " + route.name}
      layoutKey={LAYOUT_KEYS.spools}
      testId="routing-spools"
      footer={
        <Footer
          ok={editing ? "Update" : "Add"}
          disabled={chosen.length === 0}
          onOk={() =>
            submitDialog([
              {
                op: "route.set_spool",
                route_id: route.id,
                spool: {
                  id: editing ?? nextSpoolId(route),
                  name: name.trim() || placeholder,
                  segments: chosen,
                },
              },
            ])
          }
        />
      }
    >
      {route.spools.length > 0 ? (
        <table className="zorvi-caption w-full" aria-label="Spools">
          <tbody>
            {route.spools.map((s) => (
              <tr key={s.id}>
                <td className="w-full">{s.name + ": " + s.segments.join(", ")}</td>
                <td className="whitespace-nowrap">
                  <Button
                    size="xs"
                    intent="ghost"
                    onPress={() => {
                      setEditing(s.id);
                      setName(s.name);
                      setChosen(s.segments);
                    }}
                  >
                    Edit
                  </Button>
                  <Button
                    size="xs"
                    intent="ghost"
                    onPress={() =>
                      void submitDialog([{ op: "route.delete_spool", route_id: route.id, spool_id: s.id }])
                    }
                  >
                    Remove
                  </Button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      <TextBox label="Name" value={name} placeholder={placeholder} onChange={setName} />
      <span className="zorvi-caption text-fg-subtle">Segments</span>
      {route.segments.map((s) => {
        const note = spoolNote(route, s.id, editing);
        return note ? (
          <span key={s.id} className="zorvi-caption text-fg-muted">
            {note}
          </span>
        ) : (
          <Checkbox
            key={s.id}
            isSelected={chosen.includes(s.id)}
            onChange={(on) => setChosen((c) => (on ? [...c, s.id] : c.filter((x) => x !== s.id)))}
          >
            {segmentLabel(route, s.id)}
          </Checkbox>
        );
      })}
    </RoutePanel>
  );
}

export function RouteDialogs() {
  const dialog = useRoutingStore((s) => s.dialog);
  const routes = useRoutes();
  if (!dialog) return null;
  if (dialog.kind === "new") return <NewRouteDialog />;
  const route = routes.find((r) => r.id === dialog.routeId);
  if (!route) return null;
  // A dialog opened for another route starts afresh.
  const key = dialog.kind + ":" + route.id;
  switch (dialog.kind) {
    case "spec":
      return <SpecDialog key={key} route={route} />;
    case "fitting":
      return <FittingDialog key={key} route={route} />;
    case "clip":
      return <ClipDialog key={key} route={route} />;
    case "constraints":
      return <ConstraintsDialog key={key} route={route} />;
    case "wires":
      return <WiresDialog key={key} route={route} />;
    case "spools":
      return <SpoolsDialog key={key} route={route} />;
  }
}
