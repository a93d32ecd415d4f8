// Components and their files, the assembly solver's drags and checks, exploded
// views, motion studies and storyboards.

import { type JsonRecord, method, readJson, readNothing, readRecord, takes } from "../contract";

type DocId = { doc_id: string };
/** A panel's request: the shown document (none while it is closing) and the panel's own params. */
export type PanelParams = { doc_id: string | null } & JsonRecord;
type ComponentParams = DocId & { component_id: string };

export const component = {
  activate: method("component.activate", takes<DocId & { component: string | null }>(), readNothing),
  bom: method("component.bom", takes<JsonRecord>(), readRecord),
  insert: method(
    "component.insert",
    takes<DocId & { path: string; mode: string } & JsonRecord>(),
    readRecord,
  ),
  externalise: method("component.externalise", takes<ComponentParams & { path: string }>(), readRecord),
  break_link: method("component.break_link", takes<ComponentParams>(), readRecord),
  edit_linked: method("component.edit_linked", takes<ComponentParams>(), readRecord),
  configurations: method("component.configurations", takes<ComponentParams>(), readJson),
  dependencies: method("component.dependencies", takes<DocId>(), readJson),
};

export const assembly = {
  drag: method("assembly.drag", takes<PanelParams>(), readJson),
  drag_end: method("assembly.drag_end", takes<DocId & JsonRecord>(), readRecord),
  contacts: method("assembly.contacts", takes<PanelParams>(), readRecord),
  interference: method("assembly.interference", takes<PanelParams>(), readRecord),
  placement_preview: method("assembly.placement_preview", takes<PanelParams>(), readJson),
  status: method("assembly.status", takes<DocId & { branch?: string }>(), readJson),
};

export const exploded_view = {
  poses: method("exploded_view.poses", takes<PanelParams>(), readJson),
  auto: method("exploded_view.auto", takes<PanelParams>(), readRecord),
};

export const motion = {
  run: method("motion.run", takes<PanelParams>(), readJson),
  export: method("motion.export", takes<PanelParams>(), readRecord),
};

export const storyboard = {
  run: method("storyboard.run", takes<PanelParams>(), readJson),
  export: method("storyboard.export", takes<PanelParams>(), readRecord),
};
