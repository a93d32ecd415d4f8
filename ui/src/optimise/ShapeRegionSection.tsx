// The free-shape region in the Optimise panel: which cage vertices move, how far and how
// smoothly, and the limits the shape keeps.
import { useMemo } from "react";
import { Plus, Trash2 } from "lucide-react";
import { useMainStore } from "../store";
import { Button, IconButton } from "../ui/Button";
import { Badge } from "../ui/Feedback";
import { Choice, Labelled, TextInput } from "../ui/plainFields";
import { clearRegion, setDraft } from "./optimiseStore";
import { nextKeepOut, regionBodies, type RegionBody, type ShapeRegion } from "./rangeRules";

export const SHAPE_TEXTS = {
  title: "Shape region",
  badge: "free shape",
  clear: "Clear region",
  note: "Every vertex of the region moves (mirror partners follow the form's symmetry); the filter radius is the smallest scale of the shape.",
  direction: "Direction",
  normal: "Along the normals",
  free: "Free (x, y, z)",
  radius: "Filter radius",
  maxMove: "Largest motion",
  minWall: "Thinnest wall",
  noFold: "No fold (area kept)",
  clearance: "Clearance",
  keepOut: "Keep-out body",
  designSpace: "Design space",
  none: "None",
  driver: "Driver",
} as const;

export function ShapeRegionSection({ region }: { region: ShapeRegion }) {
  const name = useMainStore((s) => s.document?.features?.find((f) => f.id === region.featureId)?.name);
  const update = (patch: Partial<ShapeRegion>) =>
    setDraft((d) => (d.shape ? { ...d, shape: { ...d.shape, ...patch } } : d));
  return (
    <section aria-label={SHAPE_TEXTS.title} className="flex flex-col gap-1.5">
      <h3 className="zorvi-caption font-medium text-fg-subtle">{SHAPE_TEXTS.title}</h3>
      <div className="flex items-center gap-2">
        <span>{(name ?? region.featureId) + ": " + region.vertices.length + " cage vertices"}</span>
        <Badge>{SHAPE_TEXTS.badge}</Badge>
        <Button size="xs" intent="ghost" onPress={clearRegion}>
          {SHAPE_TEXTS.clear}
        </Button>
      </div>
      <p className="zorvi-caption text-fg-subtle">{SHAPE_TEXTS.note}</p>
      <div className="flex flex-wrap items-end gap-2">
        <Labelled label={SHAPE_TEXTS.direction}>
          <Choice
            label={SHAPE_TEXTS.direction}
            value={region.direction}
            options={[
              ["normal", SHAPE_TEXTS.normal],
              ["free", SHAPE_TEXTS.free],
            ]}
            onChange={(direction) => update({ direction })}
          />
        </Labelled>
        <TextInput
          label={SHAPE_TEXTS.radius + " (mm)"}
          value={region.radius}
          className="w-20"
          onCommit={(radius) => update({ radius })}
        />
        <TextInput
          label={SHAPE_TEXTS.maxMove + " (mm)"}
          value={region.maxMove}
          className="w-20"
          onCommit={(maxMove) => update({ maxMove })}
        />
        <TextInput
          label={SHAPE_TEXTS.minWall + " (mm)"}
          value={region.minWall}
          placeholder="off"
          className="w-20"
          onCommit={(minWall) => update({ minWall })}
        />
        <TextInput
          label={SHAPE_TEXTS.noFold}
          value={region.noFold}
          placeholder="0.25"
          className="w-20"
          onCommit={(noFold) => update({ noFold })}
        />
      </div>
      <KeepOut region={region} update={update} />
      <div className="flex items-end gap-2">
        <Labelled label={SHAPE_TEXTS.driver}>
          <Choice
            label={SHAPE_TEXTS.driver}
            value={region.driver}
            options={[
              ["mma", "MMA"],
              ["slsqp", "SLSQP"],
            ]}
            onChange={(driver) => update({ driver })}
          />
        </Labelled>
        <span className="zorvi-caption pb-1.5 text-fg-subtle">
          {region.driver === "mma"
            ? "moving asymptotes: many variables, move limits"
            : "quasi-Newton, sequential quadratic programming"}
        </span>
      </div>
    </section>
  );
}

/** Bodies the shape stays clear of, the clearance it keeps, and the body it must stay inside. */
function KeepOut({ region, update }: { region: ShapeRegion; update: (patch: Partial<ShapeRegion>) => void }) {
  const qovr = useMainStore((s) => s.qovr);
  const bodies = useMemo(
    () =>
      regionBodies(
        (qovr?.bodies ?? []).map((b) => b.meta),
        region.featureId,
      ),
    [qovr, region.featureId],
  );
  const next = nextKeepOut(bodies, region);
  // A body gone from the model still shows by its id until the user changes it.
  const named = (id: string): RegionBody[] => (bodies.some((b) => b.id === id) ? [] : [{ id, name: id }]);
  return (
    <div className="flex flex-col gap-1">
      {region.keepOut.map((id, i) => (
        <div key={id} className="flex items-end gap-1">
          <div className="min-w-0 flex-1">
            <Labelled label={SHAPE_TEXTS.keepOut + " " + (i + 1)}>
              <Choice
                label={SHAPE_TEXTS.keepOut + " " + (i + 1)}
                value={id}
                options={[...named(id), ...bodies]
                  .filter((b) => b.id === id || !region.keepOut.includes(b.id))
                  .map((b) => [b.id, b.name] as const)}
                onChange={(body) => update({ keepOut: region.keepOut.map((x, j) => (j === i ? body : x)) })}
              />
            </Labelled>
          </div>
          <IconButton
            icon={<Trash2 size={14} />}
            label={"Remove keep-out body " + (i + 1)}
            size="sq-sm"
            onPress={() => update({ keepOut: region.keepOut.filter((_, j) => j !== i) })}
          />
        </div>
      ))}
      <div className="flex flex-wrap items-end gap-2">
        <Button
          size="xs"
          intent="outline"
          isDisabled={!next}
          onPress={() => next && update({ keepOut: [...region.keepOut, next.id] })}
        >
          <Plus size={14} /> {SHAPE_TEXTS.keepOut}
        </Button>
        {region.keepOut.length > 0 ? (
          <TextInput
            label={SHAPE_TEXTS.clearance + " (mm)"}
            value={region.clearance}
            className="w-20"
            onCommit={(clearance) => update({ clearance })}
          />
        ) : null}
        <Labelled label={SHAPE_TEXTS.designSpace}>
          <Choice
            label={SHAPE_TEXTS.designSpace}
            value={region.designSpace}
            options={[
              ["", SHAPE_TEXTS.none],
              ...[...(region.designSpace ? named(region.designSpace) : []), ...bodies].map(
                (b) => [b.id, b.name] as const,
              ),
            ]}
            onChange={(designSpace) => update({ designSpace })}
          />
        </Labelled>
      </div>
    </div>
  );
}
