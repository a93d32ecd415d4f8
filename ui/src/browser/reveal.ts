// Revealing a feature from elsewhere (a dependency badge, a message): its
// component becomes active where that is how it is reached, the feature is
// selected, the tree opens down to it and its rows scroll into view.
import { featureTypeRecord } from "../schema";
import { currentSession } from "../session";
import { mainState, instances } from "../store";
import { bodyRows } from "./bodyRows";
import { docBrowserState, useBrowserStore, withOpened } from "./browserStore";
import { browserTree, revealKeys, sectionOf } from "./treeRows";

const produces = (type: string) => featureTypeRecord(type)?.produces;

export function revealFeature(featureId: string): void {
  const state = mainState();
  const doc = state.document;
  const feature = doc?.features?.find((f) => f.id === featureId);
  if (!doc || !feature || state.docId === null) return;
  const component = typeof feature.component === "string" ? feature.component : null;
  // Features under Sketches, Construction, Mesh references and Other show without activating.
  if (component !== state.activeComponent && sectionOf(produces(feature.inputs.type)) === "Bodies") {
    const path =
      component === null
        ? null
        : (instances(doc).find((i) => i.occurrence.component_id === component)?.path ?? null);
    currentSession()?.activate(component, path);
  }
  mainState().selectFeature(featureId);
  const browser = useBrowserStore.getState();
  const bodies = bodyRows(
    (state.qovr?.bodies ?? []).map((b) => b.meta),
    doc,
  );
  const filter = docBrowserState(browser.docs, state.docId).filter;
  const tree = browserTree({ doc, bodies, filter, produces });
  browser.update(state.docId, (s) => withOpened(s, revealKeys(tree, featureId)));
  requestAnimationFrame(() => {
    const id = CSS.escape(featureId);
    for (const row of document.querySelectorAll(`[data-feature-row="${id}"], [data-body-feature="${id}"]`)) {
      row.scrollIntoView({ block: "nearest" });
    }
  });
}
