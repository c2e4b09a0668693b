"""What the by-hand runs of the whole program (bench/e2e, scripts/soak) share: processes that end
with their runner, a private X server, sound server and home folder, loopback listeners, and the
resource figures of a process read from /proc."""
import ctypes
import os
import signal
import socket
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STOP_LIMIT_S = 15  # longest wait for a program to end in order before it is killed
CLK_TCK = os.sysconf("SC_CLK_TCK")
PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024

_libc = ctypes.CDLL(None, use_errno=True)


def die_with_parent(sig):
    """preexec_fn: the child gets `sig` when this script dies, even by SIGKILL."""
    def set_signal():
        _libc.prctl(1, sig)  # PR_SET_PDEATHSIG
    return set_signal


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def now():
    return time.monotonic()


class Children:
    """Every process this run started, stopped in reverse order with bounded waits."""

    def __init__(self, tag):
        self.tag = tag  # names the runner in its messages
        self.procs = []  # (name, Popen, stop signal)

    def start(self, name, argv, stop_signal=signal.SIGTERM, **kw):
        proc = subprocess.Popen(argv, start_new_session=True, preexec_fn=die_with_parent(signal.SIGKILL), **kw)
        self.procs.append((name, proc, stop_signal))
        return proc

    def stop(self, proc, limit=STOP_LIMIT_S):
        for name, p, sig in self.procs:
            if p is proc:
                break
        else:
            return
        if p.poll() is None:
            try:
                p.send_signal(sig)
                p.wait(limit)
            except subprocess.TimeoutExpired:
                print("%s: %s did not end within %d s; killed" % (self.tag, name, limit), file=sys.stderr)
            except ProcessLookupError:
                pass
        # Whatever the process left in its group goes too.
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            pass

    def stop_all(self):
        for _, p, _ in reversed(self.procs):
            self.stop(p)


# --- figures from /proc -----------------------------------------------------------------------

def tree_pids(root_pid):
    """The process and all its living descendants."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                parents.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    pids, todo = [], [root_pid]
    while todo:
        pid = todo.pop()
        pids.append(pid)
        todo.extend(parents.get(pid, []))
    return pids


def tree_cpu_seconds(root_pid):
    """User + system seconds of the tree, the ended children its members waited for included."""
    total = 0
    for pid in tree_pids(root_pid):
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += sum(int(v) for v in fields[11:15])  # utime stime cutime cstime
        except OSError:
            pass
    return total / CLK_TCK


def tree_rss_mb(root_pid):
    total = 0
    for pid in tree_pids(root_pid):
        try:
            with open("/proc/%d/statm" % pid) as f:
                total += int(f.read().split()[1]) * PAGE_KB
        except OSError:
            pass
    return total / 1024


# --- loopback servers -------------------------------------------------------------------------

def listening_on(port):
    wanted = ":%04X" % port
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                for line in f.readlines()[1:]:
                    parts = line.split()
                    if parts[1].endswith(wanted) and parts[3] == "0A":
                        return True
        except OSError:
            pass
    return False


def wait_for_listeners(ports, limit=10):
    # A probing connect would be taken for the publisher: look for the listening socket.
    end = now() + limit
    for port in ports:
        while now() < end and not listening_on(port):
            time.sleep(0.05)


# --- the program's surroundings ---------------------------------------------------------------

class XServer:
    """An Xvfb on a free display; -displayfd tells which once it accepts clients. The pipe stays
    open while the server runs: a server whose write of its number fails gives up."""

    def __init__(self, children, folder, size):
        read_fd, write_fd = os.pipe()
        children.start("Xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size + "x24",
                                "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                       stderr=open(os.path.join(folder, "xvfb.log"), "w"))
        os.close(write_fd)
        self.pipe = read_fd
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_fd, 32)
            if not chunk:
                break
            number += chunk
        self.display = ":" + number.decode().strip()
        if self.display == ":":
            raise SystemExit("%s: Xvfb did not start" % children.tag)

    def close(self):
        if self.pipe is not None:
            os.close(self.pipe)
            self.pipe = None


def private_env(folder, display):
    """The environment of a program with a home of its own inside `folder` on `display`."""
    home = os.path.join(folder, "home")
    env = dict(os.environ, DISPLAY=display, HOME=home,
               XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_RUNTIME_DIR=os.path.join(home, "run"), KV_SERVICE_DIR=folder)
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    env.pop("QT_QPA_PLATFORM", None)
    return env


def start_sound_server(env):
    """A private PulseAudio; its address goes into `env`."""
    out = subprocess.run([os.path.join(ROOT, "scripts", "services", "pulseaudio"), "start"], env=env,
                         capture_output=True, text=True, timeout=30).stdout
    for word in out.replace("export", "").split():
        key, _, value = word.partition("=")
        env[key] = value


def stop_sound_server(folder):
    subprocess.run([os.path.join(ROOT, "scripts", "services", "pulseaudio"), "stop"],
                   env=dict(os.environ, KV_SERVICE_DIR=folder), timeout=20)


def prepare_kestrava_home(env, project):
    """The workspace reopens the last project: the user's store names this one. The sound server
    gets the pipe source that kestrava feeds as its virtual microphone."""
    store = os.path.join(env["XDG_CONFIG_HOME"], "Kestrava")
    os.makedirs(store, exist_ok=True)
    with open(os.path.join(store, "registry"), "w") as f:
        f.write("Kestrava registry 1\nsz Last%%20Project %s\n" % project.replace("%", "%25"))
    subprocess.run([os.path.join(ROOT, "scripts", "kestrava-devcon"), "install", "package.inf", "KestravaAudio"],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)


def kestrava_log(env):
    return os.path.join(env["XDG_DATA_HOME"], "Kestrava", "kestrava.log")


def kestrava_recordings(env):
    return os.path.join(env["HOME"], "Videos", "Kestrava")
