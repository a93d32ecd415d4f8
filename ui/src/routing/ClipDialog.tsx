// The Add Clip dialog: the segment, the distance from its start and the clip.

import { useState } from "react";
import { NoteBanner } from "../ui/Feedback";
import { Choice, Labelled } from "../ui/plainFields";
import { Footer, RoutePanel, segmentLabel, TextBox } from "./dialogParts";
import { clipLabel, CLIPS, type Route } from "./routeModel";
import { clipOp, DEFAULT_CLIP_DISTANCE, defaultClip, submitDialog } from "./routingActions";
import { useRoutingStore } from "./routingStore";
import { LAYOUT_KEYS, ROUTING_TEXTS } from "./routingTexts";

export function ClipDialog({ route }: { route: Route }) {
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
