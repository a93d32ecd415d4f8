// Whole-file reads and writes through the shell, limited to the user's home,
// desktop, documents and downloads folders. Imported on demand by the page.
import { invoke } from "./ipc";

export async function readFile(path: string): Promise<Uint8Array> {
  const bytes = await invoke<ArrayBuffer>("plugin:fs|read_file", { path });
  return new Uint8Array(bytes);
}

export async function writeFile(path: string, data: Uint8Array): Promise<void> {
  await invoke<null>("plugin:fs|write_file", data, { headers: { path: encodeURIComponent(path) } });
}
