#!/usr/bin/env bash
# The cost of a wall of signs (signview --headless --wall), measured on the
# real program and printed as a markdown table with the machine it ran on:
#
#   - 100 signs of 240 x 20 x 4, colour, static texts: CPU and resident
#     memory; then the same 100 signs all scrolling: CPU;
#   - 1000 signs of 96 x 10 x 1: start, one packet each (every packet
#     logged on its own sign, counted in /signs.json and shown), CPU and
#     memory while they run; the same for 10,000 signs where the hard limit
#     of open files allows (run it under prlimit --nofile=1024:HARD);
#   - one sign (signview --headless) with a static text: CPU;
#   - intake: 100 signs, each sent 50 packets a second at once for SECONDS:
#     every packet logged and counted on its own sign;
#   - the floor beside them: a process that only sleeps, measured the same
#     way in the same run (what the measurement itself reads as CPU), and
#     how busy the whole machine was (/proc/stat) during each window, since
#     the machine is shared.
#
# CPU is the process's own (utime + stime of /proc/PID/stat) over SECONDS
# (default 30) after the texts are in, in % of one core; memory is VmRSS of
# /proc/PID/status. Builds nothing:
#
#   cmake --build build --target signview
#   bench/wall.sh build [SECONDS]
set -euo pipefail

build=${1:?usage: bench/wall.sh BUILD_DIR [SECONDS]}
seconds=${2:-30}
signview=$(cd "$build/bin" && pwd)/signview
[[ -x $signview ]] || { echo "wall.sh: $signview is missing; build it first" >&2; exit 2; }

exec python3 - "$signview" "$seconds" <<'PYTHON'
import http.client, json, os, re, shutil, socket, subprocess, sys, tempfile, threading, time

signview, seconds = sys.argv[1], float(sys.argv[2])
work = tempfile.mkdtemp(prefix="signview-wall-")
ticks_per_second = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks_per_second


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024


def machine_busy():
    """(busy, total) jiffies of the whole machine."""
    with open("/proc/stat") as f:
        values = [int(v) for v in f.readline().split()[1:]]
    idle = values[3] + values[4]
    return sum(values) - idle, sum(values)


def measure(pid):
    """The process's CPU in % of one core over `seconds`, and the machine's
    busy share in % of all cores during the same window."""
    before, start, (busy0, total0) = cpu_seconds(pid), time.monotonic(), machine_busy()
    time.sleep(seconds)
    busy1, total1 = machine_busy()
    cpu = 100 * (cpu_seconds(pid) - before) / (time.monotonic() - start)
    return cpu, 100 * (busy1 - busy0) / max(1, total1 - total0)


def send(port, payload, wait=True):
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        s.sendall(b"\x02\xff" + payload + b"\x03")
        s.shutdown(socket.SHUT_WR)
        if wait:
            s.recv(16)  # the sign closes once it has taken the packet


class Wall:
    """signview --headless --wall on a wall file of `count` signs of one size,
    each on a free port (Port=0), with the HTTP view."""

    def __init__(self, count, columns, line, rows, color):
        path = os.path.join(work, "wall-%d.INI" % count)
        with open(path, "w") as f:
            for i in range(count):
                f.write("[sign s%d]\nPort=0\nColumns=%d\nLine=%d\nRows=%d\nColor=%d\n"
                        % (i, columns, line, rows, color))
        self.count = count
        self.out = open(os.path.join(work, "out-%d.txt" % count), "wb")
        # signview writes its standard error through a handle of its own;
        # this script reads the file through another, so neither moves the
        # other's offset.
        err_path = os.path.join(work, "err-%d.txt" % count)
        self.err = open(err_path, "wb")
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            [signview, "--headless", "--wall", path, "--http", "0"],
            stdout=self.out, stderr=self.err)
        self.pid = self.process.pid
        while True:
            with open(err_path, "rb") as f:
                text = f.read().decode()
            match = re.search(r"the wall on http://[^:]+:(\d+)/", text)
            if match:
                break
            if self.process.poll() is not None:
                sys.exit("signview did not start: " + text)
            time.sleep(0.05)
        self.start_seconds = time.monotonic() - self.started
        self.http = int(match.group(1))
        # The ports as the wall itself names them.
        self.ports = {sign["name"]: sign["port"] for sign in self.signs()}
        if len(self.ports) != count:
            sys.exit("the wall names %d signs of %d: %s" % (len(self.ports), count, text))

    def signs(self):
        connection = http.client.HTTPConnection("127.0.0.1", self.http, timeout=30)
        connection.request("GET", "/signs.json")
        body = connection.getresponse().read()
        connection.close()
        return json.loads(body)["signs"]

    def send_all(self, payload_of):
        sent = set()
        for name, port in self.ports.items():
            send(port, payload_of(name))
            sent.add(name)
        if len(sent) != self.count:
            sys.exit("sent to %d signs of %d" % (len(sent), self.count))

    def logged(self, what):
        """How many log lines of each sign hold `what`."""
        self.out.flush()
        counts = {}
        with open(self.out.name, "rb") as f:
            for line in f:
                if what in line:
                    name = line.split(b"]", 1)[0][1:].decode()
                    counts[name] = counts.get(name, 0) + 1
        return counts

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=120)
        self.out.close()
        self.err.close()


rows = []


class LivePage:
    """The wall page's WebSocket (/leds), read and thrown away as a browser
    would draw it: counts the binary frames."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.sendall(b"GET /leds HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                          b"Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                          b"Sec-WebSocket-Version: 13\r\n\r\n")
        head = b""
        while b"\r\n\r\n" not in head:
            head += self.sock.recv(1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            sys.exit("no WebSocket: " + head.decode())
        self.frames, self.bytes, self.marks, self.done = 0, 0, [], False
        self.opened = time.monotonic()
        self.reader = threading.Thread(target=self.read)
        self.reader.start()

    def exactly(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise OSError("closed")
            data += chunk
        return data

    def read(self):
        try:
            while True:
                b0, b1 = self.exactly(2)
                n = b1 & 127
                if n == 126:
                    n = int.from_bytes(self.exactly(2), "big")
                elif n == 127:
                    n = int.from_bytes(self.exactly(8), "big")
                payload = self.exactly(n)
                if b0 & 15 == 9:
                    # A ping is answered, as a browser does: a page that
                    # answers none is closed after 30 s.
                    mask = os.urandom(4)
                    self.sock.sendall(bytes([0x8A, 0x80 | len(payload)]) + mask +
                                      bytes(c ^ mask[i % 4] for i, c in enumerate(payload)))
                if b0 & 15 == 2:
                    self.frames += 1
                    self.bytes += n
                    self.marks.append((time.monotonic() - self.opened, self.frames, self.bytes))
        except OSError:
            pass

    def frames_at(self, t):
        return max([f for at, f, b in self.marks if at <= t] or [0])

    def bytes_at(self, t):
        return max([b for at, f, b in self.marks if at <= t] or [0])

    def rate(self, window):
        now = time.monotonic() - self.opened
        return sum(1 for at, f, b in self.marks if at > now - window) / window

    def close(self):
        self.sock.shutdown(socket.SHUT_RDWR)
        self.sock.close()
        self.reader.join()


def row(figure, value, target, met, busy=None):
    noise = "" if busy is None else "%.0f %%" % busy
    rows.append("| %s | %s | %s | %s | %s |" % (
        figure, value, target, "" if met is None else ("met" if met else "MISSED"), noise))


# The floor: a process that only sleeps, read the same way.
floor = subprocess.Popen(["sleep", str(seconds + 5)])
floor_cpu, floor_busy = measure(floor.pid)
floor.wait()
row("floor: a sleeping process", "%.2f %% of a core" % floor_cpu, "", None, floor_busy)

# One sign with a static text.
port = socket.socket()
port.bind(("127.0.0.1", 0))
one_port = port.getsockname()[1]
port.close()
one = subprocess.Popen([signview, "--headless", "--port", str(one_port), "--settings",
                        os.path.join(work, "one.INI"), "--columns", "240", "--lines", "20",
                        "--rows", "4", "--color", "on", "--http", "0"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
one_http = int(re.search(r"the sign on http://[^:]+:(\d+)/", one.stderr.readline().decode()).group(1))
for _ in range(300):
    try:
        send(one_port, b"$C1Static text")
        break
    except OSError:
        time.sleep(0.05)
time.sleep(3)
one_cpu, one_busy = measure(one.pid)
row("1 sign 240 x 20 x 4 colour, static text: CPU", "%.2f %% of a core" % one_cpu, "<= 0.1 %",
    one_cpu <= 0.1, one_busy)

# What a live page cost before pictures were pushed: /display.png asked for
# every 50 ms, as the page did.
polling = threading.Event()


def poll_pictures():
    connection = http.client.HTTPConnection("127.0.0.1", one_http, timeout=10)
    while not polling.is_set():
        started = time.monotonic()
        connection.request("GET", "/display.png")
        connection.getresponse().read()
        time.sleep(max(0, 0.05 - (time.monotonic() - started)))
    connection.close()


poller = threading.Thread(target=poll_pictures)
poller.start()
time.sleep(2)
poll_cpu, poll_busy = measure(one.pid)
polling.set()
poller.join()
one.terminate()
one.wait(timeout=30)
row("1 sign 240 x 20 x 4, static, /display.png polled every 50 ms: CPU",
    "%.2f %% of a core" % poll_cpu, "", None, poll_busy)

# 100 signs of 240 x 20 x 4, colour: static, then scrolling.
static = b"$C1Red text $C2green text$CR$C3Yellow text$CR$C1Red $C2and $C3more$CR$C2Fourth row"
scrolling = (b"$C2$MScrolling text across the sign, one column at a time$CR$C1Steady$CR"
             b"$C3Row three$CR$C1Four")
wall = Wall(100, 5, 2, 3, 1)
wall.send_all(lambda name: static)
time.sleep(5)
cpu, busy = measure(wall.pid)
rss = rss_mb(wall.pid)
row("100 signs 240 x 20 x 4 colour, static: CPU", "%.1f %% of a core" % cpu, "<= 10 %",
    cpu <= 10, busy)
row("100 signs 240 x 20 x 4 colour, static: memory", "%.0f MB" % rss, "<= 400 MB", rss <= 400)
page = LivePage(wall.http)
time.sleep(2)
cpu_page, busy = measure(wall.pid)
row("100 static signs with the wall page open (its WebSocket): CPU",
    "%.1f %% of a core (%d frames, %d kB at opening, %d since)" % (
        cpu_page, page.frames_at(2), page.bytes_at(2) // 1024, page.frames - page.frames_at(2)),
    "less than the polled page", cpu_page - cpu < poll_cpu, busy)
wall.send_all(lambda name: scrolling)
time.sleep(5)
cpu, busy = measure(wall.pid)
row("100 signs 240 x 20 x 4 colour, all scrolling, the wall page open: CPU",
    "%.1f %% of a core (%.0f frames/s to the page)" % (cpu, page.rate(seconds)), "<= 60 %",
    cpu <= 60, busy)
page.close()
time.sleep(2)
cpu, busy = measure(wall.pid)
row("100 signs 240 x 20 x 4 colour, all scrolling, no page: CPU", "%.1f %% of a core" % cpu,
    "<= 60 %", cpu <= 60, busy)
row("100 signs scrolling: memory", "%.0f MB" % rss_mb(wall.pid), "", None)
wall.stop()

def peak_rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024


def small_signs(count, start_target=None, memory_target_mb=None):
    """A wall of `count` signs of 96 x 10 x 1: start, one packet each, then
    CPU and memory while they run static."""
    wall = Wall(count, 0, 0, 0, 0)
    start_seconds = wall.start_seconds
    sent = time.monotonic()
    wall.send_all(lambda name: b"Sign " + name.encode())
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        signs = wall.signs()
        if all(s["packets"] == 1 and s["text"] == "Sign %s\x03" % s["name"] for s in signs):
            break
        time.sleep(0.5)
    taken = time.monotonic() - sent
    shown = sum(1 for s in signs if s["packets"] == 1 and s["text"] == "Sign %s\x03" % s["name"])
    # The log lines reach the standard output in batches: wait for them.
    deadline = time.monotonic() + 60
    while True:
        logged = wall.logged(b"Read String [Hex]:")
        logged_ok = sum(1 for name in wall.ports if logged.get(name) == 1)
        if logged_ok == count or time.monotonic() >= deadline:
            break
        time.sleep(0.5)
    cpu, busy = measure(wall.pid)
    rss, peak = rss_mb(wall.pid), peak_rss_mb(wall.pid)
    row("%d signs 96 x 10 x 1: start (to the start line)" % count, "%.1f s" % start_seconds,
        "" if start_target is None else "<= %.0f s" % start_target,
        None if start_target is None else start_seconds <= start_target)
    row("%d signs: one packet each, logged / counted and shown" % count,
        "%d / %d of %d (all in %.1f s)" % (logged_ok, shown, count, taken), "all",
        logged_ok == count and shown == count)
    row("%d signs running, static: CPU" % count, "%.1f %% of a core" % cpu, "", None, busy)
    row("%d signs running: memory (peak)" % count, "%.0f MB (%.0f MB)" % (rss, peak),
        "" if memory_target_mb is None else "<= %.0f MB" % memory_target_mb,
        None if memory_target_mb is None else peak <= memory_target_mb)
    wall.stop()


# 1000 small signs, one packet each; then 10,000 where the hard limit of
# open files lets signview open a port for each (it raises its soft limit
# to the hard one; run this script under prlimit --nofile=1024:HARD).
small_signs(1000)
import resource
hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
if hard == resource.RLIM_INFINITY or hard >= 10000 + 200:
    small_signs(10000, start_target=10, memory_target_mb=2048)
else:
    row("10000 signs 96 x 10 x 1", "not run: the hard limit of open files is %d" % hard,
        "", None)

# Intake: 100 signs, 50 packets a second each, for `seconds`.
wall = Wall(100, 0, 0, 0, 0)
per_sign = int(50 * seconds)


def sender(ports, results):
    """One process of the senders: to each of its signs in turn, 50 packets
    a second; puts the failures (sign, why) on results."""
    failures = []
    start = time.monotonic()
    for k in range(per_sign):
        delay = start + k / 50 - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        for name, port in ports:
            try:
                send(port, b"%s packet %d" % (name.encode(), k), wait=False)
            except OSError as e:
                failures.append((name, "%s: %s" % (type(e).__name__, e)))
    results.put(failures)


import multiprocessing
names = sorted(wall.ports)
results = multiprocessing.Queue()
processes = [multiprocessing.Process(target=sender, args=([(n, wall.ports[n]) for n in names[i::4]], results))
             for i in range(4)]
began, cpu_before = time.monotonic(), cpu_seconds(wall.pid)
for p in processes:
    p.start()
failures = []
for p in processes:
    failures += results.get()
for p in processes:
    p.join()
took = time.monotonic() - began
cpu = 100 * (cpu_seconds(wall.pid) - cpu_before) / took
deadline = time.monotonic() + 60
while time.monotonic() < deadline:
    counted = {s["name"]: s["packets"] for s in wall.signs()}
    if all(v == per_sign for v in counted.values()):
        break
    time.sleep(0.5)
time.sleep(1)
logged = wall.logged(b"Read String [Hex]:")
sent_total = 100 * per_sign - len(failures)
failed_by_sign = {}
for name, why in failures:
    failed_by_sign[name] = failed_by_sign.get(name, 0) + 1
counted_total = sum(counted.values())
logged_total = sum(logged.values())
# Every packet that was sent (its connection made and its bytes written)
# is counted and logged on its own sign.
every_sign = all(counted.get(n) == per_sign - failed_by_sign.get(n, 0) and
                 logged.get(n, 0) == counted.get(n) for n in names)
row("intake: 100 signs x 50 packets/s for %.0f s (sent in %.1f s)" % (seconds, took),
    "%d sent, %d counted, %d logged, each on its own sign: %s" % (
        sent_total, counted_total, logged_total, "yes" if every_sign else "no"),
    "nothing lost", every_sign)
if failures:
    reasons = {}
    for name, why in failures:
        reasons[why] = reasons.get(why, 0) + 1
    row("intake: sends that failed at the sender", "; ".join(
        "%d x %s" % (n, why) for why, n in sorted(reasons.items(), key=lambda x: -x[1])[:3]),
        "", None)
row("intake: CPU while it lasted", "%.0f %% of a core" % cpu, "", None)
wall.stop()

shutil.rmtree(work)


def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "unknown"


print("Machine: %d cores (`nproc`), %s, load average %s at the end; shared with other work."
      % (os.cpu_count(), cpu_model(), " ".join(open("/proc/loadavg").read().split()[:3])))
print()
print("| Figure | Value | Target | | Machine busy meanwhile |")
print("|---|---|---|---|---|")
for line in rows:
    print(line)
PYTHON
