// The free-shape region in the Optimise panel: which cage vertices move, how far and how
// smoothly, and the limits the shape keeps.
import { useMainStore } from "../store/mainStore";
import { Button } from "../ui/Button";
import { Badge } from "../ui/Feedback";
import { Choice, TextInput } from "../ui/plainFields";
import { clearRegion, setDraft } from "./optimiseStore";
import type { ShapeRegion } from "./rangeRules";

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
        <Choice
          label={SHAPE_TEXTS.direction}
          value={region.direction}
          options={[
            ["normal", SHAPE_TEXTS.normal],
            ["free", SHAPE_TEXTS.free],
          ]}
          onChange={(direction) => update({ direction })}
        />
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
        <Choice
          label={SHAPE_TEXTS.driver}
          value={region.driver}
          options={[
            ["mma", "MMA"],
            ["slsqp", "SLSQP"],
          ]}
          onChange={(driver) => update({ driver })}
        />
      </div>
      <span className="zorvi-caption text-fg-subtle">
        {region.driver === "mma"
          ? "moving asymptotes: many variables, move limits"
          : "quasi-Newton, sequential quadratic programming"}
      </span>
    </section>
  );
}
