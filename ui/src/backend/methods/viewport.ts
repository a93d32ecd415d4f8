// The viewport's links to the backend: tessellation quality, shared selection,
// capture for the assistant and the context it reads.

import { type JsonRecord, method, readJson, readNothing, readRecord, takes } from "../contract";

export const viewport = {
  tessellation: method("viewport.tessellation", takes<{ quality: string }>(), readNothing),
  attach: method("viewport.attach", takes<{ doc_id: string }>(), readNothing),
  capture_result: method("viewport.capture_result", takes<JsonRecord>(), readNothing),
};

export const selection = {
  set: method("selection.set", takes<JsonRecord>(), readRecord),
  get: method("selection.get", takes<{ doc_id?: string; actor?: string }>(), readRecord),
};

export const context = {
  capture: method("context.capture", takes<JsonRecord>(), readJson),
};
