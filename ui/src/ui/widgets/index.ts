// The widgets' chunk (see lateWidgets.tsx): what no first screen shows.
export * from "./choice";
export * from "./display";
export * from "./menus";
export * from "./modal";
export * from "./numberFields";
export * from "./toasts";
export * from "./tooltip";
