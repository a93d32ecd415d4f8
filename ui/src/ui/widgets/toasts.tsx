// The region that shows the toast queue (see Toast.tsx): each toast with its intent's mark,
// title, description and close button.
import { X } from "lucide-react";
import {
  Button as AriaButton,
  Text,
  UNSTABLE_Toast as AriaToast,
  UNSTABLE_ToastContent as ToastContent,
  UNSTABLE_ToastRegion as AriaToastRegion,
} from "react-aria-components";
import type { ToastQueue } from "react-stately/useToastState";
import { tv } from "../cx";
import type { ToastOptions } from "../services";

const toast = tv({
  base: [
    "pointer-events-auto relative flex w-80 items-start gap-2 overflow-hidden rounded-control bg-elevated py-2.5 pr-2 pl-4",
    "text-fg shadow-overlay outline-none before:absolute before:inset-y-0 before:left-0 before:w-[3px]",
  ],
  variants: {
    intent: {
      default: "before:bg-rule",
      info: "before:bg-signal",
      success: "before:bg-success",
      warning: "before:bg-warn",
      danger: "before:bg-danger",
    },
  },
  defaultVariants: { intent: "default" },
});

export function ToastRegion({ queue }: { queue: ToastQueue<ToastOptions> }) {
  return (
    <AriaToastRegion
      queue={queue}
      aria-label="Notifications"
      className="pointer-events-none fixed right-3 bottom-10 z-[60] flex flex-col-reverse items-end gap-2 outline-none"
    >
      {({ toast: item }) => (
        <AriaToast
          toast={item}
          className={toast({ intent: item.content.intent })}
          data-intent={item.content.intent}
        >
          <ToastContent className="min-w-0 flex-1">
            <Text slot="title" className="zorvi-label block text-fg">
              {item.content.title}
            </Text>
            {item.content.description ? (
              <Text slot="description" className="zorvi-body-s block whitespace-pre-line text-fg-muted">
                {item.content.description}
              </Text>
            ) : null}
          </ToastContent>
          <AriaButton
            slot="close"
            aria-label="Close"
            className="text-fg-subtle outline-none data-[hovered]:text-fg"
          >
            <X size={14} aria-hidden />
          </AriaButton>
        </AriaToast>
      )}
    </AriaToastRegion>
  );
}
