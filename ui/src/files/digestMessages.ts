// What the page and the digest worker say to each other.

export type DigestMessage =
  | { type: "start"; id: number; length: number }
  | { type: "piece"; id: number; piece: ArrayBuffer }
  | { type: "end"; id: number };

export type DigestAnswer = { id: number; digest: ArrayBuffer } | { id: number; error: string };
