#!/usr/bin/env bash
# The figures a user of signview cares about, measured on the real program
# and printed as a markdown table (with the machine it ran on):
#
#   - CPU use over a window of SECONDS (default 30) with a static 240 x 20 x 4
#     colour text, a flashing text and a scrolling text, in % of one core,
#     from the process's own CPU time (utime + stime in /proc/PID/stat), so
#     other load on the machine does not count;
#   - time from start to the first painted tick (the --snapshot file
#     appears), several starts;
#   - resident memory (VmRSS, and the peak VmHWM) after those runs;
#   - time from a packet's arrival to the tick that shows it (/state.json
#     polled every millisecond), many samples;
#   - time from the stop (SIGTERM: the main window closed as the user
#     closes it, or the headless run ended) to the end of the process, with
#     the settings unchanged and changed, several runs each.
#
# Builds nothing: give it a build folder that holds signview, e.g.
#
#   cmake --build build --target signview
#   bench/figures.sh build [SECONDS]
set -euo pipefail

build=${1:?usage: bench/figures.sh BUILD_DIR [SECONDS]}
seconds=${2:-30}
signview=$(cd "$build/bin" && pwd)/signview
[[ -x $signview ]] || { echo "figures.sh: $signview is missing; build it first" >&2; exit 2; }

exec python3 - "$signview" "$seconds" <<'PYTHON'
import http.client, json, os, random, re, shutil, socket, statistics, subprocess, sys, tempfile, time

signview, seconds = sys.argv[1], float(sys.argv[2])
work = tempfile.mkdtemp(prefix="signview-figures-")
ticks_per_second = os.sysconf("SC_CLK_TCK")
BIG = ["--columns", "240", "--lines", "20", "--rows", "4", "--color", "on"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Sign:
    """signview --headless on a fresh settings file and a free port."""

    def __init__(self, extra, http=True):
        self.port = free_port()
        settings = os.path.join(work, "signview-%d.INI" % self.port)
        args = [signview, "--headless", "--port", str(self.port), "--settings", settings] + extra
        if http:
            args += ["--http", "0"]
        self.out = open(os.path.join(work, "out-%d.txt" % self.port), "wb")
        self.started = time.monotonic()
        self.process = subprocess.Popen(args, stdout=self.out, stderr=subprocess.PIPE)
        line = self.process.stderr.readline().decode()
        match = re.search(r"the sign on http://[^:]+:(\d+)/", line)
        self.http = int(match.group(1)) if match else None
        if http and not self.http:
            sys.exit("signview did not start: " + line)

    def state(self):
        connection = http.client.HTTPConnection("127.0.0.1", self.http, timeout=10)
        connection.request("GET", "/state.json")
        body = connection.getresponse().read()
        connection.close()
        return json.loads(body)

    def send(self, payload):
        with socket.create_connection(("127.0.0.1", self.port)) as s:
            s.sendall(b"\x02\xff" + payload + b"\x03")
            s.shutdown(socket.SHUT_WR)
            s.recv(16)  # the sign closes once it has taken the packet

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.process.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / ticks_per_second

    def memory_mb(self, key):
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1]) / 1024

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.out.close()


def cpu_percent(sign, payload):
    if payload:
        sign.send(payload)
    time.sleep(3)  # the text laid out, a moving section started
    before, start = sign.cpu_seconds(), time.monotonic()
    time.sleep(seconds)
    return 100 * (sign.cpu_seconds() - before) / (time.monotonic() - start)


def row(figure, value, target, met):
    print("| %s | %s | %s | %s |" % (figure, value, target, "" if met is None else ("met" if met else "MISSED")))


# Texts on the largest display: every ink colour on each of the four rows.
static = b"$C1Red text $C2green text$CR$C3Yellow text$CR$C1Red $C2and $C3more$CR$C2Fourth row"
flashing = b"$F1$C1Flashing red$F0 $C2steady$CR$C3Yellow $F1flash$F0$CR$C1Third$CR$C2Fourth"
scrolling = b"$C2$MScrolling text across the sign, one column at a time$CR$C1Steady$CR$C3Row three$CR$C1Four"

results = []
sign = Sign(BIG, http=True)
cpu = {}
for name, payload in (("static", static), ("flashing", flashing), ("scrolling", scrolling)):
    cpu[name] = cpu_percent(sign, payload)
rss, hwm = sign.memory_mb("VmRSS"), sign.memory_mb("VmHWM")

# Arrival to the tick that shows it: a new text at a random moment of the
# tick, then /state.json every millisecond until it shows.
sign.send(b"$0")
delays = []
for i in range(int(os.environ.get("FIGURE_SAMPLES", "200"))):
    time.sleep(random.uniform(0, 0.1))
    text = b"Sample %d" % i
    expected = " ".join("%02X" % b for b in text + b"\x03")
    sent = time.monotonic()
    sign.send(text)
    while sign.state()["text"]["hex"] != expected:
        time.sleep(0.001)
    delays.append(1000 * (time.monotonic() - sent))
sign.stop()

# The PNG snapshot rewritten every tick costs only when asked for.
snap = Sign(BIG + ["--snapshot", os.path.join(work, "cpu.png")], http=False)
cpu_snapshot = cpu_percent(snap, static)
snap.stop()

# Start to the first painted tick: until the snapshot file appears.
starts = []
for i in range(int(os.environ.get("FIGURE_STARTS", "10"))):
    png = os.path.join(work, "start-%d.png" % i)
    s = Sign(BIG + ["--snapshot", png], http=False)
    while not os.path.exists(png):
        time.sleep(0.001)
    starts.append(1000 * (time.monotonic() - s.started))
    s.stop()

# Stop to exit: SIGTERM closes the main window as its close box does (the
# settings written, the engine and its threads joined, Qt torn down). The
# windowed program runs on Qt's offscreen platform here, so no display is
# needed. "changed" alternates the column count, so every close writes the
# file; "unchanged" writes the same settings as the run before.
def exit_times(extra_of_run, windowed):
    times = []
    settings = os.path.join(work, "exit-%s.INI" % ("win" if windowed else "headless"))
    for i in range(int(os.environ.get("FIGURE_EXITS", "10"))):
        port = free_port()
        args = [signview, "--port", str(port), "--settings", settings] + extra_of_run(i)
        env = dict(os.environ)
        if windowed:
            env["QT_QPA_PLATFORM"] = "offscreen"
        else:
            args.insert(1, "--headless")
        p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        until = time.monotonic() + 30
        while time.monotonic() < until:  # listening: the program is up
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.01)
        time.sleep(0.5 + random.uniform(0, 0.1))  # ticks running, at any point of a tick
        stopped = time.monotonic()
        p.terminate()
        p.wait(timeout=30)
        times.append(1000 * (time.monotonic() - stopped))
    return times

same = lambda i: []
alternating = lambda i: ["--columns", "120" if i % 2 else "96"]
exits = {
    "headless, settings unchanged": exit_times(same, False),
    "headless, settings changed": exit_times(alternating, False),
    "windows (offscreen), settings unchanged": exit_times(lambda i: [], True),
}

shutil.rmtree(work)

def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "unknown"

with open("/proc/meminfo") as f:
    memory_gb = int(f.readline().split()[1]) / 1024 / 1024
print("Machine: %d cores (`nproc`), %s, %.1f GB memory, load average %s at the end."
      % (os.cpu_count(), cpu_model(), memory_gb, " ".join(open("/proc/loadavg").read().split()[:3])))
print()
print("| Figure | Value | Target | |")
print("|---|---|---|---|")
row("CPU, static 240 × 20 × 4 colour text, %g s" % seconds, "%.2f %% of one core" % cpu["static"], "≤ 1 %", cpu["static"] <= 1)
row("CPU, flashing text", "%.2f %%" % cpu["flashing"], "≤ 1 %", cpu["flashing"] <= 1)
row("CPU, scrolling text", "%.2f %%" % cpu["scrolling"], "≤ 3 %", cpu["scrolling"] <= 3)
row("CPU, static text with `--snapshot` (a PNG every tick)", "%.2f %%" % cpu_snapshot, "", None)
row("Start to the first painted tick (%d starts)" % len(starts),
    "median %.0f ms, max %.0f ms" % (statistics.median(starts), max(starts)), "< 300 ms", max(starts) < 300)
row("Resident memory after the runs above", "%.1f MB (peak %.1f MB)" % (rss, hwm), "< 80 MB", hwm < 80)
# One tick: its work (about 0.1 ms here) and a 100 ms sleep. Judged with
# 5 ms for the work of two ticks, two hand-offs to the main thread and the
# 1 ms polling step.
row("Packet arrival to the tick that shows it (%d samples)" % len(delays),
    "median %.0f ms, max %.0f ms" % (statistics.median(delays), max(delays)),
    "≤ 100 ms + the tick's work", max(delays) <= 105)
for name, times in exits.items():
    row("Stop to exit, %s (%d runs)" % (name, len(times)),
        "median %.0f ms, max %.0f ms" % (statistics.median(times), max(times)), "< 500 ms",
        max(times) < 500)
PYTHON
