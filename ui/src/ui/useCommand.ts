import { useSyncExternalStore } from "react";
import { useShallow } from "zustand/react/shallow";
import { commandsVersion, subscribeCommands } from "../registry/commands";
import { useFrameStore } from "../store/frameStore";
import { useMainStore } from "../store/mainStore";
import { useTabsStore } from "../session/tabs";

/**
 * Re-renders when anything a command's enabled rule or label may read
 * changes: the stores and the command table.
 */
export function useCommandState(): void {
  useSyncExternalStore(subscribeCommands, commandsVersion);
  useMainStore(useShallow((s) => [s.docId, s.selectedFeatureId, s.schema, s.theme, s.connection, s.menu]));
  useFrameStore((s) => s.fileBusy);
  useTabsStore((s) => s.tabs.length);
}
