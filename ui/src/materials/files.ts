/** How the material UI reaches files: set by the page's installer, so this folder needs no file plumbing. */
import type { PickedMaterialFile } from "./MaterialPanels";
import type { KeyValueStorage } from "./prefs";

export interface MaterialFiles {
  pick(): Promise<PickedMaterialFile | null>;
  save(name: string, bytes: Uint8Array, mime: string): Promise<string | null>;
  decode(base64: string): Uint8Array;
  storage(): KeyValueStorage | null;
}

const none: MaterialFiles = {
  pick: async () => null,
  save: async () => null,
  decode: () => new Uint8Array(0),
  storage: () => null,
};

let files = none;

export function setMaterialFiles(next: MaterialFiles): () => void {
  files = next;
  return () => {
    if (files === next) files = none;
  };
}

export const materialFiles = () => files;
