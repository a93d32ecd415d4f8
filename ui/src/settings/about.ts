// The About dialog's state: what the backend reports about itself, its licence
// texts, and the shell's update check. Each opening fetches everything again;
// closing drops answers still on their way.

import { errorText } from "../base/errors";
import { create } from "zustand";
import { invokeCommand, isDesktop } from "../desktop/bridge";
import { mainState } from "../store";

export interface AboutInfo {
  version?: string;
  assistant?: string;
  kernel?: { name?: string; version?: string };
  python?: string;
  notices?: boolean;
  sources?: boolean;
}

export type AboutTextKey = "notices" | "sources";

export interface AboutText {
  text: string | null;
  error: string | null;
}

export interface AboutState {
  open: boolean;
  info: AboutInfo | null;
  error: string | null;
  texts: Partial<Record<AboutTextKey, AboutText>>;
  update: string | null;
}

export const ABOUT_TEXTS = {
  title: "About Talvo",
  unknown: "…",
  assistant: "Talvo Assistant, powered by Claude",
  unreachable: (text: string) => "Backend not reachable: " + text,
  textFailed: (text: string) => "Could not load the text: " + text,
  available: (version: string) => "Version " + version + " is available.",
  browserUpdates: "Updates are handled by the desktop app.",
  httpStatus: (status: number) => "HTTP " + status,
} as const;

const closed = (): AboutState => ({ open: false, info: null, error: null, texts: {}, update: null });

export const useAboutStore = create<AboutState>()(closed);

/** Each opening is a generation; answers of an older one are dropped. */
let generation = 0;

type Fetch = (url: string) => Promise<Pick<Response, "ok" | "status" | "json" | "text">>;

async function get(url: string, fetcher: Fetch) {
  const response = await fetcher(url);
  if (!response.ok) throw new Error(ABOUT_TEXTS.httpStatus(response.status));
  return response;
}

function current(mine: number): boolean {
  return mine === generation && useAboutStore.getState().open;
}

export async function openAbout(fetcher: Fetch = (url) => fetch(url)): Promise<void> {
  const mine = ++generation;
  useAboutStore.setState({ ...closed(), open: true });
  const base = mainState().backendUrl;
  if (!base) return;
  let info: AboutInfo;
  try {
    info = (await (await get(base + "/about", fetcher)).json()) as AboutInfo;
  } catch (error) {
    if (current(mine)) useAboutStore.setState({ error: ABOUT_TEXTS.unreachable(errorText(error)) });
    return;
  }
  if (!current(mine)) return;
  useAboutStore.setState({ info });
  const keys = (["notices", "sources"] as const).filter((key) => info[key]);
  await Promise.all(
    keys.map(async (key) => {
      let loaded: AboutText;
      try {
        loaded = { text: await (await get(base + "/about/" + key, fetcher)).text(), error: null };
      } catch (error) {
        loaded = { text: null, error: ABOUT_TEXTS.textFailed(errorText(error)) };
      }
      if (current(mine)) useAboutStore.setState((s) => ({ texts: { ...s.texts, [key]: loaded } }));
    }),
  );
}

export function closeAbout(): void {
  generation++;
  useAboutStore.setState(closed());
}

/** The four fields of the dialog. */
export function aboutFields(info: AboutInfo | null) {
  const kernel = info?.kernel ? ((info.kernel.name ?? "") + " " + (info.kernel.version ?? "")).trim() : "";
  return {
    version: info?.version || ABOUT_TEXTS.unknown,
    assistant: info?.assistant || ABOUT_TEXTS.assistant,
    kernel: kernel || ABOUT_TEXTS.unknown,
    python: info?.python || ABOUT_TEXTS.unknown,
  };
}

interface UpdateStatus {
  configured?: boolean;
  current?: string;
  available?: string | null;
  message?: string;
}

export async function checkForUpdates(): Promise<void> {
  const mine = generation;
  if (!isDesktop()) {
    useAboutStore.setState({ update: ABOUT_TEXTS.browserUpdates });
    return;
  }
  let status: UpdateStatus;
  try {
    status = await invokeCommand<UpdateStatus>("update_check");
  } catch {
    return;
  }
  if (!current(mine)) return;
  useAboutStore.setState({
    update: status.available ? ABOUT_TEXTS.available(status.available) : (status.message ?? ""),
  });
}
