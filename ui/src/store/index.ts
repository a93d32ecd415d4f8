export * from "./mainStore";
export * from "./reducers";
export * from "./slices";
export * from "./tree";
