// Downloading the route lists: the list (CSV or XLSX) or a pipe route's PCF is
// asked for and saved under the document's and route's names made safe for any
// disk; one download at a time, a failure told as an error toast.

import { call, rpc } from "../backend";
import { errorText } from "../base/errors";
import type { DialogFilter } from "../desktop/dialog";
import { fromBase64 } from "../files/bytes";
import { saveFile } from "../files/exchange";
import { mainState } from "../store";
import type { Route } from "./routeModel";
import {
  LIST_FILTERS,
  LIST_KINDS,
  listFileName,
  listRequest,
  ROUTING_TIMEOUT_MS,
  XLSX_MIME,
  type ListKind,
} from "./routeOutputs";
import { routingHost } from "./routingActions";
import { asText } from "../base/json";

export type SaveFile = (
  name: string,
  bytes: Uint8Array,
  mime: string,
  filters: readonly DialogFilter[],
) => Promise<unknown>;

let downloading = false;

/** Asks for the list (or PCF) of one route or all and saves it; answers false when nothing was saved. */
export async function downloadList(
  docId: string,
  route: Route | null,
  kind: ListKind | "pcf",
  format: "csv" | "xlsx" | "pcf",
  save: SaveFile = saveFile,
): Promise<boolean> {
  if (downloading) return false;
  downloading = true;
  const host = routingHost();
  const docName = mainState().document?.name ?? null;
  try {
    if (format === "pcf") {
      if (!route) return false;
      const answer = await call(
        host,
        rpc.routing.pcf,
        { doc_id: docId, route_id: route.id },
        ROUTING_TIMEOUT_MS,
      );
      const name = listFileName(docName, route.name, "PCF", "pcf");
      await save(name, new TextEncoder().encode(asText(answer.pcf)), "text/plain", [LIST_FILTERS.pcf]);
      return true;
    }
    const title = LIST_KINDS.find(([k]) => k === kind)?.[1] ?? kind;
    const params = listRequest(docId, kind as ListKind, format, route?.id ?? null);
    const answer = await call(host, rpc.routing.list, params, ROUTING_TIMEOUT_MS);
    const name = listFileName(docName, route?.name ?? null, title, format);
    if (format === "csv")
      await save(name, new TextEncoder().encode(asText(answer.csv)), "text/csv", [LIST_FILTERS.csv]);
    else await save(name, fromBase64(asText(answer.xlsx)), XLSX_MIME, [LIST_FILTERS.xlsx]);
    return true;
  } catch (error) {
    host.toast("error", errorText(error));
    return false;
  } finally {
    downloading = false;
  }
}
