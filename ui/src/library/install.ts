// Standard parts join the page: the Standard Parts and Edit Fastener dialogs
// (the "fasteners" kind), Save as Library Part, and the commands that open them.
import { componentTarget } from "../browser/componentCommands";
import { bodyMenuTarget } from "../browser/featureMenu";
import { implement } from "../registry/commands";
import { fillSlot } from "../registry/slots";
import { registerTools } from "../ribbon/toolRecords";
import { hasDocument } from "../session";
import { mainState } from "../store";
import { chunk, fromChunk, lazyDialog } from "../ui/lazy";

// The dialogs: each a chunk, loaded when first opened.
const StandardPartsDialog = lazyDialog(
  fromChunk(
    chunk("the Standard Parts dialog", () => import("./StandardPartsDialog")),
    (m) => m.StandardPartsDialog,
  ),
);
const SaveFamilyDialog = lazyDialog(
  fromChunk(
    chunk("the library part dialog", () => import("./SaveFamilyDialog")),
    (m) => m.SaveFamilyDialog,
  ),
);

let installed = false;

export function installLibrary(): () => void {
  if (installed) return () => {};
  installed = true;
  const stops = [
    fillSlot("dialog.fasteners", StandardPartsDialog),
    fillSlot("dialog.saveFamily", SaveFamilyDialog),
    registerTools("Solid", [
      {
        id: "standard_parts",
        icon: "standard_part",
        label: "Standard Parts",
        hint: "Library browser: search screws, nuts and washers, insert a stack into picked holes (size and length from the hole)",
        enabled: hasDocument,
        run: () => mainState().openDialog({ kind: "fasteners" }),
      },
    ]),
    implement("bodyMenu.editFastener", () => {
      const occurrence = bodyMenuTarget()?.occurrence;
      if (occurrence) mainState().openDialog({ kind: "fasteners", occurrence });
    }),
    implement("component.saveLibrary", () => {
      const component = componentTarget()?.component;
      if (component) mainState().openDialog({ kind: "saveFamily", component });
    }),
  ];
  return () => {
    installed = false;
    stops.forEach((stop) => stop());
  };
}
