/** Full records for the details, the comparison and the editor, fetched with `materials.get`. */
import { useEffect, useState } from "react";
import { call, rpc } from "../backend";
import { isRecord } from "../base/json";
import { MATERIAL_REQUEST_MS, type MaterialBackend } from "./actions";
import type { Drift, Material, MaterialScope } from "./types";

export interface MaterialDetail {
  material: Material;
  scope: MaterialScope;
  in_document?: boolean;
  drift?: Drift;
  used_by?: string[];
  /** Source id -> a one-line text. */
  sources?: Record<string, string>;
  fea?: boolean;
}

/** A record as `materials.get` answers it; one without a material reads as none. */
export function readMaterialDetail(raw: unknown): MaterialDetail | null {
  return isRecord(raw) && isRecord(raw.material) ? (raw as unknown as MaterialDetail) : null;
}

/** The records of the given ids; a failed fetch leaves that id out (logged). */
export function useMaterialDetails(
  backend: MaterialBackend,
  ids: readonly string[],
  version: number,
): Map<string, MaterialDetail> {
  const [details, setDetails] = useState(() => new Map<string, MaterialDetail>());
  const key = ids.join("\u0001");
  useEffect(() => {
    let live = true;
    const wanted = key === "" ? [] : key.split("\u0001");
    void Promise.all(
      wanted.map((id) =>
        call(backend, rpc.materials.get, { id, doc_id: backend.docId() }, MATERIAL_REQUEST_MS)
          .then((answer) => [id, readMaterialDetail(answer)] as const)
          .catch((error: unknown) => {
            console.warn("materials.get failed", error);
            return null;
          }),
      ),
    ).then((found) => {
      if (!live) return;
      const next = new Map<string, MaterialDetail>();
      for (const entry of found) if (entry?.[1]) next.set(entry[0], entry[1]);
      setDetails(next);
    });
    return () => {
      live = false;
    };
  }, [backend, key, version]);
  return details;
}
