// Plug-ins join the page: their side panel, following the frame's open flag,
// and the ribbon tool that opens it.
import { registerTools } from "../ribbon/toolRecords";
import { hasDocument } from "../session";
import { fillSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { frameState } from "../store";
import { PluginsPanel } from "./PluginsPanel";
import { usePluginStore } from "./pluginStore";

let installed = false;

export function installPlugins(): () => void {
  if (installed) return () => {};
  installed = true;
  extendTestHook({ pluginStore: usePluginStore });
  const stops = [
    fillSlot("panel.plugins", PluginsPanel),
    registerTools("Solid", [
      {
        id: "plugins",
        icon: "plugin",
        label: "Plugins",
        hint: "Custom features from installed Python plugins (raw OCP, sandboxed)",
        enabled: hasDocument,
        run: () => {
          if (!frameState().panels.plugins) frameState().togglePanel("plugins");
        },
      },
    ]),
  ];
  return () => {
    installed = false;
    stops.forEach((stop) => stop());
  };
}
