/** A byte count in B, KB, MB or GB (steps of 1024). */
export function formatBytes(n: number): string {
  // toFixed rounds the exact binary value with ties upward, and n / 1024^k is
  // exact, so this is half away from zero on the exact value for sizes.
  if (n < 1024) return `${n} B`;
  if (n < 1024 ** 2) return `${(n / 1024).toFixed(1)} KB`;
  if (n < 1024 ** 3) return `${(n / 1024 ** 2).toFixed(1)} MB`;
  return `${(n / 1024 ** 3).toFixed(2)} GB`;
}
