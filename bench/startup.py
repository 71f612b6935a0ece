#!/usr/bin/env python3
"""Start-up benchmark: time from exec to the page's first render, memory of the
whole process tree, and the stripped executable size, beside WebKitGTK's own
MiniBrowser opening the same built page. Run it under a display, e.g.
  dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" bench/startup.py build

The two alternate, app first in even rounds and MiniBrowser first in odd ones,
so a change of load hits both; each pair gives one ratio, and the ratios are
reported as min / median / max. Both show the page at 1280x800: the studio's
window has that size; MiniBrowser ignores a geometry and opens at 1024x768,
and full screen does nothing without a window manager, so a preloaded shim
(built here with cc) gives its window the studio's default size, and full
screen hides its toolbar.
The screen is captured at 100 frames a second without the cursor; ffmpeg logs
to a file, since a pipe read only at the end fills and stalls the capture. A
run whose first render is not seen fails the benchmark instead of being left
out, which would favour the fast runs.
  RUNS=7   pairs
"""
import http.server
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
RUNS = int(os.environ.get("RUNS", "7"))
APP = os.path.join(BUILD, "src", "kestrova-studio")
DIST = os.path.join(BUILD, "page", "dist")
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
DISPLAY = os.environ["DISPLAY"]
SCREEN = "1280x800"
# MiniBrowser's window size comes from one call; answering it with ours costs nothing at run time.
SIZE_SHIM = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
typedef struct _GtkWindow GtkWindow;
void gtk_window_set_default_size(GtkWindow *window, int width, int height) {
  static void (*real)(GtkWindow *, int, int);
  if (!real) real = (void (*)(GtkWindow *, int, int))dlsym(RTLD_NEXT, "gtk_window_set_default_size");
  (void)width, (void)height;
  real(window, 1280, 800);
}
"""
FRAME = re.compile(r" pts:\s*(\d+) .*mean:\[(\d+)")


def serve_dist():
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = lambda *a, **k: Quiet(*a, directory=DIST, **k)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def tree(pid):
    """pid and all its descendants."""
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        try:
            kids = open(f"/proc/{p}/task/{p}/children").read().split()
        except OSError:
            kids = []
        todo.extend(int(k) for k in kids)
    return out


def memory(pid):
    rss = pss = 0
    for p in tree(pid):
        try:
            text = open(f"/proc/{p}/smaps_rollup").read()
        except OSError:
            continue
        rss += int(re.search(r"^Rss:\s+(\d+)", text, re.M).group(1))
        pss += int(re.search(r"^Pss:\s+(\d+)", text, re.M).group(1))
    return rss / 1024, pss / 1024


def frames(log_path):
    """(wall-clock seconds, mean grey level) of every captured frame so far."""
    with open(log_path, errors="replace") as f:
        return [(int(m.group(1)) / 1e6, int(m.group(2))) for m in map(FRAME.search, f) if m]


def size_shim(work):
    source = os.path.join(work, "size_shim.c")
    library = os.path.join(work, "size_shim.so")
    with open(source, "w") as f:
        f.write(SIZE_SHIM)
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", library, source, "-ldl"], check=True)
    return library


def first_render(argv, env, work):
    """Seconds from exec until the middle of the screen shows the page's dark
    background (the web view is white before the page paints), the longest gap
    between captured frames up to then, and the memory 4 s after exec."""
    log_path = os.path.join(work, "grab.log")
    with open(log_path, "w") as log:
        grab = subprocess.Popen(
            ["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "info", "-f", "x11grab", "-draw_mouse", "0",
             "-framerate", "100", "-video_size", SCREEN, "-t", "20", "-i", DISPLAY, "-copyts",
             "-vf", "crop=200:100:540:350,format=gray,showinfo", "-f", "null", "-"],
            stdout=subprocess.DEVNULL, stderr=log)
    try:
        for _ in range(100):  # the capture runs before the clock starts
            if len(frames(log_path)) >= 20:
                break
            time.sleep(0.05)
        else:
            raise SystemExit("the screen capture did not start")
        start = time.time()
        proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(4.0)
        rss, pss = memory(proc.pid)
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    finally:
        grab.send_signal(signal.SIGINT)
        try:
            grab.wait(10)
        except subprocess.TimeoutExpired:
            grab.kill()
            grab.wait()
    seen = None
    gap, last = 0.0, None
    for t, mean in frames(log_path):
        if last is not None and t > start:
            gap = max(gap, t - last)
        last = t
        # x11grab stamps frames with the wall clock in microseconds.
        if t > start and 5 < mean < 60:  # dark page background, not the black root or the white view
            seen = t - start
            break
    return seen, gap, rss, pss


def stripped_size(path):
    with tempfile.TemporaryDirectory() as d:
        copy = os.path.join(d, "exe")
        shutil.copy(path, copy)
        subprocess.run(["strip", copy], check=True)
        return os.path.getsize(copy)


def spread(xs, fmt="%.2f"):
    return " / ".join(fmt % v for v in (min(xs), statistics.median(xs), max(xs)))


def main():
    server = serve_dist()
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    results = {"kestrova": [], "MiniBrowser": []}
    dropped = []
    load_before = os.getloadavg()[0]
    with tempfile.TemporaryDirectory() as work:
        sized = dict(os.environ, LD_PRELOAD=size_shim(work))
        sides = {"kestrova": ([APP], None), "MiniBrowser": ([MINIBROWSER, "--full-screen", url], sized)}
        for i in range(RUNS):
            order = list(sides) if i % 2 == 0 else list(reversed(sides))
            for name in order:
                t, gap, rss, pss = first_render(*sides[name], work)
                if t is None:
                    dropped.append(f"{name} round {i + 1}")
                results[name].append((t, gap, rss, pss))
                shown = "not seen" if t is None else "%5.0f ms" % (t * 1000)
                print(f"round {i + 1} {name:12} first render {shown}  (longest capture gap {gap * 1000:.0f} ms)  "
                      f"RSS {rss:6.1f} MiB  PSS {pss:6.1f} MiB", flush=True)
    server.shutdown()
    print(f"\nload average (1 min) before / after: {load_before:.1f} / {os.getloadavg()[0]:.1f} "
          f"on {os.cpu_count()} cores; {RUNS} pairs, order swapped every round")
    if dropped:
        raise SystemExit("first render not seen in: " + ", ".join(dropped) + " (the figures would favour fast runs)")
    for name, rows in results.items():
        print(f"{name:12} first render ms (min / median / max) {spread([r[0] * 1000 for r in rows], '%.0f')}   "
              f"RSS MiB {spread([r[2] for r in rows], '%.1f')}   PSS MiB {spread([r[3] for r in rows], '%.1f')}")
    app, mini = results["kestrova"], results["MiniBrowser"]
    for label, k in (("first render", 0), ("RSS", 2), ("PSS", 3)):
        print(f"ratio app / MiniBrowser per pair, {label:12} (min / median / max): "
              f"{spread([a[k] / m[k] for a, m in zip(app, mini)])}")
    print(f"stripped executable: {stripped_size(APP) / 1e6:.2f} MB")


if __name__ == "__main__":
    main()
