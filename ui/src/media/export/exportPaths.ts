// Folder, stem and stamp texts of the export outputs.

/** The path cut before its last "/" after "\" became "/"; "" when it has no "/". */
export function folderOf(path: string): string {
  const p = path.replace(/\\/g, "/");
  const cut = p.lastIndexOf("/");
  return cut < 0 ? "" : p.slice(0, cut);
}

/** Like `folderOf`, but "." for a bare name: where a sibling of the file goes. */
export function siblingFolderOf(path: string): string {
  const folder = folderOf(path);
  return path.replace(/\\/g, "/").includes("/") ? folder : ".";
}

/** The file name without its last extension; a leading "." is part of the name ("/a/.mp4" -> ".mp4"). */
export function fileStem(path: string): string {
  const p = path.replace(/\\/g, "/");
  const name = p.slice(p.lastIndexOf("/") + 1);
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

function pad(n: number, width: number): string {
  return String(n).padStart(width, "0");
}

/** Local date and time as YYYYMMDD_HHMMSS: 2024-05-01 09:07:03 -> "20240501_090703". */
export function exportStamp(date: Date): string {
  return (
    `${pad(date.getFullYear(), 4)}${pad(date.getMonth() + 1, 2)}${pad(date.getDate(), 2)}_` +
    `${pad(date.getHours(), 2)}${pad(date.getMinutes(), 2)}${pad(date.getSeconds(), 2)}`
  );
}

/** A 0-based position as four digits: 7 -> "0007". */
export function fourDigits(n: number): string {
  return pad(n, 4);
}

/** The first 8 characters of a random UUID; without crypto.randomUUID, the time and a number below 1000. */
export function shortRandomId(): string {
  const c = globalThis.crypto as Crypto | undefined;
  if (c && typeof c.randomUUID === "function") return c.randomUUID().slice(0, 8);
  return `${Date.now()}${Math.floor(Math.random() * 1000)}`;
}

/** The save dialog's choice with ".mp4" appended unless it already ends so (any case). */
export function withMp4Extension(path: string): string {
  return path.toLowerCase().endsWith(".mp4") ? path : `${path}.mp4`;
}

/** Speed in its shortest decimal form: 2 -> "2", 0.5 -> "0.5". */
export function speedText(speed: number): string {
  return String(speed);
}

/** True when the speed differs from 1 by more than 0.000001. */
export function isSpeedChanged(speed: number): boolean {
  return Math.abs(speed - 1) > 0.000001;
}
