// The topology study's manufacturing rules: symmetry planes, extrusion, draw,
// overhang and enclosed voids, each switched on with its own settings beneath.

import type { ReactNode } from "react";
import { Plus } from "lucide-react";
import { asList, isRecord } from "../../base/json";
import { Button } from "../../ui/Button";
import { Checkbox } from "../../ui/Choice";
import { TargetsField } from "../editFields";
import { FocusTarget, Line, Section, Setting } from "../settingFields";
import { DirectionInput, KeyProblem, VectorInputs } from "./fields";
import {
  DEFAULT_MAX_TEMPERATURE,
  manufacturingOf,
  MAX_SYMMETRY_PLANES,
  NEW_EXTRUSION,
  TOPOLOGY_TEXTS,
  withDraw,
  withOverhang,
  withPlaneAdded,
} from "./record";
import { RemoveButton, spec, TOPOLOGY_DIALOG_TEXTS as T, useTopology, type Rec } from "./sectionParts";

function Rule({
  label,
  text,
  on,
  onChange,
  children,
}: {
  label: string;
  text: string;
  on: boolean;
  onChange: (on: boolean) => void;
  children?: ReactNode;
}) {
  return (
    <div className="flex flex-col gap-1">
      <Line label={label}>
        <Checkbox aria-label={label} isSelected={on} onChange={onChange}>
          <span className="zorvi-caption text-fg-muted">{text}</span>
        </Checkbox>
      </Line>
      {on ? <div className="flex flex-col gap-1 pl-4">{children}</div> : null}
    </div>
  );
}

export function ManufacturingSection() {
  const [topology, setTopology] = useTopology();
  const m = manufacturingOf(topology);
  const write = (change: (m: Rec) => Rec) =>
    setTopology((t) => ({ ...t, manufacturing: change(manufacturingOf(t)) }));
  const planes = asList(m.symmetry).filter(isRecord);
  const setPlanes = (next: Rec[]) => write((x) => ({ ...x, symmetry: next }));
  const draw = isRecord(m.draw) ? m.draw : null;
  const overhang = isRecord(m.overhang) ? m.overhang : null;
  const noVoid = isRecord(m.no_enclosed_void) ? m.no_enclosed_void : null;
  return (
    <Section
      id="topology_manufacturing"
      title={T.manufacturing}
      settings={[
        spec("topology.manufacturing.min_member_size", "Min. member", {
          unit: "mm",
          placeholder: "2.5 element sizes",
        }),
      ]}
    >
      <FocusTarget settingKey="topology.manufacturing">
        <div className="flex flex-col gap-1">
          <span className="zorvi-caption text-fg-muted">{T.symmetry}</span>
          {planes.map((plane, i) => (
            <div key={i} className="flex flex-wrap items-center gap-1">
              <VectorInputs
                label={"Symmetry plane " + (i + 1) + " origin"}
                value={plane.origin ?? [0, 0, 0]}
                onChange={(origin) => setPlanes(planes.map((p, k) => (k === i ? { ...p, origin } : p)))}
              />
              <DirectionInput
                label={"Symmetry plane " + (i + 1) + " normal"}
                value={plane.normal}
                onChange={(normal) => setPlanes(planes.map((p, k) => (k === i ? { ...p, normal } : p)))}
              />
              <RemoveButton
                label={"Remove symmetry plane " + (i + 1)}
                onPress={() => setPlanes(planes.filter((_, k) => k !== i))}
              />
            </div>
          ))}
          <Button
            size="xs"
            intent="outline"
            isDisabled={planes.length >= MAX_SYMMETRY_PLANES}
            onPress={() => write(withPlaneAdded)}
          >
            <Plus size={12} aria-hidden /> {T.addPlane}
          </Button>
          <KeyProblem settingKey="topology.manufacturing" />
        </div>
      </FocusTarget>
      <Rule
        label={T.extrusion}
        text={T.extrusionSwitch}
        on={Array.isArray(m.extrusion)}
        onChange={(on) => write((x) => ({ ...x, extrusion: on ? [...NEW_EXTRUSION] : null }))}
      >
        <Line label={T.direction}>
          <DirectionInput
            label="Extrusion direction"
            value={m.extrusion}
            onChange={(extrusion) => write((x) => ({ ...x, extrusion }))}
          />
        </Line>
      </Rule>
      <Rule
        label={T.draw}
        text={T.drawSwitch}
        on={draw !== null}
        onChange={(on) => write((x) => withDraw(x, on))}
      >
        {draw ? (
          <>
            <Line label={T.direction}>
              <DirectionInput
                label="Draw direction"
                value={draw.direction}
                onChange={(direction) => write((x) => ({ ...x, draw: { ...draw, direction } }))}
              />
            </Line>
            <Checkbox
              isSelected={draw.two_sided === true}
              onChange={(two) => write((x) => ({ ...x, draw: { ...draw, two_sided: two } }))}
            >
              <span className="zorvi-caption text-fg-muted">{T.twoSided}</span>
            </Checkbox>
          </>
        ) : null}
      </Rule>
      <Rule
        label={T.overhang}
        text={T.overhangSwitch}
        on={overhang !== null}
        onChange={(on) => write((x) => withOverhang(x, on))}
      >
        {overhang ? (
          <>
            <Line label="Build direction">
              <DirectionInput
                label="Build direction"
                value={overhang.build_direction ?? [0, 0, 1]}
                onChange={(build_direction) =>
                  write((x) => ({ ...x, overhang: { ...overhang, build_direction } }))
                }
              />
            </Line>
            <Setting
              spec={spec("topology.manufacturing.overhang.angle", "angle (° from the plate)", { step: 5 })}
            />
          </>
        ) : null}
      </Rule>
      <p className="zorvi-caption text-fg-subtle">{TOPOLOGY_TEXTS.exclusive}</p>
      <Rule
        label={T.enclosedVoids}
        text={T.voidSwitch}
        on={noVoid !== null}
        onChange={(on) => write((x) => ({ ...x, no_enclosed_void: on ? {} : null }))}
      >
        {noVoid ? (
          <>
            <TargetsField
              id="fea-topology-drain-faces"
              label={T.drainFaces}
              what="faces"
              on="faces"
              value={noVoid.drain_faces}
              onChange={(drain_faces) =>
                write((x) => ({ ...x, no_enclosed_void: { ...noVoid, drain_faces } }))
              }
            />
            <Setting
              spec={spec("topology.manufacturing.no_enclosed_void.max_temperature", "max. temperature", {
                placeholder: String(DEFAULT_MAX_TEMPERATURE),
              })}
            />
          </>
        ) : null}
      </Rule>
    </Section>
  );
}
