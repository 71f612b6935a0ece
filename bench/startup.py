#!/usr/bin/env python3
"""Start-up benchmark: time from exec to the page's first render, memory of the
whole process tree, and the stripped executable size, beside WebKitGTK's own
MiniBrowser opening the same built page. Run it under a display, e.g.
  dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" bench/startup.py build
"""
import http.server
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
RUNS = int(os.environ.get("RUNS", "5"))
APP = os.path.join(BUILD, "src", "kestrova-studio")
DIST = os.path.join(BUILD, "page", "dist")
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
DISPLAY = os.environ["DISPLAY"]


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


def first_render(argv, env=None):
    """Seconds from exec until the middle of the screen shows the page's dark
    background (the web view is white before the page paints)."""
    grab = subprocess.Popen(
        ["ffmpeg", "-hide_banner", "-loglevel", "info", "-f", "x11grab", "-framerate", "100",
         "-video_size", "1280x800", "-t", "7", "-i", DISPLAY, "-copyts",
         "-vf", "crop=200:100:540:350,format=gray,showinfo", "-f", "null", "-"],
        stderr=subprocess.PIPE, text=True)
    time.sleep(1.0)
    start = time.time()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(4.0)
    rss, pss = memory(proc.pid)
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
    log = grab.communicate()[1]
    for line in log.splitlines():
        # x11grab stamps frames with the wall clock in microseconds.
        m = re.search(r" pts:\s*(\d+) .*mean:\[(\d+)", line)
        if not m:
            continue
        t, mean = int(m.group(1)) / 1e6, int(m.group(2))
        if t > start and 5 < mean < 60:  # dark page background, not the black root or the white view
            return t - start, rss, pss
    return None, rss, pss


def stripped_size(path):
    with tempfile.TemporaryDirectory() as d:
        copy = os.path.join(d, "exe")
        shutil.copy(path, copy)
        subprocess.run(["strip", copy], check=True)
        return os.path.getsize(copy)


def measure(name, argv):
    times, rsss, psss = [], [], []
    for _ in range(RUNS):
        t, rss, pss = first_render(argv)
        if t is not None:
            times.append(t)
        rsss.append(rss)
        psss.append(pss)
    med = statistics.median(times) if times else float("nan")
    print(f"{name:14} first render {med * 1000:7.0f} ms (median of {len(times)})   "
          f"RSS {statistics.median(rsss):6.1f} MiB   PSS {statistics.median(psss):6.1f} MiB")
    return med, statistics.median(rsss), statistics.median(psss)


def main():
    server = serve_dist()
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    app = measure("kestrova", [APP])
    mini = measure("MiniBrowser", [MINIBROWSER, url])
    print(f"ratio (app / MiniBrowser): time {app[0] / mini[0]:.2f}  RSS {app[1] / mini[1]:.2f}  PSS {app[2] / mini[2]:.2f}")
    print(f"stripped executable: {stripped_size(APP) / 1e6:.2f} MB")
    server.shutdown()


if __name__ == "__main__":
    main()
