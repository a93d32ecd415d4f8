/** Tones of a status dot. */
export type Tone = "online" | "busy" | "idle" | "offline" | "unknown";
