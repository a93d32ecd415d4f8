// The two services the kit offers through providers, as plain contexts and
// hooks, so using one outside its provider fails loudly (a programming error).
import { createContext, useContext } from "react";
import type { ToastIntent } from "./toasts";

export const USE_TOAST_OUTSIDE = "useToast must be used within a <ToastProvider>";
export const USE_CONFIRM_OUTSIDE = "useConfirm must be used within a <ConfirmProvider>";

export interface ToastOptions {
  title: string;
  description?: string;
  intent?: ToastIntent;
  /** Milliseconds; 4 s by default, 0 keeps it until closed. */
  timeout?: number;
  onClose?: () => void;
}

export interface ToastService {
  add(options: ToastOptions): string;
  close(key: string): void;
}

export interface ConfirmOptions {
  title: string;
  message?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  intent?: "primary" | "danger";
}

export type ConfirmService = (options: ConfirmOptions) => Promise<boolean>;

export const ToastContext = createContext<ToastService | null>(null);
export const ConfirmContext = createContext<ConfirmService | null>(null);

export function useToast(): ToastService {
  const service = useContext(ToastContext);
  if (!service) throw new Error(USE_TOAST_OUTSIDE);
  return service;
}

export function useConfirm(): ConfirmService {
  const service = useContext(ConfirmContext);
  if (!service) throw new Error(USE_CONFIRM_OUTSIDE);
  return service;
}
