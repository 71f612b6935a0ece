// Pieces of POSIX paths. Only "/" separates: on this platform "\" is a legal
// character of a file name.

/** Lower-case text after the last "." of the whole path, or "" when there is no ".". */
export function fileExtension(path: string): string {
  const pieces = path.split(".");
  if (pieces.length < 2) return "";
  return pieces[pieces.length - 1].toLowerCase();
}

/** The last path component ("" when the path ends with "/"). */
export function baseName(path: string): string {
  const pieces = path.split("/");
  return pieces[pieces.length - 1];
}
