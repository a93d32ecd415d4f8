// The topology study's design space: the role of each body, preserved faces and
// sketch regions, the load faces, obstacles, and the preview of the regions.

import { useMemo, useState } from "react";
import { Plus } from "lucide-react";
import { asList, isRecord } from "../../base/json";
import { bodyRows } from "../../browser/bodyRows";
import { SelectionInputWidget } from "../../forms/SelectionField";
import type { ProfileRef, TopoRef } from "../../schema";
import { mergeProfiles, profileCodec } from "../../selection";
import { useSelectionInput } from "../../selection/useSelectionInput";
import { useMainStore } from "../../store";
import { Button } from "../../ui/Button";
import { ListItem, Select } from "../../ui/Choice";
import { TargetsField } from "../editFields";
import { previewRegions } from "../feaApi";
import { useFeaStore } from "../feaStore";
import { FocusTarget, Line, Section, useSettings } from "../settingFields";
import { KeyProblem, NumberInput, VectorInputs } from "./fields";
import {
  BODY_ROLES,
  bodyRole,
  newObstacle,
  OBSTACLE_KINDS,
  obstacleBodies,
  obstacleRadius,
  withBodyRole,
  type BodyRole,
  type ObstacleKind,
} from "./record";
import { Entry, RemoveButton, spec, TOPOLOGY_DIALOG_TEXTS as T, useTopology, type Rec } from "./sectionParts";

function BodyRoles() {
  const [topology, setTopology] = useTopology();
  const studyId = useSettings((s) => s.studyId);
  const listed = useFeaStore((s) => (studyId ? s.status[studyId]?.bodies : undefined));
  const bodies = useMemo(
    () =>
      asList(listed)
        .filter(isRecord)
        .map((b) => ({ id: String(b.id), label: String(b.label ?? b.id) })),
    [listed],
  );
  return (
    <FocusTarget settingKey="topology.design_bodies">
      {bodies.length === 0 ? (
        <p className="zorvi-caption text-fg-subtle">{T.rolesUnknown}</p>
      ) : (
        <div className="flex flex-col gap-0.5">
          {bodies.map((b) => (
            <Line key={b.id} label={b.label}>
              <Select
                aria-label={"Role of " + b.label}
                size="sm"
                selectedKey={bodyRole(topology, b.id)}
                onSelectionChange={(role) =>
                  setTopology((t) =>
                    withBodyRole(
                      t,
                      bodies.map((x) => x.id),
                      b.id,
                      role as BodyRole,
                    ),
                  )
                }
              >
                {BODY_ROLES.map((r) => (
                  <ListItem key={r.role} id={r.role} textValue={r.label}>
                    {r.label}
                  </ListItem>
                ))}
              </Select>
            </Line>
          ))}
        </div>
      )}
      <KeyProblem settingKey="topology.design_bodies" />
    </FocusTarget>
  );
}

function PreserveFaces() {
  const [topology, setTopology] = useTopology();
  const sets = asList(topology.preserve).filter(isRecord);
  const [adding, setAdding] = useState(false);
  const write = (next: Rec[]) => setTopology((t) => ({ ...t, preserve: next }));
  return (
    <FocusTarget settingKey="topology.preserve">
      <div className="flex flex-col gap-1">
        <span className="zorvi-caption text-fg-muted">{T.preserve}</span>
        {sets.map((set, i) => (
          <Entry key={i}>
            <TargetsField
              id={"fea-topology-preserve-" + i}
              label={T.faces + " " + (i + 1)}
              what="faces"
              on="faces"
              value={set.faces}
              // A set with no face left goes: the record holds at least one.
              onChange={(faces) =>
                write(
                  faces.length === 0
                    ? sets.filter((_, k) => k !== i)
                    : sets.map((x, k) => (k === i ? { ...x, faces } : x)),
                )
              }
            />
            <div className="flex items-center gap-1">
              <NumberInput
                label={"Thickness of face set " + (i + 1) + " (mm)"}
                value={set.thickness}
                placeholder={T.meshSize}
                min={0}
                className="w-28"
                onChange={(v) =>
                  write(
                    sets.map((x, k) => (k === i ? { ...x, thickness: v !== null && v > 0 ? v : null } : x)),
                  )
                }
              />
              <span className="zorvi-caption text-fg-subtle">mm</span>
              <span className="flex-1" />
              <RemoveButton
                label={"Remove face set " + (i + 1)}
                onPress={() => write(sets.filter((_, k) => k !== i))}
              />
            </div>
          </Entry>
        ))}
        {adding ? (
          <TargetsField
            id="fea-topology-preserve-new"
            label={T.faces}
            what="faces"
            on="faces"
            value={[]}
            autoActivate
            onChange={(faces: TopoRef[]) => {
              if (faces.length === 0) return;
              write([...sets, { faces, thickness: null }]);
              setAdding(false);
            }}
          />
        ) : (
          <Button size="xs" intent="outline" onPress={() => setAdding(true)}>
            <Plus size={12} aria-hidden /> {T.addFaces}
          </Button>
        )}
      </div>
    </FocusTarget>
  );
}

function RegionPicks({
  index,
  profile,
  onChange,
}: {
  index: number;
  profile: ProfileRef;
  onChange: (p: ProfileRef) => void;
}) {
  const values = useMemo(() => [profile], [profile]);
  const input = useSelectionInput<ProfileRef>({
    id: "fea-topology-region-" + index,
    kinds: ["face"],
    values,
    codec: profileCodec,
    multiple: true,
    // Picks on another sketch are no part of this region.
    onChange: (next) => {
      const own = mergeProfiles(next.filter((v) => v.sketch_id === profile.sketch_id));
      onChange(own[0] ?? { ...profile, regions: [] });
    },
  });
  return (
    <SelectionInputWidget input={input} label={"Regions of entry " + (index + 1)} what="sketch regions" />
  );
}

function PreserveRegions() {
  const [topology, setTopology] = useTopology();
  const features = useMainStore((s) => s.document?.features);
  const sketches = useMemo(
    () =>
      (features ?? [])
        .filter((f) => f.inputs?.type === "sketch")
        .map((f) => ({ id: f.id, name: f.name || f.id })),
    [features],
  );
  const regions = asList(topology.preserve_regions).filter(isRecord);
  const write = (next: Rec[]) => setTopology((t) => ({ ...t, preserve_regions: next }));
  const sketchName = (id: unknown) => sketches.find((s) => s.id === id)?.name ?? String(id);
  return (
    <FocusTarget settingKey="topology.preserve_regions">
      <div className="flex flex-col gap-1">
        <span className="zorvi-caption text-fg-muted">{T.preserveRegions}</span>
        {regions.map((region, i) => {
          const profile = (isRecord(region.profile) ? region.profile : { sketch_id: "" }) as ProfileRef;
          return (
            <Entry key={i}>
              <div className="flex items-center gap-1">
                <span className="zorvi-caption flex-1 truncate">{sketchName(profile.sketch_id)}</span>
                <RemoveButton
                  label={"Remove region " + (i + 1)}
                  onPress={() => write(regions.filter((_, k) => k !== i))}
                />
              </div>
              <RegionPicks
                index={i}
                profile={profile}
                onChange={(p) => write(regions.map((x, k) => (k === i ? { ...x, profile: p } : x)))}
              />
              {(profile.regions ?? []).length === 0 ? (
                <span className="zorvi-caption text-fg-subtle">{T.wholeSketch}</span>
              ) : null}
              <div className="flex items-center gap-1">
                <NumberInput
                  label={"Depth of region " + (i + 1) + " (mm)"}
                  value={region.depth}
                  placeholder={T.throughAll}
                  className="w-28"
                  onChange={(depth) => write(regions.map((x, k) => (k === i ? { ...x, depth } : x)))}
                />
                <span className="zorvi-caption text-fg-subtle">mm</span>
              </div>
            </Entry>
          );
        })}
        {sketches.length === 0 ? (
          <span className="zorvi-caption text-fg-subtle">{T.noSketches}</span>
        ) : (
          <Select
            aria-label={T.addRegion}
            placeholder={T.addRegion}
            size="sm"
            selectedKey={null}
            onSelectionChange={(id) =>
              id !== null &&
              write([...regions, { profile: { sketch_id: String(id), regions: [] }, depth: null }])
            }
          >
            {sketches.map((s) => (
              <ListItem key={s.id} id={s.id} textValue={s.name}>
                {s.name}
              </ListItem>
            ))}
          </Select>
        )}
      </div>
    </FocusTarget>
  );
}

const VECTOR_FIELDS: Record<ObstacleKind, [string, string][]> = {
  body: [],
  box: [
    ["min", "Min"],
    ["max", "Max"],
  ],
  cylinder: [
    ["p0", "From"],
    ["p1", "To"],
  ],
  sphere: [["center", "Centre"]],
};

function Obstacles() {
  const [topology, setTopology] = useTopology();
  const document = useMainStore((s) => s.document);
  const qovr = useMainStore((s) => s.qovr);
  const studyId = useSettings((s) => s.studyId);
  const listed = useFeaStore((s) => (studyId ? s.status[studyId]?.bodies : undefined));
  const offered = useMemo(() => {
    const solids = bodyRows(
      (qovr?.bodies ?? [])
        .map((b) => b.meta)
        .filter((meta) => meta.hidden !== true && meta.body_kind !== "surface" && meta.consumed !== true),
      document,
    ).map((row) => ({ id: row.id, label: row.name }));
    const inStudy = asList(listed)
      .filter(isRecord)
      .map((b) => String(b.id));
    return obstacleBodies(solids, inStudy);
  }, [qovr, document, listed]);
  const obstacles = asList(topology.obstacles).filter(isRecord);
  const write = (next: Rec[]) => setTopology((t) => ({ ...t, obstacles: next }));
  const change = (i: number, patch: Rec) =>
    write(obstacles.map((x, k) => (k === i ? { ...x, ...patch } : x)));
  return (
    <FocusTarget settingKey="topology.obstacles">
      <div className="flex flex-col gap-1">
        <span className="zorvi-caption text-fg-muted">{T.obstacles}</span>
        {obstacles.map((obstacle, i) => {
          const kind = String(obstacle.kind) as ObstacleKind;
          return (
            <Entry key={i}>
              <div className="flex items-center gap-1">
                <Select
                  aria-label={"Obstacle " + (i + 1)}
                  size="sm"
                  className="flex-1"
                  selectedKey={kind}
                  onSelectionChange={(k) =>
                    write(
                      obstacles.map((x, n) =>
                        n === i ? newObstacle(k as ObstacleKind, offered[0]?.id ?? null) : x,
                      ),
                    )
                  }
                >
                  {OBSTACLE_KINDS.map((o) => (
                    <ListItem key={o.kind} id={o.kind} textValue={o.label}>
                      {o.label}
                    </ListItem>
                  ))}
                </Select>
                <RemoveButton
                  label={"Remove obstacle " + (i + 1)}
                  onPress={() => write(obstacles.filter((_, k) => k !== i))}
                />
              </div>
              {kind === "body" ? (
                <Select
                  aria-label={"Body of obstacle " + (i + 1)}
                  size="sm"
                  selectedKey={typeof obstacle.body === "string" ? obstacle.body : null}
                  onSelectionChange={(body) => change(i, { body: String(body) })}
                >
                  {offered.map((b) => (
                    <ListItem key={b.id} id={b.id} textValue={b.label}>
                      {b.label}
                    </ListItem>
                  ))}
                </Select>
              ) : null}
              {(VECTOR_FIELDS[kind] ?? []).map(([key, label]) => (
                <Line key={key} label={label + " (mm)"}>
                  <VectorInputs
                    label={label + " of obstacle " + (i + 1)}
                    value={obstacle[key]}
                    onChange={(v) => change(i, { [key]: v })}
                  />
                </Line>
              ))}
              {kind === "cylinder" || kind === "sphere" ? (
                <Line label="Radius (mm)">
                  <NumberInput
                    label={"Radius of obstacle " + (i + 1)}
                    value={obstacle.radius}
                    onChange={(v) => change(i, { radius: obstacleRadius(v ?? 0) })}
                  />
                </Line>
              ) : null}
            </Entry>
          );
        })}
        <Button size="xs" intent="outline" onPress={() => write([...obstacles, newObstacle("box", null)])}>
          <Plus size={12} aria-hidden /> {T.addObstacle}
        </Button>
      </div>
    </FocusTarget>
  );
}

function Preview() {
  const studyId = useSettings((s) => s.studyId);
  const unsaved = useSettings((s) => JSON.stringify(s.draft.topology) !== JSON.stringify(s.loaded.topology));
  const blocked = studyId === null || unsaved;
  return (
    <div className="flex flex-col gap-1">
      <span className="zorvi-caption text-fg-muted">{T.preview}</span>
      <div className="flex flex-wrap gap-1">
        <Button
          size="xs"
          intent="outline"
          isDisabled={blocked}
          onPress={() => studyId && void previewRegions(studyId)}
        >
          {T.previewRegions}
        </Button>
        <Button
          size="xs"
          intent="outline"
          isDisabled={blocked}
          onPress={() => studyId && void previewRegions(studyId, true)}
        >
          {T.timeIteration}
        </Button>
      </div>
      {blocked ? <span className="zorvi-caption text-fg-subtle">{T.saveFirst}</span> : null}
    </div>
  );
}

export function DesignSpaceSection() {
  return (
    <Section
      id="topology_design"
      title={T.designSpace}
      tail={[
        spec("topology.preserve_loads", "Load faces", { kind: "check", text: T.loadFaces }),
        spec("topology.preserve_thickness", "Thickness", { unit: "mm", placeholder: T.meshSize }),
      ]}
      footer={
        <>
          <Obstacles />
          <Preview />
        </>
      }
    >
      <BodyRoles />
      <PreserveFaces />
      <PreserveRegions />
    </Section>
  );
}
