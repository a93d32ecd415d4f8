// Releasing a resource the shell handed out by id.
import { invoke } from "./ipc";

export function close(rid: number): Promise<void> {
  return invoke<null>("plugin:resources|close", { rid }).then(() => undefined);
}
