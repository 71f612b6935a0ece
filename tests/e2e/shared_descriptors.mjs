// Which open descriptors a child process shares with its parent: the very
// same open file, not merely the same path. A process that inherited a
// descriptor at exec holds what its parent holds; the two are told apart
// from independent opens of one file through /proc:
// - a socket or a pipe is one kernel object per inode (`socket:[N]`,
//   `pipe:[N]`), so equal link targets are the same one;
// - a file opened twice has its own position and flags each time, while an
//   inherited one shares them: equal mount, inode, position and flags at
//   the same descriptor number (exec keeps numbers) are taken as the same open file;
// - an anonymous inode (eventfd, epoll, timerfd...) is told by what
//   fdinfo says of it (an eventfd's id, the descriptors an epoll watches).
import { readdirSync, readFileSync, readlinkSync } from "node:fs";

/** Bits of fdinfo's `flags` that belong to the descriptor, not to the open file: close-on-exec. */
const O_CLOEXEC = 0o2000000;

/**
 * The process's descriptors: `{ fd, target, kind, info, cloexec }`, info
 * being fdinfo's fields with `flags` less close-on-exec.
 */
export function descriptorsOf(pid) {
  const tcp = tcpSockets(pid);
  const found = [];
  for (const entry of readdirSync(`/proc/${pid}/fd`)) {
    try {
      const target = readlinkSync(`/proc/${pid}/fd/${entry}`);
      const lines = readFileSync(`/proc/${pid}/fdinfo/${entry}`, "utf8").split("\n").filter(Boolean);
      const info = {};
      let flags = 0;
      for (const line of lines) {
        const colon = line.indexOf(":");
        const [name, value] = [line.slice(0, colon), line.slice(colon + 1).trim()];
        if (name === "flags") flags = parseInt(value, 8);
        else info[name] = info[name] === undefined ? value : `${info[name]}\n${value}`;
      }
      info.flags = (flags & ~O_CLOEXEC).toString(8);
      found.push({ fd: Number(entry), target, kind: kindOf(target, tcp), info, cloexec: (flags & O_CLOEXEC) !== 0 });
    } catch {
      // closed while listed
    }
  }
  return found;
}

/** What identifies the open file behind a descriptor, as text; `null` where the number must match too. */
function identity({ target, info }) {
  if (/^(socket|pipe):\[\d+\]$/.test(target)) return target;
  if (target.startsWith("anon_inode:")) {
    const { pos, ...rest } = info;
    return `${target} ${JSON.stringify(rest)}`;
  }
  return null;
}

function sameOpenFile(a, b) {
  const key = identity(a);
  if (key !== null) return key === identity(b);
  return a.fd === b.fd && a.target === b.target &&
    ["mnt_id", "ino", "pos", "flags"].every((field) => a.info[field] === b.info[field]);
}

/** The inode of a `socket:[N]` target. */
const socketInode = (target) => target.match(/^socket:\[(\d+)\]$/)?.[1];

/** TCP sockets of `pid`'s network namespace by inode: `{ port, listening }`. */
function tcpSockets(pid) {
  const found = new Map();
  for (const table of ["tcp", "tcp6"]) {
    let text = "";
    try {
      text = readFileSync(`/proc/${pid}/net/${table}`, "utf8");
    } catch {
      continue;
    }
    for (const line of text.split("\n").slice(1)) {
      const f = line.trim().split(/\s+/);
      if (f.length < 10) continue;
      found.set(f[9], { port: parseInt(f[1].split(":")[1], 16), listening: f[3] === "0A" });
    }
  }
  return found;
}

/** A descriptor's kind in words: "tcp listener :port", "tcp connection :port", "unix socket", "pipe", "file /path"... */
function kindOf(target, tcp) {
  const inode = socketInode(target);
  if (inode) {
    const socket = tcp.get(inode);
    if (!socket) return "unix socket";
    return `tcp ${socket.listening ? "listener" : "connection"} :${socket.port}`;
  }
  if (target.startsWith("pipe:")) return "pipe";
  if (target.startsWith("anon_inode:")) return target.slice("anon_inode:".length);
  if (target.startsWith("/memfd:")) return "memfd";
  return `file ${target}`;
}

/**
 * Shared memory that WebKit hands its processes through its own IPC on
 * purpose, where both ends then hold the same open file.
 */
const HANDED_OVER = /^(memfd|\[?dmabuf\]?|sync_file|file \/dev\/shm\/)/;

/**
 * Files that libraries in the studio open without close-on-exec, with no
 * way offered to change it: JavaScriptCore's allocator and GLib's random
 * numbers each keep /dev/urandom open, and WebKit's memory-pressure watch in
 * the UI process keeps /proc/meminfo, /proc/zoneinfo, the process's cgroup
 * file and the cgroup's memory files.
 */
const LIBRARY_OPENED = /^file (\/dev\/urandom|\/proc\/(meminfo|zoneinfo|\d+\/cgroup)|\/sys\/fs\/cgroup\/(.*\/)?memory\.[a-z_.]+)$/;

/**
 * What `child` shares with `parent`: `{ fd, parentFd, kind, onPurpose, libraryOpened }` for
 * each of the child's descriptors that is one of the parent's. On purpose
 * are the standard streams every child gets (0 to 2) and shared memory
 * WebKit passes over its IPC; WebKit's own socket to the child is never
 * shared, as the parent closes its copy of the child's end once started.
 */
export function sharedWith(parent, child) {
  const theirs = descriptorsOf(parent);
  const shared = [];
  for (const mine of descriptorsOf(child)) {
    const same = theirs.find((d) => sameOpenFile(mine, d));
    if (!same) continue;
    // Named as the parent knows it: a socket of the parent's network namespace.
    const { kind } = same;
    shared.push({ fd: mine.fd, parentFd: same.fd, kind, onPurpose: mine.fd <= 2 || HANDED_OVER.test(kind),
      libraryOpened: LIBRARY_OPENED.test(kind) });
  }
  return shared;
}

/** The parent's descriptors a started process would inherit (not closed on exec), beyond the standard streams. */
export function inheritable(pid) {
  return descriptorsOf(pid).filter((d) => d.fd > 2 && !d.cloexec).map(({ fd, kind }) => ({ fd, kind }));
}

/** Counts by kind, in a stable order: `{ "tcp listener :4711": 1, ... }`. */
export function countByKind(descriptors) {
  const counts = {};
  for (const { kind } of [...descriptors].sort((a, b) => a.kind.localeCompare(b.kind))) counts[kind] = (counts[kind] ?? 0) + 1;
  return counts;
}
