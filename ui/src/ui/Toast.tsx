// The toast presenter: notifications at the bottom right, served by a provider. The queue is
// kept from the first screen; the region that shows it comes with the widgets' chunk, asked for
// once a first toast is queued.
import { useMemo, useState, useSyncExternalStore, type ReactNode } from "react";
import { ToastQueue } from "react-stately/useToastState";
import { lateWidget } from "./lateWidgets";
import { ToastContext, type ToastOptions, type ToastService } from "./services";

export const DEFAULT_TOAST_MS = 4_000;

const ToastRegion = lateWidget("ToastRegion", (props) => {
  const queue = props.queue as ToastQueue<ToastOptions>;
  return useSyncExternalStore(
    (listener) => queue.subscribe(listener),
    () => queue.visibleToasts.length > 0,
    () => false,
  );
});

export function ToastProvider({ children }: { children: ReactNode }) {
  const [queue] = useState(() => new ToastQueue<ToastOptions>({ maxVisibleToasts: 4 }));
  const service = useMemo<ToastService>(
    () => ({
      add(options) {
        const timeout = options.timeout ?? DEFAULT_TOAST_MS;
        const key = queue.add(options, { onClose: options.onClose });
        if (timeout > 0) setTimeout(() => queue.close(key), timeout);
        return key;
      },
      close: (key) => queue.close(key),
    }),
    [queue],
  );
  return (
    <ToastContext.Provider value={service}>
      {children}
      <ToastRegion queue={queue} />
    </ToastContext.Provider>
  );
}
