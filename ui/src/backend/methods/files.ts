// Files through the backend: uploads, imports and exports, plug-ins and the
// reference images placed on planes.

import { type JsonRecord, method, readJson, readNothing, readRecord, takes } from "../contract";

type DocId = { doc_id: string };

export const exchange = {
  upload_blob: method(
    "exchange.upload_blob",
    takes<{
      data: string;
      offset: number;
      final: boolean;
      filename: string;
      sha256: string;
      upload_id?: string;
    }>(),
    readRecord,
  ),
  import: method(
    "exchange.import",
    takes<{ kind: string; blob: string; filename: string } & JsonRecord>(),
    readRecord,
  ),
  export: method("exchange.export", takes<DocId & { format: string } & JsonRecord>(), readRecord),
  export_view: method(
    "exchange.export_view",
    takes<DocId & { format: string; image: string } & JsonRecord>(),
    readRecord,
  ),
};

export const plugin = {
  list: method("plugin.list", takes<JsonRecord>(), readJson),
  install: method("plugin.install", takes<{ source: string; filename: string }>(), readRecord),
  remove: method("plugin.remove", takes<{ sha256: string }>(), readNothing),
};

export const canvas = {
  get: method("canvas.get", takes<DocId & { feature_id: string; image: boolean }>(), readRecord),
};
