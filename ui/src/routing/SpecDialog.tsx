// The Edit Spec dialog: spec and size, and the bend radii, roll, load current,
// segment twists or sleeving the route's kind has; OK sends what changed.

import { useMemo, useState } from "react";
import { Footer, RoutePanel, SpecChoice, TextBox, useSpecs } from "./dialogParts";
import type { Route } from "./routeModel";
import { specFields, specOps, specValues, submitDialog, twistText, type SpecField } from "./routingActions";
import { LAYOUT_KEYS } from "./routingTexts";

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

export function SpecDialog({ route }: { route: Route }) {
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
