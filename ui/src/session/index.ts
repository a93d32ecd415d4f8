export * from "./services";
export * from "./backendSession";
export * from "./tabs";
