// The ribbon of the workspace on screen (or of the sketch editor while a
// sketch is edited), in the frame's "ribbon" slot.
import { useMemo } from "react";
import { useFrameStore, useMainStore } from "../store";
import { fillSlot } from "../registry/slots";
import { FEATURE_TYPE_RECORDS, featureTypes } from "../schema";
import { SKETCH_EDIT } from "./catalogue";
import { Ribbon } from "./Ribbon";
import { toolMap } from "./toolMap";
import { panelSlotsOf, useRibbonPanelSlots } from "./panelSlots";

const KNOWN_TYPES = FEATURE_TYPE_RECORDS.map((r) => r.type);

export function WorkspaceRibbon() {
  const workspace = useMainStore((s) => s.workspace);
  const schema = useMainStore((s) => s.schema);
  const sketch = useFrameStore((s) => s.sketchEditing);
  const shown = sketch ? SKETCH_EDIT : workspace;
  const tools = useMemo(() => toolMap(shown, schema ? featureTypes(schema) : KNOWN_TYPES), [shown, schema]);
  const slots = useRibbonPanelSlots((s) => panelSlotsOf(s.slots, shown));
  return <Ribbon workspace={shown} tools={tools} slots={slots} />;
}

export const installRibbon = () => fillSlot("ribbon", WorkspaceRibbon);
