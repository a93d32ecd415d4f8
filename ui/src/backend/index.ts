export * from "./address";
export * from "./api";
export * from "./errors";
export * from "./rpcClient";
export * from "./transport";
export * from "./contract";
export * from "./methods";
