// A tool's request under the loading rule, asked again whenever its parameters
// or the mesh revision change, optionally after a quiet spell.

import { useEffect, useMemo, useRef, useState } from "react";
import { useMainStore } from "../store";
import { inspectRequest, type InspectMethod } from "./inspectApi";
import { idleLoad, Loader, type LoadState } from "./loader";

export function useToolLoad<T = Record<string, unknown>>(
  method: InspectMethod,
  params: Record<string, unknown> | null,
  delayMs = 0,
  /** What else the answer depends on beyond the parameters and the mesh revision. */
  also: string = "",
): LoadState<T> {
  const meshRevision = useMainStore((s) => s.meshRevision);
  const revision = also === "" ? meshRevision : meshRevision + ":" + also;
  const [state, setState] = useState<LoadState<T>>(idleLoad);
  const loader = useMemo(
    () => new Loader<Record<string, unknown>, T>((p) => inspectRequest(method, p) as Promise<T>, setState),
    [method],
  );
  useEffect(() => () => loader.reset(), [loader]);
  const key = params === null ? null : JSON.stringify(params);
  const latest = useRef(params);
  useEffect(() => {
    latest.current = params;
  });
  useEffect(() => {
    if (key === null) {
      loader.reset();
      return;
    }
    if (delayMs <= 0) {
      loader.request(latest.current, revision);
      return;
    }
    const timer = setTimeout(() => loader.request(latest.current, revision), delayMs);
    return () => clearTimeout(timer);
  }, [loader, key, revision, delayMs]);
  return state;
}
