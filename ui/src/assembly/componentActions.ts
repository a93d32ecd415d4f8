// The component commands: activating occurrences, making, inserting and
// externalising components, instances, copies, deleting, visibility,
// grounding, rigid groups and links. Operations go through the session's
// `run`, which toasts their failures; backend requests toast their own.

import { isRecord } from "../base/json";
import { call, rpc } from "../backend";
import { errorText } from "../base/errors";
import type { Document } from "../schema";
import { selectionState } from "../selection";
import { mainState, componentById, occurrenceByPath } from "../store";
import type { AssemblyHost } from "./assemblyHost";
import {
  browsedNames,
  COMPONENT_TEXTS,
  deleteOp,
  externalFileName,
  groundOps,
  insertedName,
  isolateTargets,
  joinPath,
  newComponentOp,
  newInstanceOp,
  rigidGroupOp,
  selectedPaths,
  type AssemblyOp,
} from "./componentOps";

export const INSERT_TITLES = { link: "Insert Component", copy: "Insert Component (copy)" } as const;

const info = (text: string) => mainState().toast("info", text);
const failure = (text: string) => mainState().toast("error", text);

const parentPath = (path: string) => (path.includes("/") ? path.slice(0, path.lastIndexOf("/")) : null);

export class ComponentActions {
  constructor(private readonly host: () => AssemblyHost | null) {}

  private get doc(): Document | null {
    return mainState().document;
  }

  private run(op: AssemblyOp | null): Promise<boolean> {
    const host = this.host();
    return op && host ? host.run(op) : Promise.resolve(false);
  }

  /** The distinct occurrences of the selected bodies. */
  selected(): string[] {
    return selectedPaths(
      selectionState().selection,
      (mainState().qovr?.bodies ?? []).map((b) => b.meta),
    );
  }

  /** Edits an occurrence in place (none: the root); a linked component is refused. */
  activate(path: string | null): void {
    const doc = this.doc;
    const host = this.host();
    if (!host) return;
    if (path === null || !doc) {
      host.activate(null);
      return;
    }
    const occurrence = occurrenceByPath(doc, path);
    if (!occurrence) return;
    const component = componentById(doc, occurrence.component_id);
    if (component?.source != null) {
      info(COMPONENT_TEXTS.linked(component.name));
      return;
    }
    host.activate(occurrence.component_id, path);
  }

  /** Up one level: the parent occurrence, or the root. */
  activateParent(path: string): void {
    this.activate(parentPath(path));
  }

  async newComponent(parent: string | null = mainState().activeComponent): Promise<void> {
    const doc = this.doc;
    if (!doc) return;
    const outcome = newComponentOp(
      doc,
      selectionState().selection,
      (mainState().qovr?.bodies ?? []).map((b) => b.meta),
      parent,
    );
    if ("info" in outcome) {
      info(outcome.info);
      return;
    }
    if ((await this.run(outcome.op)) && outcome.clearsSelection) selectionState().clear();
  }

  /** Inserts a file as a linked component or a copy under the parent. */
  async insert(parent: string | null, mode: "link" | "copy"): Promise<void> {
    const host = this.host();
    const docId = mainState().docId;
    if (!host || docId === null) return;
    const file = await host.pickFile(INSERT_TITLES[mode], mode === "link");
    if (!file) return;
    try {
      await call(host, rpc.component.insert, {
        doc_id: docId,
        path: file.path,
        mode,
        parent,
        ...(mode === "link" && file.revision != null ? { revision: file.revision } : {}),
      });
      await host.refreshDoc();
    } catch (error) {
      failure(COMPONENT_TEXTS.insertFailed(errorText(error)));
    }
  }

  /** The ribbon's insert: a linked component made with `component.create`. */
  async insertFromRibbon(): Promise<void> {
    const host = this.host();
    if (!host) return;
    const file = await host.pickFile(INSERT_TITLES.link, true);
    if (!file) return;
    const { activeComponent, activePath } = mainState();
    await this.run({
      op: "component.create",
      name: insertedName(file.path),
      source: { path: file.path, ...(file.revision != null ? { revision: file.revision } : {}) },
      place: true,
      parent: activePath ?? activeComponent,
    });
  }

  async externalise(componentId: string): Promise<void> {
    const host = this.host();
    const docId = mainState().docId;
    const component = this.doc ? componentById(this.doc, componentId) : null;
    if (!host || docId === null || !component) return;
    try {
      const { folder, names } = browsedNames(await call(host, rpc.doc.browse, {}));
      const path = joinPath(folder, externalFileName(component.name, names));
      await call(host, rpc.component.externalise, { doc_id: docId, component_id: componentId, path });
      info(COMPONENT_TEXTS.externalised(component.name, path));
      await host.refreshDoc();
    } catch (error) {
      failure(COMPONENT_TEXTS.externaliseFailed(errorText(error)));
    }
  }

  newInstance(path: string): Promise<boolean> {
    const doc = this.doc;
    return this.run(doc ? newInstanceOp(doc, path, mainState().qovr?.bodies ?? []) : null);
  }

  copy(path: string): Promise<boolean> {
    const occurrence = this.doc ? occurrenceByPath(this.doc, path) : null;
    return this.run(
      occurrence
        ? { op: "component.copy", component_id: occurrence.component_id, occurrence_id: occurrence.id }
        : null,
    );
  }

  rename(path: string, name: string): Promise<boolean> {
    const occurrence = this.doc ? occurrenceByPath(this.doc, path) : null;
    const trimmed = name.trim();
    if (!occurrence || trimmed === "" || trimmed === occurrence.name) return Promise.resolve(false);
    return this.run({ op: "component.rename_occurrence", occurrence_id: occurrence.id, name: trimmed });
  }

  remove(path: string): Promise<boolean> {
    return this.run(this.doc ? deleteOp(this.doc, path) : null);
  }

  setLightweight(componentId: string, lightweight: boolean): Promise<boolean> {
    return this.run({ op: "component.edit", component_id: componentId, lightweight });
  }

  setFlexible(path: string, flexible: boolean): Promise<boolean> {
    const occurrence = this.doc ? occurrenceByPath(this.doc, path) : null;
    return this.run(
      occurrence ? { op: "occurrence.set_flexible", occurrence_id: occurrence.id, flexible } : null,
    );
  }

  isolate(path: string): Promise<boolean> {
    const targets = this.doc ? isolateTargets(this.doc, path) : [];
    return this.run(targets.length > 0 ? { op: "visibility.set", targets, visible: false } : null);
  }

  /** Grounds or ungrounds each selected occurrence. */
  async ground(): Promise<void> {
    const paths = this.selected();
    const doc = this.doc;
    if (paths.length === 0 || !doc) {
      info(COMPONENT_TEXTS.selectToGround);
      return;
    }
    for (const op of groundOps(doc, paths)) await this.run(op);
  }

  async rigidGroup(): Promise<void> {
    const paths = this.selected();
    if (paths.length < 2) {
      info(COMPONENT_TEXTS.selectTwo);
      return;
    }
    await this.run(rigidGroupOp(paths));
  }

  async breakLink(componentId: string): Promise<void> {
    const host = this.host();
    const docId = mainState().docId;
    if (!host || docId === null) return;
    try {
      await call(host, rpc.component.break_link, { doc_id: docId, component_id: componentId });
      await host.refreshDoc();
    } catch (error) {
      failure(COMPONENT_TEXTS.breakLinkFailed(errorText(error)));
    }
  }

  /** Opens the linked component's file as a document of its own, in a tab. */
  async editLinked(componentId: string): Promise<void> {
    const host = this.host();
    const docId = mainState().docId;
    if (!host || docId === null) return;
    try {
      const answer = await call(host, rpc.component.edit_linked, {
        doc_id: docId,
        component_id: componentId,
      });
      if (typeof answer.doc_id !== "string") throw new Error("no document");
      const got = await call(host, rpc.doc.get, { doc_id: answer.doc_id });
      if (!isRecord(got.document) || Object.keys(got.document).length === 0) throw new Error("no document");
      await host.showDocument(answer.doc_id, got.document as unknown as Document);
    } catch (error) {
      failure(COMPONENT_TEXTS.editLinkedFailed(errorText(error)));
    }
  }
}
