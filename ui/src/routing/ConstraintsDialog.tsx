// The Constraints dialog: the route's path constraints with Edit and Remove,
// and the form that adds one or updates the one being edited.

import { useState } from "react";
import { NoteBanner } from "../ui/Feedback";
import { Choice, Labelled } from "../ui/plainFields";
import { RecordTable } from "../ui/RecordTable";
import { Footer, PickButton, RoutePanel, segmentLabel, TextBox } from "./dialogParts";
import type { Route } from "./routeModel";
import { constraintText, submitDialog } from "./routingActions";
import { LAYOUT_KEYS, ROUTING_TEXTS } from "./routingTexts";
import { drawPickOf } from "./viewportPicks";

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

export function ConstraintsDialog({ route }: { route: Route }) {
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
      <RecordTable
        label="Constraints"
        records={route.constraints}
        recordKey={(c, i) => String(c.id ?? i)}
        columns={[{ cell: constraintText, className: "w-full" }]}
        onEdit={(c) => {
          setEditing(typeof c.id === "string" ? c.id : null);
          setDraft({ ...c });
        }}
        onRemove={(c) =>
          void submitDialog([{ op: "route.delete_constraint", route_id: route.id, constraint_id: c.id }])
        }
      />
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
