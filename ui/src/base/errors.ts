// The text of a thrown value: an Error's message, anything else (the shell's plain
// string answers, a rejected value) as a string.

export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
