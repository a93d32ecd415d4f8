// The plug-in calls: list, install from source text, remove, and insert a
// plug-in's feature. Failures land in the panel; the source is only sent.
import { rpc } from "../backend";
import { errorText } from "../base/errors";
import { currentSession, sessionCall } from "../session";
import { INSTALL_TIMEOUT_MS, PLUGIN_TEXTS, pluginInsertOp, readPlugins, type Plugin } from "./pluginRules";
import { pluginState } from "./pluginStore";

let listing = 0;

/** Lists the plug-ins; only the newest listing's answer is kept. */
export async function loadPlugins(): Promise<void> {
  const mine = ++listing;
  pluginState().set({ loading: true });
  try {
    const plugins = readPlugins(await sessionCall(rpc.plugin.list, {}));
    if (mine === listing) pluginState().set({ plugins, error: null, loading: false });
  } catch (error) {
    if (mine === listing) pluginState().set({ error: errorText(error), loading: false });
  }
}

/** Installs a plug-in; answers the notice to show, or null when it failed (the failure is in the panel). */
export async function installPlugin(source: string, filename: string): Promise<string | null> {
  try {
    const answer = await sessionCall(rpc.plugin.install, { source, filename }, INSTALL_TIMEOUT_MS);
    await loadPlugins();
    return PLUGIN_TEXTS.installed(typeof answer.name === "string" ? answer.name : filename);
  } catch (error) {
    pluginState().set({ error: errorText(error) });
    return null;
  }
}

export async function removePlugin(plugin: Plugin): Promise<void> {
  try {
    await sessionCall(rpc.plugin.remove, { sha256: plugin.sha256 });
    await loadPlugins();
  } catch (error) {
    pluginState().set({ error: errorText(error) });
  }
}

export async function insertPlugin(
  plugin: Plugin,
  typed: Record<string, string>,
  plane: string,
  operation: string,
): Promise<boolean> {
  const current = currentSession();
  if (!current) return false;
  return current.run(pluginInsertOp(plugin, typed, plane, operation));
}
