// The viewport of the application frame: the host element fed from the main
// store, the section store and the graphics store, its picking linked to the
// selection store and the armed input, the navigation bar with the section
// cut's bar above it, the cut's drag handle, the page-wide current controller,
// and the test hooks of mock mode.
import { useEffect, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import type { QovrMesh } from "../mesh/qovr";
import { useMainStore } from "../store";
import { extendTestHook } from "../registry/testHook";
import type { ViewportController } from "./controller";
import { sectionPlane, useSectionStore } from "./sectionStore";
import { setCurrentViewport } from "./current";
import { bodyHidden, EMPTY_MESH, onPlate, shownMesh } from "./viewportFeed";
import { useSceneLayerStore } from "./layers/layerStore";
import { ViewportHost } from "./ViewportHost";
import { NavigationBar } from "./NavigationBar";
import { provideNavigation } from "./navigationCommands";
import { useLayerFeed } from "./layers/useLayerFeed";
import { SectionHandle } from "./SectionHandle";
import { SectionBar } from "./SectionBar";
import { selectionState, useSelectionStore, type SelectionState, installSelectionBridge } from "../selection";
import { watchFields } from "../base/watchFields";

interface Fixture {
  mesh: QovrMesh;
  /** The document mesh revision when the fixture came; a newer one replaces it. */
  since: number;
}

export function ViewportPanel() {
  const feed = useMainStore(
    useShallow((s) => ({
      docId: s.docId,
      qovr: s.qovr,
      heldQovr: s.heldQovr,
      meshRevision: s.meshRevision,
      mesh: s.mesh,
      hidden: s.hidden,
      revealedSketches: s.revealedSketches,
    })),
  );
  const workspace = useMainStore((s) => s.workspace);
  const [controller, setController] = useState<ViewportController | null>(null);
  const [fixture, setFixture] = useState<Fixture | null>(null);
  useLayerFeed(controller);
  const section = useSectionStore(
    useShallow((s) => ({
      cut: feed.docId ? (s.sections[feed.docId] ?? null) : null,
      anyCut: Object.values(s.sections).some(Boolean),
      caps: s.caps,
      style: s.displayStyle,
      hiddenEdges: s.hiddenEdges,
    })),
  );

  // A viewed branch shows its own meshes, the empty mesh until they come.
  const branch = useSceneLayerStore((s) => s.branch);
  const plateBodies = useSceneLayerStore((s) => s.plateBodies);
  const document = branch ? { mesh: branch.mesh ?? EMPTY_MESH, revision: branch.revision } : shownMesh(feed);
  const useFixture = !branch && fixture !== null && feed.meshRevision <= fixture.since;
  const shown = useFixture ? fixture.mesh : document.mesh;
  const revision = useFixture ? -1 : document.revision;

  useEffect(() => {
    setCurrentViewport(controller);
    if (!controller) return;
    const unprovide = provideNavigation(controller);
    extendTestHook({
      viewport: controller,
      sectionStore: useSectionStore,
      loadFixture: async (name: string) => {
        const [{ fixtureQovr }, { decodeQovr }] = await Promise.all([
          import("../mesh/demoBodies"),
          import("../mesh/qovr"),
        ]);
        const mesh = decodeQovr(fixtureQovr(name));
        setFixture({ mesh, since: useMainStore.getState().meshRevision });
        controller.refitOnNextMesh();
        return mesh.bodies.length;
      },
    });
    return () => {
      unprovide();
      setCurrentViewport(null);
      extendTestHook({ viewport: undefined, sectionStore: undefined, loadFixture: undefined });
    };
  }, [controller]);

  // Hover and clicks go to the selection store, or to the armed input through
  // the bridge; the store's selection, hover and kinds come back as highlights.
  useEffect(() => {
    if (!controller) return;
    const detachPicking = controller.attachSelection({
      select: (ref, mode) => selectionState().select(ref, mode),
      clear: () => selectionState().clear(),
      setHover: (ref) => selectionState().setHover(ref),
    });
    const follow = (state: SelectionState) => {
      controller.setSelectionKinds(state.filter);
      controller.setSelectionState(state.selection, state.hover);
    };
    follow(selectionState());
    const stopFollowing = watchFields(useSelectionStore, ["selection", "hover", "filter"], follow);
    const removeBridge = installSelectionBridge(controller);
    return () => {
      removeBridge();
      stopFollowing();
      detachPicking();
    };
  }, [controller]);

  useEffect(() => {
    if (!controller || !shown) return;
    for (const body of shown.bodies)
      controller.setVisibility(
        body.meta.id,
        useFixture || (!bodyHidden(body, feed) && onPlate(body, branch ? null : plateBodies)),
      );
  }, [controller, shown, feed, useFixture, branch, plateBodies]);

  useEffect(() => {
    if (!controller) return;
    controller.setDisplay({ style: section.style, hiddenEdges: section.hiddenEdges });
    controller.setSectionCaps(section.caps);
    if (section.anyCut) controller.setSectionPlane(section.cut ? sectionPlane(section.cut) : null);
  }, [controller, section]);

  return (
    <>
      <ViewportHost mesh={shown} revision={revision} onController={setController} />
      <NavigationBar controller={controller} />
      <SectionHandle docId={feed.docId} controller={controller} />
      {workspace !== "Drawing" && <SectionBar docId={feed.docId} controller={controller} />}
    </>
  );
}
