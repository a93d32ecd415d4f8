import { useEffect, useState } from "react";
import type { ViewportController } from "./controller";
import { currentViewport } from "./current";

/** The viewport controller, once the viewport has made one (and again when it makes another). */
export function useCurrentViewport(): ViewportController | null {
  const [viewport, setViewport] = useState<ViewportController | null>(() => currentViewport());
  useEffect(() => {
    const look = () => setViewport(currentViewport());
    look();
    const timer = setInterval(look, 250);
    return () => clearInterval(timer);
  }, []);
  return viewport;
}
