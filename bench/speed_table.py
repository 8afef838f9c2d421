#!/usr/bin/env python3
"""The speed table: zlas, zlar and the linker against their peers, in one run.

Every row times our side against one or more peers on the same input, paired:
each run times every command of the row once, in an order that alternates
from run to run, and the ratio ours / peer is taken within the run. A row
prints the median wall and processor time of each side and the ratio's min,
median and max over the runs (of wall time, as the table states it, and of
processor time, steadier on a busy machine), and the peak resident size of our side (as `/usr/bin/time -v`
reports it, "Maximum resident set size"; for a script, the largest of its
processes). A row whose peers are slow runs fewer times (at least 3), so
that no row takes much more than a minute and a half.

Before anything is timed, each row's output is checked: the generated
sources give the same bytes as z80asm's (and sdasz80 + sdldz80's), and every
link takes the modules it must and ends with status 0.

    bench/speed_table.py [--build DIR] [--runs N] [--rows NAME,...] [--list]

DIR is a build directory of this tree holding asm/zlas, librarian/zlar and
linker (default: build-release, build-bench, else build). The peers come from
Debian: z80asm, and sdasz80, sdar and sdldz80 from sdcc; `cat` of the inputs
is the reading floor. The inputs are written by the generators beside this
script (gen_big_source.awk, gen_macro_source.awk, gen_modules.awk); the
realistic row assembles the runtime library and the examples of this tree.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.dirname(HERE)


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def run_checked(argv, cwd, stdout=None):
    """Runs a command of a row's preparation; any failure ends the bench."""
    result = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE if stdout is None else stdout,
                            stderr=subprocess.PIPE, text=stdout is None)
    if result.returncode != 0:
        fail(f"{' '.join(argv)} (in {cwd}) failed with status {result.returncode}:\n"
             f"{result.stdout or ''}{result.stderr.decode() if isinstance(result.stderr, bytes) else result.stderr}")
    return result.stdout


def generate(awk_script, cwd, out_name=None, **variables):
    argv = ["awk"]
    for name, value in variables.items():
        argv += ["-v", f"{name}={value}"]
    argv += ["-f", os.path.join(HERE, awk_script)]
    if out_name is None:
        run_checked(argv, cwd)
    else:
        with open(os.path.join(cwd, out_name), "wb") as out:
            run_checked(argv, cwd, stdout=out)


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def write_script(path, lines):
    with open(path, "w") as f:
        f.write("set -e\n" + "\n".join(lines) + "\n")


def time_once(argv, cwd):
    """Wall time and processor time (user and system, of the process and all
    it waited for) in seconds of one run."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        actions = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
        old = os.getcwd()
        os.chdir(cwd)
        try:
            start = time.perf_counter()
            pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
            _, status, usage = os.wait4(pid, 0)
            elapsed = time.perf_counter() - start
        finally:
            os.chdir(old)
    finally:
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        fail(f"{' '.join(argv[:4])} ... failed while timed (status {os.waitstatus_to_exitcode(status)})")
    return elapsed, usage.ru_utime + usage.ru_stime


def peak_memory(argv, cwd):
    """Peak resident size in KB, as /usr/bin/time -v reports it (the largest
    of a script's processes). Measured apart from the timing: a process
    spawned from this one would count this one's size as its own."""
    with tempfile.NamedTemporaryFile() as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name] + argv, cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        return int(open(out.name).read().split()[-1])


class Row:
    def __init__(self, name, work, ours, peers, cwd):
        self.name = name    # the row's key
        self.work = work    # what is timed, as the table says it
        self.ours = ours    # argv
        self.peers = peers  # [(label, argv)]
        self.cwd = cwd


BUDGET = 90.0  # seconds a row may take; a row of slow peers runs fewer times, at least 3


def measure(row, runs):
    commands = [("ours", row.ours)] + row.peers
    times = {label: [] for label, _ in commands}
    warm = {label: time_once(argv, row.cwd) for label, argv in commands}  # one warm-up run each
    total = sum(wall for wall, _ in warm.values())
    runs = max(3, min(runs, int(BUDGET / max(total, 1e-6))))
    if total > 1.0:
        # Runs of seconds gain nothing from a warm cache: the warm-up counts.
        for label in warm:
            times[label].append(warm[label])
        runs -= 1
    for i in range(runs):
        order = commands if i % 2 == 0 else list(reversed(commands))
        for label, argv in order:
            times[label].append(time_once(argv, row.cwd))
    peak = max(peak_memory(row.ours, row.cwd) for _ in range(3))
    return times, peak


def fmt_time(seconds):
    return f"{seconds * 1000:8.1f} ms" if seconds < 10 else f"{seconds:8.2f} s "


def medians(samples):
    return (f"wall {fmt_time(statistics.median(w for w, _ in samples))}"
            f"  cpu {fmt_time(statistics.median(c for _, c in samples))}")


def ratios(ours, theirs, index):
    r = sorted(o[index] / max(t[index], 1e-9) for o, t in zip(ours, theirs))
    return f"{r[0]:6.3f} {statistics.median(r):6.3f} {r[-1]:6.3f}"


def report(row, times, peak):
    # The wall-time ratio is the one the table states; the processor-time
    # ratio is the steadier one on a machine that is busy with other work.
    ours = times["ours"]
    print(f"{row.work} ({len(ours)} runs)")
    print(f"  {'ours':24} median {medians(ours)}   peak {peak / 1024:.1f} MB")
    for label, _ in row.peers:
        theirs = times[label]
        print(f"  {label:24} median {medians(theirs)}")
        print(f"  {'':24} ratio min/median/max: wall {ratios(ours, theirs, 0)}   cpu {ratios(ours, theirs, 1)}")
    sys.stdout.flush()


# --- the rows ------------------------------------------------------------------


class Tools:
    def __init__(self, build):
        self.zlas = os.path.join(build, "asm", "zlas")
        self.zlar = os.path.join(build, "librarian", "zlar")
        self.linker = os.path.join(build, "linker")


def big_source_rows(tools, work):
    d = os.path.join(work, "big")
    os.makedirs(d)
    rows = []
    # A module holds at most 65,535 bytes: 100,000 lines keep the code of
    # every second block, 1,000,000 lines that of every twelfth.
    for blocks, key, every in ((5000, "100k", 2), (500, "10k", 1)):
        generate("gen_big_source.awk", d, f"big{key}.asm", blocks=blocks, code_every=every)
        generate("gen_big_source.awk", d, f"big{key}.s", blocks=blocks, code_every=every, dialect="sdas")
        run_checked([tools.zlas, "--z80", "-o", f"big{key}.o", f"big{key}.asm"], d)
        run_checked([tools.linker, "-o", f"big{key}.bin", f"big{key}.o"], d)
        run_checked(["z80asm", "-o", f"ref{key}.bin", f"big{key}.asm"], d)
        run_checked(["sdasz80", "-o", f"big{key}.rel", f"big{key}.s"], d)
        run_checked(["sdldz80", "-n", "-i", f"sd{key}.ihx", f"big{key}.rel"], d)
        run_checked(["objcopy", "-I", "ihex", "-O", "binary", f"sd{key}.ihx", f"sd{key}.bin"], d)
        if not same_bytes(os.path.join(d, f"big{key}.bin"), os.path.join(d, f"ref{key}.bin")):
            fail(f"zlas and z80asm disagree on big{key}.asm")
        if not same_bytes(os.path.join(d, f"sd{key}.bin"), os.path.join(d, f"ref{key}.bin")):
            fail(f"sdasz80 and z80asm disagree on big{key}")
    zlas100k = [tools.zlas, "--z80", "-o", "big100k.o", "big100k.asm"]
    rows.append(Row("asm100k", "assemble 100,000 generated lines", zlas100k,
                    [("z80asm", ["z80asm", "-o", "ref100k.bin", "big100k.asm"]),
                     ("sdasz80", ["sdasz80", "-o", "big100k.rel", "big100k.s"])], d))
    rows.append(Row("asm10k", "assemble 10,000 lines", [tools.zlas, "--z80", "-o", "big10k.o", "big10k.asm"],
                    [("sdasz80", ["sdasz80", "-o", "big10k.rel", "big10k.s"])], d))
    generate("gen_big_source.awk", d, "big1m.asm", blocks=50000, code_every=12)
    run_checked([tools.zlas, "--z80", "-o", "big1m.o", "big1m.asm"], d)
    rows.append(Row("asm1m", "assemble 1,000,000 lines", [tools.zlas, "--z80", "-o", "big1m.o", "big1m.asm"],
                    [("cat of the source", ["cat", "big1m.asm"])], d))
    return rows


def macro_rows(tools, work):
    d = os.path.join(work, "macro")
    os.makedirs(d)
    rows = []
    for blocks, key, text in ((500, "5k", "5,000"), (2500, "25k", "25,000")):
        generate("gen_macro_source.awk", d, f"mac{key}.asm", blocks=blocks)
        generate("gen_macro_source.awk", d, f"mac{key}.z", blocks=blocks, dialect="z80asm")
        run_checked([tools.zlas, "--z80", "-o", f"mac{key}.o", f"mac{key}.asm"], d)
        run_checked([tools.linker, "-o", f"mac{key}.bin", f"mac{key}.o"], d)
        run_checked(["z80asm", "-o", f"ref{key}.bin", f"mac{key}.z"], d)
        if not same_bytes(os.path.join(d, f"mac{key}.bin"), os.path.join(d, f"ref{key}.bin")):
            fail(f"zlas and z80asm disagree on mac{key}")
        rows.append(Row(f"macro{key}", f"macro-heavy source, {text} lines (macros, LOCAL, REPT, IRP)",
                        [tools.zlas, "--z80", "-o", f"mac{key}.o", f"mac{key}.asm"],
                        [("z80asm", ["z80asm", "-o", f"ref{key}.bin", f"mac{key}.z"])], d))
    return rows


def module_set(tools, work, name, modules, small):
    """A program of `modules` generated modules, assembled by zlas; the
    library lib.lib holds every module but the first (which calls into it)."""
    d = os.path.join(work, name)
    os.makedirs(d)
    generate("gen_modules.awk", d, None, modules=modules, small=small)
    sources = sorted(f for f in os.listdir(d) if f.endswith(".asm"))
    for s in sources:
        run_checked([tools.zlas, "--z80", s], d)
    objects = [s[:-4] + ".o" for s in sources]
    run_checked([tools.zlar, "r", "lib.lib"] + objects[1:], d)
    return d, objects


def check_link(tools, d, argv, modules):
    out = run_checked([tools.linker] + argv, d)
    # Every module is taken: the summary's code size is the modules' sum,
    # which the named link (every object file on the command line) gives too.
    named = run_checked([tools.linker, "-o", "check.com"] + sorted(
        f for f in os.listdir(d) if f.endswith(".o") and f.startswith("m")), d)
    summary = [line for line in out.splitlines() if line.startswith("Base:")]
    if not summary or summary != [line for line in named.splitlines() if line.startswith("Base:")]:
        fail(f"the link in {d} did not take its {modules} modules:\n{out}")


def link_rows(tools, work):
    rows = []
    d, objects = module_set(tools, work, "mods1000", 1000, 0)
    check_link(tools, d, ["-o", "prog.com", objects[0], "lib.lib"], 1000)
    rows.append(Row("lib1000", "link 1,000 modules through a library",
                    [tools.linker, "-o", "prog.com", objects[0], "lib.lib"],
                    [("cat of the inputs", ["cat", objects[0], "lib.lib"])], d))
    rows.append(Row("named1000", "link 1,000 modules, all named",
                    [tools.linker, "-o", "prog.com"] + objects, [("cat of the inputs", ["cat"] + objects)], d))
    d5, objects5 = module_set(tools, work, "mods5000", 5000, 1)
    check_link(tools, d5, ["-o", "prog.com", objects5[0], "lib.lib"], 5000)
    rows.append(Row("lib5000", "link 5,000 modules through a library",
                    [tools.linker, "-o", "prog.com", objects5[0], "lib.lib"],
                    [("cat of the inputs", ["cat", objects5[0], "lib.lib"])], d5))
    return rows


def build_rows(tools, work):
    """Assemble, archive and link 1,000 modules: zlas in one run over the
    1,000 sources, as a batch rule of make runs it, and once per source;
    sdasz80 once per source, as it takes one source a run."""
    d = os.path.join(work, "build1000")
    os.makedirs(d)
    generate("gen_modules.awk", d, None, modules=1000)
    asm = sorted(f for f in os.listdir(d) if f.endswith(".asm"))
    rest = ["rm -f lib.lib", f'"{tools.zlar}" r lib.lib ' + " ".join(s[:-4] + ".o" for s in asm[1:]),
            f'"{tools.linker}" -o prog.com m0000.o lib.lib']
    write_script(os.path.join(d, "ours.sh"), [f'"{tools.zlas}" --z80 ' + " ".join(asm)] + rest)
    write_script(os.path.join(d, "ours_each.sh"), [f'"{tools.zlas}" --z80 {s}' for s in asm] + rest)
    s_files = sorted(f for f in os.listdir(d) if f.endswith(".s"))
    theirs = [f"sdasz80 -o {s}" for s in s_files]
    theirs += ["rm -f lib.a", "sdar -rc lib.a " + " ".join(s[:-2] + ".rel" for s in s_files[1:]),
               "sdldz80 -n -i prog.ihx m0000.rel -k . -l lib.a"]
    write_script(os.path.join(d, "theirs.sh"), theirs)
    run_checked(["bash", "ours_each.sh"], d)
    each = {o: open(os.path.join(d, o), "rb").read() for o in (s[:-4] + ".o" for s in asm)}
    run_checked(["bash", "ours.sh"], d)
    for name, data in each.items():
        if open(os.path.join(d, name), "rb").read() != data:
            fail(f"zlas over all the sources and zlas once per source disagree on {name}")
    run_checked(["bash", "theirs.sh"], d)
    check_link(tools, d, ["-o", "prog.com", "m0000.o", "lib.lib"], 1000)
    peer = ("sdasz80 (a run per source) + sdar + sdldz80", ["bash", "theirs.sh"])
    return [Row("build1000", "assemble + archive + link 1,000 modules, zlas in one run", ["bash", "ours.sh"],
                [peer], d),
            Row("build1000each", "assemble + archive + link 1,000 modules, zlas once per source",
                ["bash", "ours_each.sh"], [peer], d)]


def realistic_rows(tools, work):
    """The runtime library and the examples of this tree: every source
    assembled, the libraries made, the programs linked."""
    d = os.path.join(work, "real")
    os.makedirs(d)
    runtime = os.path.join(TREE, "runtime")
    examples = os.path.join(TREE, "examples")
    rt_sources = sorted(f for f in os.listdir(runtime) if f.endswith(".asm"))
    lines, sources = [], []

    def assemble(path, obj):
        lines.append(f'"{tools.zlas}" -o {obj} "{path}"')
        sources.append(path)

    for s in rt_sources:
        assemble(os.path.join(runtime, s), "rt_" + s[:-4] + ".o")
    modules = " ".join("rt_" + s[:-4] + ".o" for s in rt_sources if s != "start.asm")
    lines += ["rm -f rt.lib", f'"{tools.zlar}" --reorder r rt.lib {modules}']
    programs = {"hello": (["main", "print", "message"], ["exit", "getc"]), "sort": (["main", "sort"], ["putdec", "putc"])}
    for program, (mods, libmods) in programs.items():
        for m in mods:
            assemble(os.path.join(examples, program, m + ".asm"), f"{program}_{m}.o")
        for m in libmods:
            assemble(os.path.join(examples, program, "lib", m + ".asm"), f"{program}_lib_{m}.o")
        lines += [f"rm -f {program}.lib",
                  f'"{tools.zlar}" r {program}.lib ' + " ".join(f"{program}_lib_{m}.o" for m in libmods),
                  f'"{tools.linker}" -t -o {program}.com ' + " ".join(f"{program}_{m}.o" for m in mods) +
                  f" {program}.lib"]
    assemble(os.path.join(examples, "sumprod", "main.asm"), "sumprod_main.o")
    lines.append(f'CLIB80=./ "{tools.linker}" -t -o sumprod.com rt_start.o sumprod_main.o -lrt')
    write_script(os.path.join(d, "ours.sh"), lines)
    run_checked(["bash", "ours.sh"], d)
    return [Row("real", f"the runtime library and the examples: {len(sources)} sources assembled, "
                "3 libraries, 3 programs linked", ["bash", "ours.sh"],
                [("cat of the sources", ["cat"] + sources)], d)]


def main():
    parser = argparse.ArgumentParser(description="The speed table against the peers, in one run.")
    parser.add_argument("--build", help="build directory of this tree")
    parser.add_argument("--runs", type=int, default=15, help="paired runs per row (default 15)")
    parser.add_argument("--rows", help="only these rows, by name (see --list)")
    parser.add_argument("--list", action="store_true", help="list the rows' names")
    args = parser.parse_args()

    makers = [(big_source_rows, ["asm100k", "asm10k", "asm1m"]), (macro_rows, ["macro5k", "macro25k"]),
              (build_rows, ["build1000", "build1000each"]), (link_rows, ["lib1000", "named1000", "lib5000"]),
              (realistic_rows, ["real"])]
    names = [name for _, row_names in makers for name in row_names]
    if args.list:
        print("\n".join(names))
        return
    wanted = set(args.rows.split(",")) if args.rows else set(names)
    unknown = wanted - set(names)
    if unknown:
        fail(f"no such row: {', '.join(sorted(unknown))} (rows: {', '.join(names)})")

    build = args.build
    if not build:
        for candidate in ("build-release", "build-bench", "build"):
            if os.access(os.path.join(TREE, candidate, "linker"), os.X_OK):
                build = os.path.join(TREE, candidate)
                break
    if not build:
        fail("no build directory found; give one with --build")
    tools = Tools(os.path.abspath(build))
    for program in (tools.zlas, tools.zlar, tools.linker):
        if not os.access(program, os.X_OK):
            fail(f"{program} not found; give the build directory with --build")
    for peer, package in (("/usr/bin/time", "time"), ("z80asm", "z80asm"), ("sdasz80", "sdcc"), ("sdar", "sdcc"), ("sdldz80", "sdcc"),
                          ("objcopy", "binutils"), ("awk", "gawk or mawk")):
        if not shutil.which(peer):
            fail(f"{peer} not found (Debian package {package})")

    print(f"build {tools.linker[:-len('/linker')]}, {args.runs} paired runs a row; ratio = ours / peer")
    with tempfile.TemporaryDirectory(prefix="z80link-speed-") as work:
        for make, row_names in makers:
            if wanted.isdisjoint(row_names):
                continue
            for row in make(tools, work):
                if row.name in wanted:
                    report(row, *measure(row, args.runs))


if __name__ == "__main__":
    main()
