// How a store toast becomes a notification: first line the title, the rest
// the description, intent and duration by kind.

export type ToastKind = "info" | "error" | "notice";
export type ToastIntent = "default" | "success" | "warning" | "danger" | "info";

export interface StoreToast {
  id: number;
  kind: ToastKind | string;
  text: string;
}

export interface ToastContent {
  title: string;
  description?: string;
  intent: ToastIntent;
  timeout: number;
}

export const INFO_TOAST_MS = 4_000;
export const OTHER_TOAST_MS = 8_000;

export function toastContent(toast: StoreToast): ToastContent {
  const [title, ...rest] = toast.text.split("\n");
  const description = rest.join("\n");
  const intent: ToastIntent = toast.kind === "info" ? "info" : toast.kind === "error" ? "danger" : "warning";
  return {
    title,
    ...(description ? { description } : {}),
    intent,
    timeout: toast.kind === "info" ? INFO_TOAST_MS : OTHER_TOAST_MS,
  };
}
