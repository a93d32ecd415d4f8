// The one window-level keyboard dispatcher. It decides, in a fixed order, who
// gets a key: tab switching always; nothing else while a report is in front;
// the browser filter; the sketcher when it is being edited and the focus is
// not in a text field (its own keys, then its palette's shortcuts); undo and redo outside text fields; save and open
// anywhere; then Escape goes to an armed selection input before an open menu,
// and an open menu before a dialog; the view's keys (Home) while the viewport shows a model and the
// focus is in no widget of its own; the single-key shortcuts apply only when nothing else is going on (no
// modifier, no text field, no dialog, no material browser, no sketch).
import type { KeyBinding, KeyTier } from "./commandTypes";

export interface KeyInput {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export interface KeyContext {
  inTextField: boolean;
  reportInFront: boolean;
  /** A sketch is being edited (the sketcher sees keys first). */
  sketchEditing: boolean;
  planePicking: boolean;
  /** A form's or freeform's cage is being edited. */
  formEditing?: boolean;
  inputArmed: boolean;
  menuOpen: boolean;
  /** The open dialog's kind, or none. */
  dialog: string | null;
  materialBrowserOpen: boolean;
  jointDialogOpen: boolean;
  /** The viewport shows a model on screen. */
  viewportShown: boolean;
  /** The focus is in a control or widget that takes keys such as Home itself (`takesOwnKeys`). */
  inWidget: boolean;
  /** Offered the key first while a sketch is edited; answers whether it used it. */
  sketchKey?: (key: KeyInput) => boolean;
}

let sketchKeys: ((key: KeyInput) => boolean) | null = null;

/** The sketcher's key handler while a sketch is edited, or none. */
export function setSketchKeys(handler: ((key: KeyInput) => boolean) | null): void {
  sketchKeys = handler;
}

export function sketchKeyHandler(): ((key: KeyInput) => boolean) | null {
  return sketchKeys;
}

interface Chord {
  mod: boolean;
  shift: boolean;
  alt: boolean;
  key: string;
}

export function parseChord(text: string): Chord {
  const parts = text.split("+");
  const key = parts.pop() ?? "";
  return {
    mod: parts.includes("Mod"),
    shift: parts.includes("Shift"),
    alt: parts.includes("Alt"),
    key: key.toLowerCase(),
  };
}

/** A chord as the user reads it ("Ctrl+Shift+Z"). */
export function chordText(text: string): string {
  return text
    .split("+")
    .map((part) => (part === "Mod" ? "Ctrl" : part.length === 1 ? part.toUpperCase() : part))
    .join("+");
}

/** A hint with the command's first shortcut as the user reads it: "Undo (Ctrl+Z)". */
export function hintWithKeys(text: string, keys: readonly KeyBinding[] | undefined): string {
  const first = keys?.[0];
  return first ? text + " (" + chordText(first.chord) + ")" : text;
}

export function matches(chord: string, key: KeyInput): boolean {
  const c = parseChord(chord);
  const mod = key.ctrlKey || key.metaKey;
  return c.mod === mod && c.shift === key.shiftKey && c.alt === key.altKey && c.key === key.key.toLowerCase();
}

function tierOpen(tier: KeyTier, ctx: KeyContext): boolean {
  switch (tier) {
    case "always":
    case "file":
      return true;
    case "find":
      return !ctx.materialBrowserOpen && (ctx.dialog === null || ctx.dialog === "feature");
    case "sketch":
      return ctx.sketchEditing && !ctx.inTextField;
    case "planePick":
      return ctx.planePicking && !ctx.inTextField;
    case "document":
      return !ctx.inTextField;
    case "form":
      return !ctx.inTextField && ctx.formEditing === true;
    case "input":
      return !ctx.inTextField && ctx.inputArmed;
    case "menu":
      return !ctx.inTextField && ctx.menuOpen;
    case "dialog":
      return !ctx.inTextField && (ctx.dialog !== null || ctx.jointDialogOpen);
    case "view":
      return ctx.viewportShown && !ctx.inTextField && !ctx.inWidget;
    case "canvas":
    case "panel":
      return (
        !ctx.inTextField &&
        !ctx.materialBrowserOpen &&
        ctx.dialog === null &&
        !ctx.jointDialogOpen &&
        !ctx.sketchEditing &&
        !ctx.planePicking
      );
  }
}

const BEFORE_REPORT: readonly KeyTier[] = ["always"];
const BEFORE_SKETCH: readonly KeyTier[] = ["find"];
const AFTER_SKETCH: readonly KeyTier[] = [
  "sketch",
  "planePick",
  "document",
  "file",
  "form",
  "input",
  "menu",
  "dialog",
  "view",
  "canvas",
  "panel",
];

export type KeyDecision = { kind: "command"; id: string } | { kind: "sketch" } | null;

/**
 * Who gets the key. `bindings` are the registered commands' key bindings;
 * `enabled` tells whether a command may run now (a disabled one lets the key
 * fall through to later tiers).
 */
export function dispatchKey(
  key: KeyInput,
  ctx: KeyContext,
  bindings: readonly { id: string; binding: KeyBinding }[],
  enabled: (id: string) => boolean,
): KeyDecision {
  const find = (tiers: readonly KeyTier[]): KeyDecision => {
    for (const tier of tiers) {
      if (!tierOpen(tier, ctx)) continue;
      for (const { id, binding } of bindings) {
        if (binding.tier === tier && matches(binding.chord, key) && enabled(id))
          return { kind: "command", id };
      }
    }
    return null;
  };
  if (["Control", "Shift", "Alt", "Meta"].includes(key.key)) return null;
  const early = find(BEFORE_REPORT);
  if (early || ctx.reportInFront) return early;
  const beforeSketch = find(BEFORE_SKETCH);
  if (beforeSketch) return beforeSketch;
  if (ctx.sketchEditing && !ctx.inTextField && ctx.sketchKey?.(key)) return { kind: "sketch" };
  return find(AFTER_SKETCH);
}

const NOT_TEXT_INPUTS = new Set([
  "checkbox",
  "radio",
  "button",
  "submit",
  "reset",
  "range",
  "color",
  "file",
  "image",
]);

/** The part of an element the text-field and widget tests read. */
export interface ElementLike {
  tagName?: string;
  type?: string;
  isContentEditable?: boolean;
  getAttribute?(name: string): string | null;
  parentElement?: ElementLike | null;
}

/** Inputs that take text, text areas, selects and editable content. */
export function isTextField(element: ElementLike | null | undefined): boolean {
  if (!element) return false;
  if (element.isContentEditable) return true;
  const tag = (element.tagName ?? "").toUpperCase();
  if (tag === "TEXTAREA" || tag === "SELECT") return true;
  if (tag === "INPUT") return !NOT_TEXT_INPUTS.has((element.type ?? "text").toLowerCase());
  return false;
}

/** Roles of widgets that move within themselves on keys such as Home and End. */
const WIDGET_ROLES = new Set([
  "slider",
  "listbox",
  "grid",
  "treegrid",
  "tree",
  "menu",
  "tablist",
  "dialog",
  "alertdialog",
]);

/** Any form control, editable content, or an element inside a widget of one of the roles above. */
export function takesOwnKeys(element: ElementLike | null | undefined): boolean {
  if (!element) return false;
  const tag = (element.tagName ?? "").toUpperCase();
  if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || element.isContentEditable) return true;
  for (let el: ElementLike | null | undefined = element; el; el = el.parentElement)
    if (WIDGET_ROLES.has(el.getAttribute?.("role") ?? "")) return true;
  return false;
}
