// The solver back-ends as the page shows them: which builds can run studies,
// what each can do, the build methods the machine offers, and build commands
// a person can copy into a shell.

import { asList, asRecord, isRecord } from "../base/json";

type Rec = Record<string, unknown>;

export const SOLVER_TEXTS = {
  title: "Solver backends",
  intro: "Every build answers ",
  capabilitiesFlag: "kelda-fea --capabilities",
  introEnd: "; studies use the default build, else the most parallel one that can run them.",
  launcher: (launcher: string) => " MPI builds run through " + launcher + ".",
  scanning: "Scanning…",
  none: "No kelda-fea build found: the app ships none. Let the build agent compile one for this machine, or add the path of an existing build.",
  unusable: "unusable build",
  used: "used",
  default: "default",
  gpl: "GPL parts",
  gplHint: "links GPL components: allowed in builds that stay on this machine",
  stale: "stale",
  rebuild: (minutes: unknown) => "Rebuild (~" + String(minutes) + " min)",
  remove: "Remove",
  staleNote: (reason: string) => "Older than the solver source: " + reason + ".",
  staleNoRebuild: " Rebuild it (no build tree of it is left: choose a build method below).",
  defaultBuild: "Default build",
  automatic: "Automatic (most parallel)",
  addLabel: "Add a binary or install prefix",
  add: "Add",
  buildTitle: "Build a solver on this machine",
  buildIntro:
    "The build agent (Talvo Assistant) compiles kelda-fea for this machine, fixes build problems with your approval and registers the build once its self-test passes.",
  looking: "Looking for compilers and libraries…",
  inspectFailed: "Could not inspect this machine; the build agent can still look itself.",
  noSource: "The solver source is not part of this installation, so nothing can be built here.",
  howToBuild: "How to build",
  agentChoice: "Let the build agent choose",
  prerequisitesMissing: " (prerequisites missing)",
  request: "Request (optional)",
  requestPlaceholder: "e.g. MPI with MUMPS, module load openmpi/4",
  install: "Install prerequisites",
  rescan: "Rescan",
  start: "Start build agent",
  close: "Close",
  preset: "Preset",
  toolchain: "Toolchain",
  notFound: " (not found)",
  wslDistro: "WSL distribution",
} as const;

/** A back-end of the list. */
export interface Backend extends Rec {
  id: string;
  variant: string | null;
  source: string;
  path: string;
  ok?: boolean;
  stale?: boolean;
  capabilities?: Rec;
  linear?: Rec;
}

export function backendsOf(list: Rec | null): Backend[] {
  return asList(list?.backends).filter((b): b is Backend => isRecord(b) && typeof b.id === "string");
}

const programOf = (b: Backend) => asRecord(b.capabilities).program;

export const isCfdDriver = (b: Backend) => programOf(b) === "kelda-cfd";

/** Builds that can run finite-element studies. */
export function usableFeaBuilds(list: Rec | null): Backend[] {
  return backendsOf(list).filter(
    (b) => b.variant !== null && b.variant !== undefined && b.ok !== false && !isCfdDriver(b),
  );
}

/** A usable build as the choices name it: variant + " (" + source + ")". */
export const buildLabel = (b: Backend) => String(b.variant) + " (" + b.source + ")";

/** The build a study runs on: its chosen back-end, else the default, else the best. */
export function chosenBuild(list: Rec | null, backendId: unknown): Backend | undefined {
  const all = backendsOf(list);
  const id =
    typeof backendId === "string" ? backendId : typeof list?.default === "string" ? list.default : list?.best;
  return all.find((b) => b.id === id);
}

/** Whether a back-end may be removed: the user's, registered ones, and WSL builds added or self-tested. */
export function removable(b: Backend): boolean {
  if (b.source === "user" || b.source === "registered") return true;
  return b.source === "wsl" && (asRecord(b.self_test).passed !== undefined || b.added === true);
}

export function cfdBadge(b: Backend): string {
  const su2 = asRecord(asRecord(b.capabilities).su2);
  return typeof su2.version === "string" ? "CFD (SU2 " + su2.version + ")" : "CFD (no SU2)";
}

const PARALLEL: [string, string][] = [
  ["mpi", "MPI"],
  ["openmp", "OpenMP"],
  ["cuda", "CUDA"],
  ["hip", "HIP"],
];

export function parallelText(capabilities: Rec): string {
  const on = PARALLEL.filter(([key]) => capabilities[key] === true).map(([, label]) => label);
  return on.length === 0 ? "serial" : on.join(", ");
}

/** "2026-03-01T10:00:00Z" from abc123456789, dirty: "2026-03-01 10:00:00 UTC from abc123456 + changes". */
export function builtText(capabilities: Rec): string {
  const at = typeof capabilities.built_at === "string" ? capabilities.built_at : "";
  let text = at.replace("T", " ").replace("Z", " UTC");
  if (typeof capabilities.git_hash === "string") text += " from " + capabilities.git_hash.slice(0, 9);
  if (capabilities.git_dirty === true) text += " + changes";
  return text;
}

export function selfTestText(b: Backend): string {
  const test = asRecord(b.self_test);
  if (test.passed !== true) return "failed";
  return typeof test.error === "number" ? "passed (error " + (test.error * 100).toFixed(2) + " %)" : "passed";
}

const yesNo = (v: unknown) => (v === true ? "yes" : v === false ? "no" : String(v ?? "-"));
const listText = (v: unknown, none = "none") => {
  const items = asList(v).map(String);
  return items.length === 0 ? none : items.join(", ");
};

/** The facts shown under a back-end, label and text. */
export function backendFacts(b: Backend): [string, string][] {
  const c = asRecord(b.capabilities);
  const linear = asRecord(b.linear);
  if (isCfdDriver(b)) {
    const su2 = asRecord(c.su2);
    return [
      ["SU2", typeof su2.version === "string" ? su2.version + (su2.mpi === true ? " (MPI)" : "") : "missing"],
      ["SU2_CFD", typeof su2.path === "string" ? su2.path : "-"],
      ["Netgen / OCCT", yesNo(c.netgen) + " / " + yesNo(c.occt)],
      ["Analyses", listText(c.analyses)],
      ["Self-test", selfTestText(b)],
    ];
  }
  return [
    ["Parallel", parallelText(c)],
    ["MFEM / hypre", yesNo(c.mfem) + " / " + yesNo(c.hypre)],
    ["Netgen / OCCT", yesNo(c.netgen) + " / " + yesNo(c.occt)],
    ["Direct solvers", listText(c.direct_solvers)],
    ["Iterative", listText(linear.krylov) + " / " + listText(linear.preconditioners)],
    ["Eigensolvers", listText(linear.eigensolvers)],
    ["Analyses", listText(c.analyses)],
    ["Built", builtText(c)],
    ["Self-test", selfTestText(b)],
  ];
}

// ---- build methods ----------------------------------------------------------------------

export interface BuildMethod extends Rec {
  id: string;
  kind?: string;
  backend?: string;
  label: string;
  available?: boolean;
  minutes?: number;
  commands?: unknown;
}

export function buildMethods(options: Rec | null): BuildMethod[] {
  return asList(options?.methods).filter((m): m is BuildMethod => isRecord(m) && typeof m.id === "string");
}

/** The rebuild method that renews a build, if the machine offers one. */
export function rebuildOf(options: Rec | null, backendId: string): BuildMethod | undefined {
  return buildMethods(options).find((m) => m.kind === "rebuild" && m.backend === backendId);
}

/** The method chosen at first: an available rebuild of a stale build, else the first available build, else the agent's choice (""). */
export function initialMethod(options: Rec | null, list: Rec | null): string {
  const methods = buildMethods(options);
  const stale = new Set(
    backendsOf(list)
      .filter((b) => b.stale === true)
      .map((b) => b.id),
  );
  const rebuild = methods.find(
    (m) =>
      m.kind === "rebuild" && m.available === true && typeof m.backend === "string" && stale.has(m.backend),
  );
  if (rebuild) return rebuild.id;
  return methods.find((m) => m.kind !== "rebuild" && m.available === true)?.id ?? "";
}

/** A method as the list names it. */
export function methodLabel(m: BuildMethod): string {
  return (
    m.label +
    (m.available === false ? SOLVER_TEXTS.prerequisitesMissing : "") +
    (typeof m.minutes === "number" ? " · ~" + m.minutes + " min" : "")
  );
}

export function isWindowsBuild(toolchains: Rec | null, options: Rec | null): boolean {
  return toolchains?.platform === "win32" || options?.system === "windows";
}

/** The library versions of an installation: "name version (MPI)" joined by ", ", then " · missing " and the missing names. */
export function librariesText(installation: Rec): string {
  const libs = Object.entries(asRecord(installation.libs)).map(([name, info]) => {
    const lib = asRecord(info);
    return (
      name + " " + (typeof lib.version === "string" ? lib.version : "?") + (lib.mpi === true ? " (MPI)" : "")
    );
  });
  const missing = asList(installation.missing).map(String);
  return (
    String(installation.label ?? installation.path ?? "") +
    ": " +
    libs.join(", ") +
    (missing.length > 0 ? " · missing " + missing.join(", ") : "")
  );
}

const SHELL_SAFE = /^[A-Za-z0-9_@%+=:,./-]+$/;

/** One argument for a POSIX shell: as it is when every character is safe, else single-quoted. */
export function shellArgument(arg: string): string {
  return SHELL_SAFE.test(arg) ? arg : "'" + arg.replaceAll("'", "'\\''") + "'";
}

/** An argument list as one command line a person can paste into a shell. */
export function shellCommand(args: readonly unknown[]): string {
  return args.map((a) => shellArgument(String(a))).join(" ");
}

// ---- what a build offers the Solution tab -----------------------------------------------

/** The reasons the chosen build gives for the options it cannot offer, by family. */
export function unavailable(build: Backend | undefined): Record<string, Record<string, string>> {
  const u = asRecord(asRecord(build?.linear).unavailable);
  const family = (name: string) =>
    Object.fromEntries(Object.entries(asRecord(u[name])).map(([k, v]) => [k, String(v)]));
  return {
    methods: family("methods"),
    krylov: family("krylov"),
    preconditioners: family("preconditioners"),
    eigensolvers: family("eigensolvers"),
  };
}

export const hasOpenMp = (build: Backend | undefined) => asRecord(build?.capabilities).openmp !== false;

/** Why the chosen build offers no thread count. */
export function threadsReason(build: Backend | undefined): string {
  const variant = typeof build?.variant === "string" ? build.variant : "selected";
  const mpi = asRecord(build?.capabilities).mpi === true;
  return "threads: the " + variant + " build has no OpenMP threads" + (mpi ? " (MPI: processes)" : "");
}

export function orderingsOf(build: Backend | undefined): string[] | null {
  const list = asRecord(build?.linear).orderings;
  return Array.isArray(list) ? list.map(String) : null;
}
