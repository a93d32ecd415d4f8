// Components and their files, the assembly solver's drags and checks, exploded
// views, motion studies and storyboards.

import { type JsonRecord, method, readJson, readNothing, readRecord, takes } from "../contract";

type DocId = { doc_id: string };
type ComponentParams = DocId & { component_id: string };

export const component = {
  activate: method("component.activate", takes<DocId & { component: string | null }>(), readNothing),
  bom: method("component.bom", takes<DocId & JsonRecord>(), readRecord),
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
  drag: method("assembly.drag", takes<DocId & JsonRecord>(), readJson),
  drag_end: method("assembly.drag_end", takes<DocId & JsonRecord>(), readRecord),
  contacts: method("assembly.contacts", takes<DocId & { contact_set: unknown }>(), readRecord),
  interference: method("assembly.interference", takes<DocId & JsonRecord>(), readRecord),
  placement_preview: method("assembly.placement_preview", takes<DocId & { op: unknown }>(), readJson),
  status: method("assembly.status", takes<DocId & { branch?: string }>(), readJson),
};

export const exploded_view = {
  poses: method("exploded_view.poses", takes<DocId & { view: unknown; t: number }>(), readJson),
  auto: method("exploded_view.auto", takes<DocId>(), readRecord),
};

export const motion = {
  run: method("motion.run", takes<DocId & { study: unknown }>(), readJson),
  export: method("motion.export", takes<DocId & JsonRecord>(), readRecord),
};

export const storyboard = {
  run: method("storyboard.run", takes<DocId & { storyboard: unknown; fps: number }>(), readJson),
  export: method("storyboard.export", takes<DocId & JsonRecord>(), readRecord),
};
