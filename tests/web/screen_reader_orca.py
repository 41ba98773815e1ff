#!/usr/bin/python3
"""What a real screen reader says of the page: Orca, with speech-dispatcher
and espeak-ng's Japanese voice, reading the page in a browser over AT-SPI.

    screen_reader_orca.py ENGINE SITE_DIR LOCUS WORK_DIR BROWSER

ENGINE is firefox or chromium, SITE_DIR the web-test build's site, LOCUS
the native program (for the points a pass stores), BROWSER the browser's
executable. Everything it needs it starts itself and stops by process id:
an Xvfb display, a session bus, the accessibility bus, speech-dispatcher
(its speech written to a file), Orca (its debug log in WORK_DIR) and the
browser, which opens the page served on 127.0.0.1. The keys are real key
presses of the X server (xdotool, through XTest), which Orca hears as a
person's. Each stage's speech is read from Orca's log and checked: the menu
at each load, whole and in order; the prompt; the answers; the pause and
the end prompt; the end's text; the figure's description with the points
the lesson stored; and never a character left over on the screen; then, in
Firefox, ten reloads. Exits with
77, which CTest counts as skipped, where Orca is missing.
"""

import functools
import http.server
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

SkipStatus = 77
Seed = 5
Speed = 10
# How long a stage may take to be spoken: a real browser, a real screen
# reader, a real speech server, all on a busy machine.
StageTimeoutS = 30
# Orca's log lines of what it spoke: the text in quotes, then the voice.
SpeechLine = re.compile(r"SPEECH OUTPUT: '(.*?)'(?:\{| voice=|$)", re.S | re.M)
# Orca as this test runs it: its debug log, which it writes through a
# buffer, written a line at a time, so that each stage's speech can be read
# as it comes; and blind to the Orcas of other displays (it looks for them
# by name among the user's processes, and would refuse to start), so that
# runs side by side keep to their own displays.
OrcaLauncher = """
import builtins, runpy, sys
plain_open = builtins.open
def line_open(file, mode="r", buffering=-1, *args, **options):
    if file == sys.argv[-1] and "w" in mode:
        buffering = 1
    return plain_open(file, mode, buffering, *args, **options)
builtins.open = line_open
launcher = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")
launcher["main"].__globals__["otherOrcas"] = lambda: []
sys.exit(launcher["main"]())
"""

MenuRows = [
    "１．２点から等しい距離にある点の集合",
    "２．２直線から等しい距離にある点の集合",
    "１または２の番号を入力して下さい。",
]
DistancePrompt = re.compile(r"距離を入力して下さい。（[^）]+）\s*デモ＝０?")
PressEnter = "エンターキーを押して下さい。"
PauseHint = "一時停止の時は、Ｆ１を押して下さい。"
EndPrompt = "終了しますか。（Ｙ＝１，Ｎ＝９）"
EndedText = "おわりました。もう一度はじめるときは、ページを読み込み直して下さい。"
# The reloads after the passes, each with the whole menu said once and in
# order. Chromium has none: on a busy machine its document's load reaches
# Orca after the page's first live change in a few reloads of a hundred,
# and Orca then drops the menu (as the same text as the last load's menu,
# or when it resets its live regions at the load); the page cannot tell
# when the screen reader has taken the load.
Reloads = {"firefox": 10, "chromium": 0}


def skip(reason):
    print(f"skipped: {reason}")
    sys.exit(SkipStatus)


class Processes:
    """What the test started, each in a process group of its own, stopped by
    its id in the reverse order."""

    def __init__(self, work_dir):
        self.work_dir = work_dir
        self.started = []

    def start(self, name, args, env, **options):
        log = open(os.path.join(self.work_dir, f"{name}.log"), "wb")
        process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True, **options)
        self.started.append((name, process))
        return process

    def stop(self, process):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                return
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        # What the group's leader left behind goes with it.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def stop_all(self):
        for _, process in reversed(self.started):
            self.stop(process)
        self.started = []


def serve(site_dir):
    """The site on 127.0.0.1, on a port of its own."""

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def end_headers(self):
            self.send_header("Cache-Control", "no-cache")
            super().end_headers()

    handler = functools.partial(Quiet, directory=site_dir)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_xvfb(processes, env):
    read_end, write_end = os.pipe()
    processes.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], env, pass_fds=(write_end,))
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                raise RuntimeError("Xvfb ended before it took a display")
            number += chunk
    return f":{number.decode().strip()}"


def start_session_bus(processes, env, work_dir):
    address = f"unix:path={work_dir}/session-bus"
    processes.start("session-bus", ["dbus-daemon", "--session", "--nofork", f"--address={address}"], env)
    wait_for(lambda: os.path.exists(f"{work_dir}/session-bus"), "the session bus")
    return address


def speech_config(work_dir):
    """speech-dispatcher's settings: espeak-ng's Japanese voice through the
    generic module, each utterance's sound written to speech.wav in WORK_DIR
    (there is no sound device), which the test looks at in the end."""
    config = os.path.join(work_dir, "speechd")
    os.makedirs(os.path.join(config, "modules"), exist_ok=True)
    with open(os.path.join(config, "speechd.conf"), "w", encoding="utf-8") as conf:
        conf.write('AddModule "espeak-ng-ja" "sd_generic" "espeak-ng-ja.conf"\n'
                   'DefaultModule espeak-ng-ja\nDefaultLanguage "ja"\nLogLevel 2\n'
                   'AudioOutputMethod "libao"\n')
    with open(os.path.join(config, "modules", "espeak-ng-ja.conf"), "w", encoding="utf-8") as conf:
        conf.write(f'GenericExecuteSynth "printf %s \\\'$DATA\\\' | espeak-ng -v ja --stdin -w {work_dir}/speech.wav"\n'
                   'GenericCmdDependency "espeak-ng"\n'
                   'AddVoice "ja" "MALE1" "ja"\nGenericLanguage "ja" "ja" "utf-8"\n')
    return config


def orca_prefs(work_dir):
    prefs = os.path.join(work_dir, "orca")
    os.makedirs(prefs, exist_ok=True)
    settings = {
        "general": {"enableSpeech": True, "speechServerFactory": "orca.speechdispatcherfactory",
                    "enableKeyEcho": False, "enableEchoByCharacter": False, "enableEchoByWord": False,
                    "enableTutorialMessages": False, "enableSound": False,
                    "onlySpeakDisplayedText": False, "enableMnemonicSpeaking": False},
        "profiles": {"default": {"profile": ["Default", "default"]}},
        "keybindings": {},
        "pronunciations": {},
    }
    with open(os.path.join(prefs, "user-settings.conf"), "w", encoding="utf-8") as conf:
        json.dump(settings, conf)
    return prefs


def firefox_profile(work_dir):
    profile = os.path.join(work_dir, "firefox-profile")
    os.makedirs(profile, exist_ok=True)
    prefs = {
        "accessibility.force_disabled": 0,
        "browser.shell.checkDefaultBrowser": False,
        "browser.startup.homepage_override.mstone": "ignore",
        "browser.aboutwelcome.enabled": False,
        "datareporting.policy.dataSubmissionEnabled": False,
        "toolkit.telemetry.reportingpolicy.firstRun": False,
        "app.update.enabled": False,
        "extensions.update.enabled": False,
        "browser.safebrowsing.malware.enabled": False,
        "browser.safebrowsing.phishing.enabled": False,
        "network.connectivity-service.enabled": False,
        "network.captive-portal-service.enabled": False,
        "browser.newtabpage.enabled": False,
        "browser.sessionstore.resume_from_crash": False,
        # Everything but the page's server goes to a proxy that is not there.
        "network.proxy.type": 1,
        "network.proxy.http": "127.0.0.1",
        "network.proxy.http_port": 9,
        "network.proxy.ssl": "127.0.0.1",
        "network.proxy.ssl_port": 9,
        "network.proxy.no_proxies_on": "127.0.0.1",
        "network.proxy.allow_hijacking_localhost": False,
    }
    with open(os.path.join(profile, "user.js"), "w", encoding="utf-8") as user:
        for name, value in prefs.items():
            user.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
    return profile


def browser_command(engine, browser, work_dir, url):
    if engine == "firefox":
        return [browser, "--no-remote", "--profile", firefox_profile(work_dir), "--new-instance", url]
    # Chromium offers to translate a Japanese page in an alert of its own,
    # which a screen reader reads out over the page's load: it is turned off
    # in the profile. As root (as on CI) Chromium runs only without its
    # sandbox.
    profile = os.path.join(work_dir, "chromium-profile")
    os.makedirs(os.path.join(profile, "Default"), exist_ok=True)
    with open(os.path.join(profile, "Default", "Preferences"), "w", encoding="utf-8") as preferences:
        json.dump({"translate": {"enabled": False}, "translate_blocked_languages": ["ja"]}, preferences)
    return [browser, f"--user-data-dir={profile}", "--no-first-run",
            "--no-default-browser-check", "--disable-extensions", "--disable-gpu",
            "--force-renderer-accessibility", "--disable-background-networking",
            "--disable-component-update", "--disable-features=Translate", "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=127.0.0.1",
            "--password-store=basic", *(["--no-sandbox"] if os.geteuid() == 0 else []), url]


def wait_for(condition, what, timeout_s=StageTimeoutS):
    deadline = time.monotonic() + timeout_s
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out: {what}")
        time.sleep(0.05)


class Speech:
    """What Orca spoke, read from its debug log."""

    def __init__(self, log_path):
        self.log_path = log_path
        self.seen = 0

    def spoken(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                text = log.read()
        except FileNotFoundError:
            return []
        return [match.group(1) for match in SpeechLine.finditer(text)]

    def mark(self):
        self.seen = len(self.spoken())

    def since(self):
        return self.spoken()[self.seen:]

    def until(self, predicate, what):
        """The utterances since the mark, once predicate holds of them."""
        try:
            return wait_for(lambda: self.since() if predicate(self.since()) else None, what)
        except TimeoutError as error:
            raise AssertionError(f"{error}; Orca said since: {self.since()}") from None


def joined(utterances):
    return "\n".join(utterances)


class Run:
    def __init__(self, engine, site_dir, locus, work_dir, browser):
        self.engine = engine
        self.locus = locus
        self.work_dir = work_dir
        self.browser = browser
        self.site_dir = site_dir
        self.processes = Processes(work_dir)
        self.server = None
        self.failures = []

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, stdout=subprocess.PIPE, timeout=30)

    def key(self, *names):
        for name in names:
            self.xdotool("key", "--clearmodifiers", name)

    def check(self, condition, message):
        if not condition:
            self.failures.append(message)
            print(f"FAILED: {message}", flush=True)

    def start(self):
        env = {"PATH": "/usr/bin:/bin", "HOME": os.path.join(self.work_dir, "home"),
               "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "XDG_RUNTIME_DIR": os.path.join(self.work_dir, "run")}
        for folder in (env["HOME"], env["XDG_RUNTIME_DIR"]):
            os.makedirs(folder, mode=0o700, exist_ok=True)
        env["XDG_CONFIG_HOME"] = os.path.join(env["HOME"], ".config")
        env["XDG_DATA_HOME"] = os.path.join(env["HOME"], ".local", "share")
        env["XDG_CACHE_HOME"] = os.path.join(env["HOME"], ".cache")
        env["DISPLAY"] = start_xvfb(self.processes, env)
        env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(self.processes, env, self.work_dir)
        env["GTK_MODULES"] = "gail:atk-bridge"
        env["GNOME_ACCESSIBILITY"] = "1"
        env["NO_AT_BRIDGE"] = "0"
        self.env = env
        self.processes.start("at-spi-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env)
        socket = os.path.join(self.work_dir, "speechd.sock")
        env["SPEECHD_ADDRESS"] = f"unix_socket:{socket}"
        self.processes.start("speech-dispatcher",
                             ["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir",
                              speech_config(self.work_dir), "--communication-method", "unix_socket",
                              "--socket-path", socket, "--log-dir", self.work_dir], env)
        wait_for(lambda: os.path.exists(socket), "speech-dispatcher's socket")
        self.speech = Speech(os.path.join(self.work_dir, "orca-debug.log"))
        self.processes.start("orca", ["/usr/bin/python3", "-c", OrcaLauncher, "--user-prefs",
                                      orca_prefs(self.work_dir), "--debug", "--debug-file", self.speech.log_path], env)
        wait_for(lambda: self.speech.spoken(), "Orca's first words")
        self.server = serve(self.site_dir)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/?seed={Seed}&speed={Speed}"

    def open_browser(self):
        self.speech.mark()
        process = self.processes.start(self.engine, browser_command(self.engine, self.browser, self.work_dir,
                                                                    self.url), self.env)
        pid = str(process.pid)
        window = wait_for(lambda: self.window_of(pid), "the browser's window", 60)
        self.xdotool("windowfocus", "--sync", window)
        return process

    def window_of(self, pid):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", pid], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
        return found[-1] if found else None

    def expect_menu(self, where):
        said = self.speech.until(lambda said: all(row in joined(said) for row in MenuRows), f"{where}: the menu")
        text = joined(said)
        for row in MenuRows:
            self.check(text.count(row) == 1, f"{where}: {row} once, not {text.count(row)} times in {said}")
        places = [text.find(row) for row in MenuRows]
        self.check(places == sorted(places), f"{where}: the menu's rows in order in {said}")
        self.check("読み込み中" not in text, f"{where}: nothing said of the loading in {said}")

    def stage(self, keys, expected, where):
        """Types the keys and waits until every expected phrase is said;
        returns what was said."""
        self.speech.mark()
        self.key(*keys)
        said = self.speech.until(lambda said: all(phrase_in(phrase, joined(said)) for phrase in expected),
                                 f"{where}: {expected}")
        for phrase in expected:
            self.check(phrase_in(phrase, joined(said)), f"{where}: {phrase} in {said}")
        self.check("レッスンの文字" not in joined(said), f"{where}: no region label in {said}")
        return said

    def stored_points(self, keys):
        """The points the lesson stores for the keys, from the native run's
        trace: two for each distance of the two-point lesson, one for each of
        the two-line lesson."""
        trace = os.path.join(self.work_dir, "native-trace.jsonl")
        subprocess.run([self.locus, "--headless", "--seed", str(Seed), "--keys", keys, "--trace", trace],
                       check=True, stdout=subprocess.DEVNULL)
        count = 0
        with open(trace, encoding="utf-8") as lines:
            for line in lines:
                event = json.loads(line)
                if event.get("event") == "stage" and event.get("stage") in ("menu", "two-point", "two-line"):
                    count = 0
                elif event.get("event") == "point":
                    count += 2 if "value" in event else 1
        return count

    def expect_description(self, points, where):
        """Shift+Tab to the toolbar and Tab back to the stage: Orca says its
        name and the figure's description."""
        self.speech.mark()
        self.key("shift+Tab")
        self.speech.until(lambda said: any("音で確かめる" in u for u in said), f"{where}: the toolbar's button")
        self.speech.mark()
        self.key("Tab")
        said = self.speech.until(lambda said: "見つけた点は" in joined(said), f"{where}: the description")
        found = re.findall(r"見つけた点は (\d+) 個です", joined(said))
        self.check(found and int(found[-1]) == points, f"{where}: {points} points in {said}")

    def two_point_pass(self):
        # A distance typed: the answer is said; its construction ends with
        # the request for a key, said without what is left on the row.
        self.stage(["1"], [DistancePrompt], "two-point: the lesson's key")
        for answer in ["9", "7.5", "10"]:
            self.answer(answer, "two-point")
            said = self.stage(["Return"], [PressEnter], f"two-point: the construction of {answer}")
            self.expect_no_leftovers(said, f"two-point: after {answer}")
            self.stage(["Return"], [DistancePrompt], f"two-point: the prompt after {answer}")
        self.expect_description(self.stored_points("19{Enter}{Enter}7.5{Enter}{Enter}10{Enter}{Enter}"),
                                "two-point")
        self.demonstration_and_end("two-point")

    def two_line_pass(self):
        self.stage(["2"], [DistancePrompt], "two-line: the lesson's key")
        for answer in ["5", "3"]:
            self.answer(answer, "two-line")
            said = self.stage(["Return"], [PressEnter], f"two-line: the construction of {answer}")
            self.expect_no_leftovers(said, f"two-line: after {answer}")
            self.stage(["Return"], [DistancePrompt], f"two-line: the prompt after {answer}")
        self.expect_description(self.stored_points("25{Enter}{Enter}3{Enter}{Enter}"), "two-line")
        self.demonstration_and_end("two-line")

    def answer(self, answer, lesson):
        """Types an answer a key at a time, as a pupil who hears each key's
        echo before the next (a screen reader keeps only the newest of the
        changes queued on a live region)."""
        for character in answer:
            self.stage([{".": "period"}.get(character, character)], [Echo(character)],
                       f"{lesson}: {character} of the answer {answer}")

    def demonstration_and_end(self, lesson):
        self.stage(["0", "Return"], [PauseHint], f"{lesson}: the demonstration")
        self.stage(["F1"], [PressEnter], f"{lesson}: the pause")
        self.stage(["Return"], [EndPrompt], f"{lesson}: the end prompt")

    def expect_no_leftovers(self, said, where):
        for utterance in said:
            if PressEnter in utterance:
                before = utterance.split(PressEnter)[0]
                self.check(before == "" or before.endswith("\n") or before.endswith(" "),
                           f"{where}: nothing left over before {PressEnter} in {utterance!r}")

    def run(self):
        try:
            self.start()
            browser = self.open_browser()
            self.expect_menu("the first load")
            self.two_point_pass()
            self.stage(["9"], [MenuRows[0], MenuRows[1]], "back to the menu")
            self.two_line_pass()
            self.stage(["1"], [EndedText], "the end")
            for reload in range(1, Reloads[self.engine] + 1):
                self.speech.mark()
                self.key("F5")
                self.expect_menu(f"reload {reload}")
            self.processes.stop(browser)
            speech = os.path.join(self.work_dir, "speech.wav")
            self.check(os.path.exists(speech) and os.path.getsize(speech) > 44,
                       "espeak-ng's Japanese voice spoke through speech-dispatcher")
        finally:
            if self.server:
                self.server.shutdown()
            self.processes.stop_all()
        return self.failures


def phrase_in(phrase, text):
    if callable(phrase):
        return phrase(text)
    return bool(phrase.search(text)) if isinstance(phrase, re.Pattern) else phrase in text


class Echo:
    """A key of an answer, as the page echoes it: a digit as itself, the
    point in the words of Orca's language."""

    def __init__(self, character):
        self.character = character

    def __call__(self, text):
        return text.strip() != "" and (not self.character.isdigit() or self.character in text)

    def __repr__(self):
        return f"the echo of {self.character}"


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    engine, site_dir, locus, work_dir, browser = sys.argv[1:]
    missing = [tool for tool in ("orca", "speech-dispatcher", "espeak-ng", "Xvfb", "dbus-daemon", "xdotool")
               if shutil.which(tool, path="/usr/bin:/bin") is None]
    if "orca" in missing:
        skip("Orca is not installed (./dev.sh test installs it with the web test's packages)")
    if missing:
        print(f"missing: {' '.join(missing)} (./dev.sh test installs them)", file=sys.stderr)
        return 1
    if not os.path.exists(os.path.join(site_dir, "locus.wasm")):
        print(f"no web build in {site_dir} (the web-test preset's; ./dev.sh test builds it)", file=sys.stderr)
        return 1
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    failures = Run(engine, site_dir, locus, work_dir, browser).run()
    if failures:
        print(f"{len(failures)} checks failed; Orca's log is {work_dir}/orca-debug.log", file=sys.stderr)
        return 1
    print(f"Orca in {engine}: every stage said as the page showed it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
