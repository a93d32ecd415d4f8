// The open assembly panel, in the Assembly workspace with a document open.
import type { ComponentType } from "react";
import { useMainStore } from "../store";
import { FloatingPanel } from "../ui/FloatingPanel";
import { BomPanel } from "./BomPanel";
import { ContactPanel } from "./ContactPanel";
import { ExplodePanel } from "./ExplodePanel";
import { InterferencePanel } from "./InterferencePanel";
import { LinkPanel } from "./LinkPanel";
import { MirrorPanel, PatternPanel } from "./PatternPanel";
import { StoryboardPanel } from "./StoryboardPanel";
import { StudyPanel } from "./StudyPanel";
import { deactivateActiveInput } from "../selection";
import { useAssemblyPanelStore, type AssemblyPanel } from "./panelStore";

const PANELS: Record<AssemblyPanel, { title: string; body: ComponentType }> = {
  bom: { title: "Bill of materials", body: BomPanel },
  interference: { title: "Interference", body: InterferencePanel },
  contact: { title: "Contact set", body: ContactPanel },
  explode: { title: "Exploded view", body: ExplodePanel },
  link: { title: "Motion link", body: LinkPanel },
  pattern: { title: "Pattern", body: PatternPanel },
  mirror: { title: "Mirror", body: MirrorPanel },
  study: { title: "Motion study", body: StudyPanel },
  storyboard: { title: "Storyboard", body: StoryboardPanel },
};

/** The panels that are built. */
export const BUILT_PANELS = Object.keys(PANELS) as AssemblyPanel[];

export function AssemblyPanels() {
  const panel = useAssemblyPanelStore((s) => s.panel);
  const close = useAssemblyPanelStore((s) => s.close);
  const shown = useMainStore((s) => s.workspace === "Assembly" && s.document !== null);
  const spec = panel !== null && shown ? PANELS[panel] : undefined;
  if (!spec) return null;
  const Body = spec.body;
  return (
    <FloatingPanel
      title={spec.title}
      layoutKey={"assembly-" + panel}
      placement="top-right"
      onClose={close}
      testId={"assembly-panel-" + panel}
    >
      <div
        onKeyDown={(event) => {
          if (event.key !== "Escape" || event.defaultPrevented) return;
          event.preventDefault();
          event.stopPropagation();
          // An armed picker is let go first.
          if (!deactivateActiveInput()) close();
        }}
      >
        <Body />
      </div>
    </FloatingPanel>
  );
}
