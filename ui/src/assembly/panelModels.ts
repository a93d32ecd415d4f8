// The page's one model of each panel, on the page's host.
import { saveFile } from "../files/exchange";
import { mainState } from "../store/mainStore";
import { pageHost } from "./assemblyHost";
import { BomModel } from "./bomModel";
import { ContactModel } from "./contactModel";
import { InterferenceModel } from "./interferenceModel";

const docId = () => mainState().docId;

export const bomModel = new BomModel(
  () => pageHost,
  docId,
  (text) => mainState().toast("error", text),
);

export const interferenceModel = new InterferenceModel(
  () => pageHost,
  docId,
  () => mainState().revision,
);

export const contactModel = new ContactModel(() => pageHost, docId);

/** Exports go through the page's file save with the suggested name only. */
export const saveExport = (
  name: string,
  bytes: Uint8Array,
  mime: string,
  filter: { name: string; extensions: string[] },
) => saveFile(name, bytes, mime, [filter]);
