// The plug-ins side panel: one card per installed plug-in with its parameters,
// placement and operation, Insert and Uninstall; users with write permission
// also get the install form. Every text of a plug-in is shown as text.

import { useEffect, useState } from "react";
import { frameState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { NoteBanner, ErrorAlert } from "../ui/Feedback";
import { SidePanel } from "../ui/SidePanel";
import { Choice, FIELD, Labelled } from "../ui/plainFields";
import { installPlugin, insertPlugin, loadPlugins, removePlugin } from "./pluginActions";
import {
  DEFAULT_FILE_NAME,
  defaultText,
  mayInstall,
  OPERATIONS,
  PLANES,
  PLUGIN_TEXTS,
  type Plugin,
} from "./pluginRules";
import { usePluginStore } from "./pluginStore";

const closePanel = () => frameState().togglePanel("plugins");

export function PluginsPanel() {
  const plugins = usePluginStore((s) => s.plugins);
  const error = usePluginStore((s) => s.error);
  const actor = useMainStore((s) => s.actor);
  const permission = useMainStore((s) => s.permission);
  const connection = useMainStore((s) => s.connection);
  useEffect(() => {
    if (connection === "open") void loadPlugins();
  }, [connection]);
  return (
    <SidePanel
      id="plugins"
      label={PLUGIN_TEXTS.label}
      closeLabel={PLUGIN_TEXTS.close}
      onClose={closePanel}
      title={<h2 className="zorvi-title text-fg">{PLUGIN_TEXTS.label}</h2>}
    >
      <div className="flex flex-col gap-3 p-3">
        {error ? <ErrorAlert>{error}</ErrorAlert> : null}
        {plugins.length === 0 && !error ? (
          <p className="zorvi-body-s text-fg-muted">{PLUGIN_TEXTS.none}</p>
        ) : null}
        {plugins.map((plugin) => (
          <PluginCard key={plugin.sha256 || plugin.name} plugin={plugin} />
        ))}
        {mayInstall(actor, permission) ? <InstallForm /> : null}
      </div>
    </SidePanel>
  );
}

function PluginCard({ plugin }: { plugin: Plugin }) {
  const [typed, setTyped] = useState<Record<string, string>>(() =>
    Object.fromEntries(plugin.params.map((p) => [p.name, defaultText(p)])),
  );
  const [plane, setPlane] = useState<string>("XY");
  const [operation, setOperation] = useState<string>("new");
  return (
    <section
      aria-label={PLUGIN_TEXTS.card(plugin.name)}
      className="flex flex-col gap-2 rounded-control border border-hairline p-2"
    >
      <div className="flex items-baseline gap-2">
        <h3 className="zorvi-body font-medium text-fg">{plugin.name}</h3>
        <span className="zorvi-caption text-fg-subtle">{plugin.version}</span>
      </div>
      <div className="zorvi-caption break-all text-fg-subtle">
        {PLUGIN_TEXTS.fileLine(plugin.filename, plugin.sha256, plugin.installed_by)}
      </div>
      {plugin.description ? <p className="zorvi-body-s text-fg-muted">{plugin.description}</p> : null}
      {plugin.params.map((p) => (
        <Labelled key={p.name} label={p.name} hint={p.description}>
          <input
            aria-label={p.name}
            title={p.description}
            className={FIELD}
            value={typed[p.name] ?? ""}
            onChange={(e) => setTyped({ ...typed, [p.name]: e.target.value })}
          />
        </Labelled>
      ))}
      <div className="flex gap-2">
        <Labelled label={PLUGIN_TEXTS.placement}>
          <Choice
            label={PLUGIN_TEXTS.placement}
            value={plane}
            options={PLANES.map((p) => [p, p] as const)}
            onChange={setPlane}
          />
        </Labelled>
        <Labelled label={PLUGIN_TEXTS.operation}>
          <Choice
            label={PLUGIN_TEXTS.operation}
            value={operation}
            options={OPERATIONS.map((o) => [o, o] as const)}
            onChange={setOperation}
          />
        </Labelled>
      </div>
      <div className="flex justify-end gap-2">
        <Button size="sm" intent="ghost" onPress={() => void removePlugin(plugin)}>
          {PLUGIN_TEXTS.uninstall}
        </Button>
        <Button size="sm" intent="primary" onPress={() => void insertPlugin(plugin, typed, plane, operation)}>
          {PLUGIN_TEXTS.insert}
        </Button>
      </div>
    </section>
  );
}

function InstallForm() {
  const [filename, setFilename] = useState(DEFAULT_FILE_NAME);
  const [source, setSource] = useState("");
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const install = async () => {
    setBusy(true);
    setNotice(null);
    const done = await installPlugin(source, filename.trim() || DEFAULT_FILE_NAME);
    setBusy(false);
    if (done) {
      setNotice(done);
      setSource("");
    }
  };
  return (
    <form
      aria-label={PLUGIN_TEXTS.install}
      className="flex flex-col gap-2 border-t border-hairline pt-3"
      onSubmit={(e) => {
        e.preventDefault();
        if (source.trim() !== "" && !busy) void install();
      }}
    >
      <h3 className="zorvi-body font-medium text-fg">{PLUGIN_TEXTS.install}</h3>
      <NoteBanner intent="warning">{PLUGIN_TEXTS.warning}</NoteBanner>
      <Labelled label={PLUGIN_TEXTS.fileName}>
        <input
          aria-label={PLUGIN_TEXTS.fileName}
          className={FIELD}
          value={filename}
          onChange={(e) => setFilename(e.target.value)}
        />
      </Labelled>
      <Labelled label={PLUGIN_TEXTS.source}>
        <textarea
          aria-label={PLUGIN_TEXTS.source}
          rows={8}
          spellCheck={false}
          placeholder={PLUGIN_TEXTS.sourcePlaceholder}
          className="rounded-control border border-control bg-field px-2 py-1 font-mono text-xs text-fg outline-none focus:border-action"
          value={source}
          onChange={(e) => setSource(e.target.value)}
        />
      </Labelled>
      {notice ? <p className="zorvi-body-s text-success">{notice}</p> : null}
      <div className="flex justify-end">
        <Button type="submit" size="sm" intent="primary" isDisabled={busy || source.trim() === ""}>
          {PLUGIN_TEXTS.installButton}
        </Button>
      </div>
    </form>
  );
}
