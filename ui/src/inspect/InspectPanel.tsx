// The open inspect tool's floating panel, titled with the tool's title and
// remembered in one place for every tool; closing it closes the tool.

import { useShallow } from "zustand/react/shallow";
import { FloatingPanel } from "../ui/FloatingPanel";
import { useMainStore } from "../store";
import { CurvaturePanel, DraftPanel, ZebraPanel } from "./AnalysisPanels";
import { ChecksPanel } from "./ChecksPanel";
import { inspectState, useInspectStore } from "./inspectStore";
import { DistancePanel, MeasurePanel } from "./MeasurePanels";
import { MeshPanel } from "./MeshPanel";
import { InterferencePanel, MassPanel, SectionPanel } from "./ModelPanels";
import { isCheckTool, PANEL_LAYOUT_KEY, toolTitle, type InspectToolId } from "./tools";

function ToolBody({ tool }: { tool: InspectToolId }) {
  if (isCheckTool(tool)) return <ChecksPanel key={tool} tool={tool} />;
  switch (tool) {
    case "measure":
      return <MeasurePanel />;
    case "distance":
      return <DistancePanel />;
    case "mass":
      return <MassPanel />;
    case "interference":
      return <InterferencePanel />;
    case "section":
      return <SectionPanel />;
    case "draft":
      return <DraftPanel />;
    case "zebra":
      return <ZebraPanel />;
    case "curvature":
      return <CurvaturePanel />;
    default:
      return <MeshPanel />;
  }
}

export function InspectPanel() {
  const tool = useInspectStore((s) => s.tool);
  const shown = useMainStore(useShallow((s) => s.docId !== null));
  if (!tool || !shown) return null;
  return (
    <FloatingPanel
      key={tool}
      title={toolTitle(tool)}
      layoutKey={PANEL_LAYOUT_KEY}
      testId="inspect-panel"
      mode={tool}
      onClose={() => inspectState().setTool(null)}
    >
      <ToolBody tool={tool} />
    </FloatingPanel>
  );
}
