// The Insert Fitting dialog: a node of the route, its fitting and the flip.

import { useState } from "react";
import { Checkbox } from "../ui/Choice";
import { Choice, Labelled } from "../ui/plainFields";
import { Footer, RoutePanel } from "./dialogParts";
import { FITTINGS, type Route } from "./routeModel";
import { submitDialog } from "./routingActions";
import { LAYOUT_KEYS } from "./routingTexts";

export function FittingDialog({ route }: { route: Route }) {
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
