/**
 * The text of a failure as the banner shows it: a command's rejection text
 * unchanged, or the message of a thrown error.
 */
export function failureText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}
