// The solver back-ends dialog: the kelda-fea builds (and CFD drivers) the
// backend found, what each can do, the default build, adding and removing
// builds, and starting the build agent that compiles one for this machine.

import { useEffect, useState } from "react";
import { Copy } from "lucide-react";
import { asList, asRecord, isRecord } from "../base/json";
import { notAvailable } from "../registry/placeholder";
import { mainState, useMainStore } from "../store";
import { Button, IconButton } from "../ui/Button";
import { ListItem, Radio, RadioGroup, Select } from "../ui/Choice";
import { Code, DescriptionList } from "../ui/Display";
import { Badge, NoteBanner, Spinner } from "../ui/Feedback";
import { TextField } from "../ui/Field";
import { ModalDialog } from "../ui/Dialog";
import {
  addSolver,
  buildOptions,
  buildSolver,
  FEA_TEXTS,
  openAssistant,
  refreshSolvers,
  removeSolver,
  setDefaultSolver,
  toolchains,
  type BuildRequest,
} from "./feaApi";
import { feaState, useFeaStore } from "./feaStore";
import {
  backendFacts,
  backendsOf,
  buildLabel,
  buildMethods,
  cfdBadge,
  initialMethod,
  isCfdDriver,
  isWindowsBuild,
  librariesText,
  methodLabel,
  rebuildOf,
  removable,
  shellCommand,
  SOLVER_TEXTS,
  usableFeaBuilds,
  type Backend,
  type BuildMethod,
} from "./solvers";

type Rec = Record<string, unknown>;

export const SOLVERS_DIALOG_TEST_ID = "fea-solvers-dialog";

const AGENT = "";
const PRESETS = ["OpenMP", "MPI", "CUDA", "Serial"];

/** What the machine offers for a build, asked when the dialog opens. */
interface Machine {
  state: "looking" | "failed" | "ready";
  toolchains: Rec | null;
  options: Rec | null;
}

function useMachine(): Machine {
  const [machine, setMachine] = useState<Machine>({ state: "looking", toolchains: null, options: null });
  useEffect(() => {
    let live = true;
    Promise.allSettled([buildOptions(), toolchains()]).then(([options, chains]) => {
      if (!live) return;
      if (options.status === "rejected") setMachine({ state: "failed", toolchains: null, options: null });
      else
        setMachine({
          state: "ready",
          options: options.value,
          toolchains: chains.status === "fulfilled" ? chains.value : null,
        });
    });
    return () => {
      live = false;
    };
  }, []);
  return machine;
}

function copy(text: string) {
  void navigator.clipboard?.writeText(text).catch(() => {});
}

function CommandLine({ command }: { command: string }) {
  return (
    <div className="flex items-center gap-1">
      <Code>{command}</Code>
      <IconButton
        icon={<Copy size={12} />}
        label={"Copy " + command}
        size="sq-xs"
        intent="ghost"
        onPress={() => copy(command)}
      />
    </div>
  );
}

function BackendEntry({
  backend,
  list,
  options,
  building,
  onRebuild,
}: {
  backend: Backend;
  list: Rec;
  options: Rec | null;
  building: boolean;
  onRebuild: (method: BuildMethod) => void;
}) {
  const rebuild = rebuildOf(options, backend.id);
  const usable = backend.variant !== null && backend.variant !== undefined;
  const warnings = asList(backend.warnings).filter(isRecord);
  return (
    <li className="flex flex-col gap-1 rounded-control border border-hairline p-2" data-backend={backend.id}>
      <div className="flex flex-wrap items-center gap-1.5">
        <span className="zorvi-label text-fg">
          {usable ? String(backend.variant) : SOLVER_TEXTS.unusable}
        </span>
        <span className="zorvi-caption text-fg-subtle">{backend.source}</span>
        {isCfdDriver(backend) ? <Badge intent="info">{cfdBadge(backend)}</Badge> : null}
        {list.best === backend.id ? <Badge intent="success">{SOLVER_TEXTS.used}</Badge> : null}
        {list.default === backend.id ? <Badge intent="brand">{SOLVER_TEXTS.default}</Badge> : null}
        {asRecord(backend.capabilities).gpl_components ? (
          <span title={SOLVER_TEXTS.gplHint}>
            <Badge intent="warning">{SOLVER_TEXTS.gpl}</Badge>
          </span>
        ) : null}
        {backend.stale ? (
          <span title={String(backend.stale_reason ?? "")}>
            <Badge intent="warning">{SOLVER_TEXTS.stale}</Badge>
          </span>
        ) : null}
        <span className="flex-1" />
        {rebuild ? (
          <Button
            size="xs"
            intent={backend.stale ? "primary" : "outline"}
            isDisabled={rebuild.available === false || building}
            onPress={() => onRebuild(rebuild)}
          >
            {SOLVER_TEXTS.rebuild(rebuild.minutes)}
          </Button>
        ) : null}
        {removable(backend) ? (
          <Button size="xs" intent="ghost" onPress={() => void removeSolver(backend.path)}>
            {SOLVER_TEXTS.remove}
          </Button>
        ) : null}
      </div>
      <span className="zorvi-caption font-mono break-all text-fg-muted">{backend.path}</span>
      {backend.stale ? (
        <p className="zorvi-caption text-warn">
          {SOLVER_TEXTS.staleNote(String(backend.stale_reason ?? "")) +
            (rebuild ? "" : SOLVER_TEXTS.staleNoRebuild)}
        </p>
      ) : null}
      {warnings.map((w, i) => (
        <p key={i} className="zorvi-caption text-warn">
          {String(w.message ?? w.code)}
        </p>
      ))}
      {usable ? (
        <DescriptionList items={backendFacts(backend)} className="zorvi-caption" />
      ) : (
        <p className="zorvi-caption text-danger">{String(backend.error ?? "")}</p>
      )}
    </li>
  );
}

function BuildSection({
  machine,
  method,
  setMethod,
  request,
  setRequest,
  windows,
  setWindows,
}: {
  machine: Machine;
  method: string;
  setMethod: (id: string) => void;
  request: string;
  setRequest: (text: string) => void;
  windows: { preset: string; toolchain: string; distro: string };
  setWindows: (next: { preset: string; toolchain: string; distro: string }) => void;
}) {
  const options = machine.options;
  if (machine.state === "looking")
    return (
      <div className="zorvi-caption flex items-center gap-2">
        <Spinner size={14} /> {SOLVER_TEXTS.looking}
      </div>
    );
  if (machine.state === "failed") return <p className="zorvi-caption">{SOLVER_TEXTS.inspectFailed}</p>;
  if (options?.source === false) return <p className="zorvi-caption">{SOLVER_TEXTS.noSource}</p>;
  if (isWindowsBuild(machine.toolchains, options)) {
    const chains = asList(machine.toolchains?.options).filter(isRecord);
    const distros = chains.flatMap((c) => asList(c.distros).map(String));
    return (
      <div className="flex flex-col gap-2">
        <Select
          label={SOLVER_TEXTS.preset}
          size="sm"
          selectedKey={windows.preset}
          onSelectionChange={(preset) => setWindows({ ...windows, preset: String(preset) })}
        >
          {PRESETS.map((p) => (
            <ListItem key={p} id={p} textValue={p}>
              {p}
            </ListItem>
          ))}
        </Select>
        <Select
          label={SOLVER_TEXTS.toolchain}
          size="sm"
          selectedKey={windows.toolchain}
          onSelectionChange={(toolchain) => setWindows({ ...windows, toolchain: String(toolchain) })}
        >
          {[
            <ListItem key="auto" id="auto" textValue="Automatic">
              {"Automatic (" + String(machine.toolchains?.recommended ?? "") + ")"}
            </ListItem>,
            ...chains.map((c) => (
              <ListItem key={String(c.id)} id={String(c.id)} textValue={String(c.label)}>
                {String(c.label) + (c.available === false ? SOLVER_TEXTS.notFound : "")}
              </ListItem>
            )),
          ]}
        </Select>
        {distros.length > 0 ? (
          <Select
            label={SOLVER_TEXTS.wslDistro}
            size="sm"
            selectedKey={windows.distro}
            onSelectionChange={(distro) => setWindows({ ...windows, distro: String(distro) })}
          >
            {distros.map((d) => (
              <ListItem key={d} id={d} textValue={d}>
                {d}
              </ListItem>
            ))}
          </Select>
        ) : null}
      </div>
    );
  }
  const methods = buildMethods(options);
  const chosen = methods.find((m) => m.id === method);
  const prerequisites = asList(options?.prerequisites).filter(isRecord);
  const installations = asList(options?.installations).filter(isRecord);
  const hints = asList(options?.hints).filter(isRecord);
  return (
    <div className="flex flex-col gap-2">
      {prerequisites.length > 0 ? (
        <ul className="zorvi-caption flex flex-wrap gap-x-3 gap-y-0.5" aria-label="Prerequisites">
          {prerequisites.map((p) => (
            <li
              key={String(p.id)}
              title={p.ok === true ? String(p.found ?? "") : "not found: " + String(p.install ?? "")}
              className={p.ok === true ? "text-success" : "text-danger"}
            >
              {(p.ok === true ? "✓ " : "✗ ") + String(p.label)}
            </li>
          ))}
        </ul>
      ) : null}
      {installations.map((i, k) => (
        <p key={k} className="zorvi-caption text-fg-muted">
          {librariesText(i)}
        </p>
      ))}
      <RadioGroup label={SOLVER_TEXTS.howToBuild} value={method} onChange={setMethod}>
        {methods.map((m) => (
          <Radio key={m.id} value={m.id}>
            {methodLabel(m)}
          </Radio>
        ))}
        <Radio value={AGENT}>{SOLVER_TEXTS.agentChoice}</Radio>
      </RadioGroup>
      <label className="flex flex-col gap-1">
        <span className="zorvi-eyebrow">{SOLVER_TEXTS.request}</span>
        <textarea
          aria-label={SOLVER_TEXTS.request}
          rows={2}
          className="zorvi-field min-h-12 px-2 py-1 text-xs"
          placeholder={SOLVER_TEXTS.requestPlaceholder}
          value={request}
          onChange={(event) => setRequest(event.target.value)}
        />
      </label>
      {chosen ? (
        <div className="flex flex-col gap-1">
          {chosen.detail ? <p className="zorvi-caption">{String(chosen.detail)}</p> : null}
          {asList(chosen.notes).map((note, i) => (
            <p key={i} className="zorvi-caption text-fg-subtle">
              {String(note)}
            </p>
          ))}
          {asList(chosen.commands).map((args, i) => (
            <CommandLine key={i} command={shellCommand(asList(args))} />
          ))}
        </div>
      ) : null}
      {hints.length > 0 ? (
        <div className="flex flex-col gap-1">
          <span className="zorvi-eyebrow">{SOLVER_TEXTS.install}</span>
          {hints.map((h, i) => (
            <div key={i} className="flex flex-col">
              <span className="zorvi-caption">{String(h.label)}</span>
              <CommandLine
                command={Array.isArray(h.command) ? shellCommand(h.command) : String(h.command ?? "")}
              />
            </div>
          ))}
        </div>
      ) : null}
    </div>
  );
}

export function SolversDialog() {
  const list = useFeaStore((s) => s.solvers);
  const loading = useFeaStore((s) => s.solversLoading);
  const error = useFeaStore((s) => s.solversError);
  const hasDocument = useMainStore((s) => s.docId !== null);
  const machine = useMachine();
  const [path, setPath] = useState("");
  const [method, setMethod] = useState<string | null>(null);
  const [request, setRequest] = useState("");
  const [windows, setWindows] = useState({ preset: "OpenMP", toolchain: "auto", distro: "" });
  const [starting, setStarting] = useState(false);
  const backends = backendsOf(list);
  const usable = usableFeaBuilds(list);
  const launcher = typeof list?.mpi_launcher === "string" ? list.mpi_launcher : null;
  const chosenMethod = method ?? initialMethod(machine.options, list);
  const close = () => feaState().openDialog(null);

  const start = async (build: BuildRequest) => {
    setStarting(true);
    try {
      const session = await buildSolver(build);
      if (session === null) return;
      if (!openAssistant(session)) mainState().toast("info", notAvailable("The assistant panel"));
      close();
    } finally {
      setStarting(false);
    }
  };
  const startAgent = () => {
    const text = request.trim();
    if (isWindowsBuild(machine.toolchains, machine.options))
      return start({
        preset: windows.preset,
        toolchain: windows.toolchain,
        ...(windows.distro ? { wsl_distro: windows.distro } : {}),
        ...(text ? { request: text } : {}),
      });
    return start({ ...(chosenMethod ? { method: chosenMethod } : {}), ...(text ? { request: text } : {}) });
  };

  return (
    <ModalDialog
      title={SOLVER_TEXTS.title}
      isOpen
      onOpenChange={(open) => !open && close()}
      size="3xl"
      testId={SOLVERS_DIALOG_TEST_ID}
      footer={
        <>
          <Button intent="outline" isDisabled={loading} onPress={() => void refreshSolvers(true)}>
            {SOLVER_TEXTS.rescan}
          </Button>
          <Button isDisabled={starting || !hasDocument} onPress={() => void startAgent()}>
            {SOLVER_TEXTS.start}
          </Button>
          <Button intent="ghost" onPress={close}>
            {SOLVER_TEXTS.close}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-3">
        <p className="zorvi-caption">
          {SOLVER_TEXTS.intro}
          <Code>{SOLVER_TEXTS.capabilitiesFlag}</Code>
          {SOLVER_TEXTS.introEnd + (launcher ? SOLVER_TEXTS.launcher(launcher) : "")}
        </p>
        {loading ? (
          <div className="zorvi-caption flex items-center gap-2" data-testid="fea-solvers-scanning">
            <Spinner size={14} /> {SOLVER_TEXTS.scanning}
          </div>
        ) : error !== null && list === null ? (
          <NoteBanner intent="danger">{FEA_TEXTS.solvers(error)}</NoteBanner>
        ) : list !== null && backends.length === 0 ? (
          <NoteBanner intent="info">{SOLVER_TEXTS.none}</NoteBanner>
        ) : null}
        {backends.length > 0 && list ? (
          <ul className="flex flex-col gap-2" aria-label="Solver builds">
            {backends.map((b) => (
              <BackendEntry
                key={b.id}
                backend={b}
                list={list}
                options={machine.options}
                building={starting}
                onRebuild={(m) => void start({ method: m.id })}
              />
            ))}
          </ul>
        ) : null}
        {list !== null ? (
          <Select
            label={SOLVER_TEXTS.defaultBuild}
            size="sm"
            selectedKey={typeof list.default === "string" ? list.default : ""}
            onSelectionChange={(choice) => void setDefaultSolver(choice === "" ? null : String(choice))}
          >
            {[
              <ListItem key="" id="" textValue={SOLVER_TEXTS.automatic}>
                {SOLVER_TEXTS.automatic}
              </ListItem>,
              ...usable.map((b) => (
                <ListItem key={b.id} id={b.id} textValue={buildLabel(b)}>
                  {buildLabel(b)}
                </ListItem>
              )),
            ]}
          </Select>
        ) : null}
        <div className="flex items-end gap-2">
          <TextField
            label={SOLVER_TEXTS.addLabel}
            size="sm"
            className="flex-1"
            value={path}
            onChange={setPath}
          />
          <Button
            size="sm"
            intent="outline"
            isDisabled={path.trim() === ""}
            onPress={() => void addSolver(path.trim()).then((ok) => ok && setPath(""))}
          >
            {SOLVER_TEXTS.add}
          </Button>
        </div>
        <section
          className="flex flex-col gap-2 border-t border-hairline pt-2"
          aria-label={SOLVER_TEXTS.buildTitle}
        >
          <h3 className="zorvi-label text-fg">{SOLVER_TEXTS.buildTitle}</h3>
          <p className="zorvi-caption">{SOLVER_TEXTS.buildIntro}</p>
          <BuildSection
            machine={machine}
            method={chosenMethod}
            setMethod={setMethod}
            request={request}
            setRequest={setRequest}
            windows={windows}
            setWindows={setWindows}
          />
        </section>
      </div>
    </ModalDialog>
  );
}

/** Draws the back-ends dialog while the store asks for it. */
export function SolversDialogHost() {
  const open = useFeaStore((s) => s.dialog?.kind === "solvers");
  return open ? <SolversDialog /> : null;
}
