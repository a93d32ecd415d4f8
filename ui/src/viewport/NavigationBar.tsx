// The floating toolbar at the bottom of the viewport: fit, look at, zoom steps,
// the previous view, the projection, the section cut, the display style and
// hidden edges. Every button reads its command record; the bar only adds the
// glyphs and the state each toggle shows. Floating panels keep clear of it.
import { useCallback, useSyncExternalStore } from "react";
import {
  Cuboid,
  Focus,
  Grid3x3,
  Maximize,
  ScanEye,
  Slice,
  SquareDashed,
  Undo2,
  ZoomIn,
  ZoomOut,
} from "lucide-react";
import { Toolbar } from "react-aria-components";
import { useShallow } from "zustand/react/shallow";
import { isEnabled, runCommand } from "../registry/commands";
import { NAVIGATION_TEXTS, STYLE_COMMANDS, STYLE_LABELS } from "./navigationRecords";
import { CommandButton, CommandToggle } from "../ui/CommandControls";
import { useCommandState } from "../ui/useCommand";
import { useSelectionStore } from "../selection";
import { useMainStore } from "../store";
import { IconButton } from "../ui/Button";
import { keepPanelsClear } from "../ui/floatingPanels";
import { Menu, MenuItem, MenuPopover, MenuTrigger } from "../ui/Menu";
import type { DisplayStyle } from "./bodyView";
import type { ViewportController } from "./controller";
import { useSectionStore } from "./sectionStore";

const GLYPH = 18;
const STYLES = Object.keys(STYLE_COMMANDS) as DisplayStyle[];

/** The controller's history length and projection, re-read after each drawn frame. */
function useCameraFacts(controller: ViewportController | null): { history: number; projection: string } {
  const subscribe = useCallback(
    (notify: () => void) => controller?.onRender(notify) ?? (() => {}),
    [controller],
  );
  const fact = useSyncExternalStore(subscribe, () =>
    controller ? controller.viewHistoryLength() + " " + controller.getProjection() : "0 perspective",
  );
  const [history, projection] = fact.split(" ");
  return { history: Number(history), projection };
}

function DisplayStyleMenu({ style }: { style: DisplayStyle }) {
  return (
    <MenuTrigger>
      <IconButton
        icon={<Cuboid size={GLYPH} aria-hidden />}
        label={NAVIGATION_TEXTS.displayStyle}
        tip={NAVIGATION_TEXTS.styleTip(STYLE_LABELS[style])}
      />
      <MenuPopover placement="top">
        <Menu
          aria-label={NAVIGATION_TEXTS.displayStyle}
          selectionMode="single"
          disallowEmptySelection
          selectedKeys={[STYLE_COMMANDS[style]]}
          onSelectionChange={(keys) => {
            const [id] = keys === "all" ? [] : [...keys];
            if (id !== undefined) runCommand(String(id));
          }}
        >
          {STYLES.map((name) => (
            <MenuItem key={name} id={STYLE_COMMANDS[name]} isDisabled={!isEnabled(STYLE_COMMANDS[name])}>
              {STYLE_LABELS[name]}
            </MenuItem>
          ))}
        </Menu>
      </MenuPopover>
    </MenuTrigger>
  );
}

export function NavigationBar({ controller }: { controller: ViewportController | null }) {
  useCommandState();
  // "Look at" follows the selection; the camera facts follow the frames.
  useSelectionStore((s) => s.selection);
  const { history, projection } = useCameraFacts(controller);
  const workspace = useMainStore((s) => s.workspace);
  const docId = useMainStore((s) => s.docId);
  const view = useSectionStore(
    useShallow((s) => ({
      style: s.displayStyle,
      hiddenEdges: s.hiddenEdges,
      cut: docId ? (s.sections[docId] ?? null) : null,
    })),
  );
  if (workspace === "Drawing") return null;
  return (
    <Toolbar
      ref={keepPanelsClear}
      aria-label={NAVIGATION_TEXTS.bar}
      data-history={history}
      className="absolute bottom-3 left-1/2 flex -translate-x-1/2 items-center gap-0.5 rounded-surface bg-elevated p-1 shadow-overlay"
    >
      <CommandButton id="view.fit" icon={<Maximize size={GLYPH} aria-hidden />} />
      <CommandButton id="view.fitSelection" icon={<Focus size={GLYPH} aria-hidden />} />
      <CommandButton id="view.lookAt" icon={<ScanEye size={GLYPH} aria-hidden />} />
      <CommandButton id="view.zoomIn" icon={<ZoomIn size={GLYPH} aria-hidden />} />
      <CommandButton id="view.zoomOut" icon={<ZoomOut size={GLYPH} aria-hidden />} />
      <CommandButton id="view.previous" icon={<Undo2 size={GLYPH} aria-hidden />} />
      <CommandToggle
        id="view.orthographic"
        selected={projection === "orthographic"}
        icon={<Grid3x3 size={GLYPH} aria-hidden />}
      />
      <CommandToggle
        id="view.sectionCut"
        selected={view.cut !== null}
        icon={<Slice size={GLYPH} aria-hidden />}
      />
      <DisplayStyleMenu style={view.style} />
      <CommandToggle
        id="view.hiddenEdges"
        selected={view.hiddenEdges}
        tip={view.style === "shaded" ? NAVIGATION_TEXTS.hiddenEdgesOff : NAVIGATION_TEXTS.hiddenEdgesOn}
        icon={<SquareDashed size={GLYPH} aria-hidden />}
      />
    </Toolbar>
  );
}
