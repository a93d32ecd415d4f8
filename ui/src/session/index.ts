export * from "./services";
export * from "./session";
export * from "./tabs";
