#!/usr/bin/env python3
"""SDCC 4.2's own regression suite, each case built with zlcc and with SDCC's
own chain (sdcc, sdldz80, z80.lib, the CP/M start-up and console routines of
bench/sdcc_cpm/), both run on the
emulated machine of the tests; prints the figures and fails when a case that
passes on SDCC's chain fails on ours.

The suite comes from Debian's source package, fetched at run time with
apt-get source through a deb-src entry of its own (the system's apt setup is
left alone) into the work directory; nothing of it is kept in the sources.

  run_suite.py --zlcc ZLCC --runner MACHINE_RUN --cpm BENCH_SDCC_CPM_DIR \
               --support SUPPORT_C --work DIR [--jobs N] [--only PATTERN]
"""
import argparse
import concurrent.futures
import glob
import os
import re
import shutil
import subprocess
import sys



def source_entries():
    """The system's own package sources, each turned into its source-package
    twin: the same archives, nothing named here."""
    entries = []
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        with open(path) as f:
            text = f.read()
        entries.append(re.sub(r"(?m)^Types:.*$", "Types: deb-src", text))
    lists = []
    for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
        if os.path.exists(path):
            with open(path) as f:
                lists += ["deb-src" + line[3:] for line in f if line.startswith("deb ")]
    return "\n".join(entries), "".join(lists)


# Cases that pass on SDCC's chain and are refused on ours by design, each
# with the reason: the construct the object format cannot carry, or a
# program that is not C against a standard stdio.h (SDCC's declares no FILE;
# zlcc's declares C's streams).
REFUSED_BY_DESIGN = {
    "bug-2995": "variables in named address spaces (__addressmod): zlas refuses the areas, naming them",
    "bug3475990": "a variable in a named address space (__addressmod): zlas refuses the area, naming it",
    "bug-2756": "defines a FILE type of its own after <stdio.h>, which in zlcc declares C's FILE: SDCC refuses "
                "the second definition",
}
SUMMARY = re.compile(r"--- Summary: (\d+)/(\d+)/(\d+):")


def run(cmd, cwd=None, timeout=600):
    try:
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, errors="replace", timeout=timeout)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return -1, "", "timed out"


def fetch_suite(work):
    """The regression directory of SDCC's source package, fetched once."""
    found = glob.glob(os.path.join(work, "src", "sdcc-*", "support", "regression"))
    if found:
        return found[0]
    apt = os.path.join(work, "apt")
    os.makedirs(os.path.join(apt, "lists", "partial"), exist_ok=True)
    sources, lists = source_entries()
    if not sources and not lists:
        sys.exit("cannot fetch SDCC's source package: the system names no package sources")
    with open(os.path.join(apt, "deb-src.sources"), "w") as f:
        f.write(sources)
    with open(os.path.join(apt, "deb-src.list"), "w") as f:
        f.write(lists)
    opts = ["-o", "Dir::Etc::SourceList=/dev/null", "-o", "Dir::Etc::SourceParts=" + apt,
            "-o", "Dir::State::Lists=" + os.path.join(apt, "lists")]
    src = os.path.join(work, "src")
    os.makedirs(src, exist_ok=True)
    for cmd in (["apt-get"] + opts + ["update"], ["apt-get"] + opts + ["source", "--download-only", "sdcc"]):
        status, out, err = run(cmd, cwd=src)
        if status != 0:
            sys.exit("cannot fetch SDCC's source package: " + " ".join(cmd) + "\n" + out + err)
    tarball = glob.glob(os.path.join(src, "sdcc_*.orig.tar.*"))[0]
    top = subprocess.run(["tar", "-tf", tarball], capture_output=True, text=True).stdout.split("\n")[0].split("/")[0]
    status, out, err = run(["tar", "-xf", tarball, top + "/support/regression"], cwd=src)
    if status != 0:
        sys.exit("cannot unpack " + tarball + "\n" + err)
    return os.path.join(src, top, "support", "regression")


def generate_cases(suite, work, only):
    """Every case of every test: the iterations generate-cases.py makes."""
    gen = os.path.join(work, "gen")
    cases = []
    for test in sorted(glob.glob(os.path.join(suite, "tests", "*.c"))):
        name = os.path.splitext(os.path.basename(test))[0]
        if only and not re.search(only, name):
            continue
        out = os.path.join(gen, name)
        if not os.path.isdir(out):
            os.makedirs(out + ".tmp", exist_ok=True)
            status, o, e = run([sys.executable, os.path.join(suite, "generate-cases.py"), test, out + ".tmp/"],
                               cwd=suite)
            if status != 0:
                print("generate-cases failed for", name, e, file=sys.stderr)
                continue
            os.rename(out + ".tmp", out)
        cases += sorted(glob.glob(os.path.join(out, "*.c")))
    return cases


def main():
    ap = argparse.ArgumentParser()
    for a in ("--zlcc", "--runner", "--cpm", "--support", "--work"):
        ap.add_argument(a, required=True)
    ap.add_argument("--include", required=True, help="the directory of z80link.h")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--only", default="")
    args = ap.parse_args()
    args.zlcc, args.runner = os.path.abspath(args.zlcc), os.path.abspath(args.runner)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    suite = fetch_suite(work)
    cases = generate_cases(suite, work, args.only)
    flags = ["-I" + os.path.join(suite, "fwk", "include"), "-I" + os.path.join(suite, "tests"), "-DNO_VARARGS"]

    # The framework, built once for each chain.
    fwk = os.path.join(work, "fwk")
    shutil.rmtree(fwk, ignore_errors=True)
    os.makedirs(os.path.join(fwk, "ours"))
    os.makedirs(os.path.join(fwk, "theirs"))
    parts = [os.path.join(suite, "fwk", "lib", f + ".c") for f in ("testfwk", "statics", "extern1", "extern2")]
    parts.append(os.path.abspath(args.support))
    ours_fwk, theirs_fwk = [], []
    for part in parts:
        stem = os.path.splitext(os.path.basename(part))[0]
        status, o, e = run([args.zlcc, "-c"] + flags + ["-o", os.path.join(fwk, "ours", stem + ".o"), part])
        if status != 0:
            sys.exit("zlcc cannot build the framework's " + part + "\n" + e)
        ours_fwk.append(os.path.join(fwk, "ours", stem + ".o"))
        status, o, e = run(["sdcc", "-mz80", "--less-pedantic", "-c"] + flags + ["-I" + args.include] +
                           ["-o", os.path.join(fwk, "theirs", stem + ".rel"), part])
        if status != 0:
            sys.exit("sdcc cannot build the framework's " + part + "\n" + e)
        theirs_fwk.append(os.path.join(fwk, "theirs", stem + ".rel"))
    # SDCC's chain: the CP/M start-up first, the console routines as a library.
    rels = {}
    for m in ("crt0", "putchar", "getchar", "bdos"):
        rels[m] = os.path.join(fwk, "theirs", m + ".rel")
        status, o, e = run(["sdasz80", "-o", rels[m], os.path.join(os.path.abspath(args.cpm), m + ".s")])
        if status != 0:
            sys.exit("sdasz80 cannot assemble " + m + ".s\n" + e)
    crt0 = rels["crt0"]
    cpm_lib = os.path.join(fwk, "theirs", "cpm.lib")
    status, o, e = run(["sdar", "-rc", cpm_lib, rels["putchar"], rels["getchar"], rels["bdos"]])
    if status != 0:
        sys.exit("sdar cannot make cpm.lib\n" + e)

    def verdict(com):
        status, out, err = run([args.runner, com], timeout=120)
        m = SUMMARY.search(out)
        if status != 0 or not m:
            return "no summary (" + (err.strip() or "status %d" % status) + ")"
        failures = int(m.group(1))
        return "pass" if failures == 0 else "%d failed" % failures

    def one(case):
        rel = os.path.relpath(case, os.path.join(work, "gen"))
        d = os.path.join(work, "runs", os.path.splitext(rel)[0])
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        ours_com = os.path.join(d, "ours.com")
        status, o, e = run([args.zlcc, "-o", ours_com] + flags + [case] + ours_fwk, cwd=d)
        ours = verdict(ours_com) if status == 0 else "does not build: " + (e.strip().splitlines() or ["?"])[-1]
        rel_file = os.path.join(d, "case.rel")
        status, o, e = run(["sdcc", "-mz80", "--less-pedantic", "-c"] + flags + ["-o", rel_file, case], cwd=d)
        if status == 0:
            status, o, e = run(["sdcc", "-mz80", "--no-std-crt0", "--code-loc", "0x200", "--data-loc", "0", crt0,
                                rel_file] + theirs_fwk + [cpm_lib, "-o", os.path.join(d, "theirs.ihx")], cwd=d)
        if status == 0:
            status, o, e = run(["makebin", "-p", os.path.join(d, "theirs.ihx"), os.path.join(d, "theirs.bin")])
        if status == 0:
            with open(os.path.join(d, "theirs.bin"), "rb") as f:
                image = f.read()[0x100:]
            with open(os.path.join(d, "theirs.com"), "wb") as f:
                f.write(image)
            theirs = verdict(os.path.join(d, "theirs.com"))
        else:
            theirs = "does not build: " + (e.strip().splitlines() or ["?"])[-1]
        return rel, ours, theirs

    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for r in pool.map(one, cases):
            results.append(r)
    both = sum(1 for _, o, t in results if o == "pass" and t == "pass")
    theirs_only = [(c, o, t) for c, o, t in results if o != "pass" and t == "pass"]
    ours_only = [(c, o, t) for c, o, t in results if o == "pass" and t != "pass"]
    neither = [(c, o, t) for c, o, t in results if o != "pass" and t != "pass"]
    with open(os.path.join(work, "results.txt"), "w") as f:
        for c, o, t in results:
            f.write("%s\tours: %s\ttheirs: %s\n" % (c, o, t))
    print("cases: %d; pass on both: %d; on SDCC's chain only: %d; on ours only: %d; on neither: %d" %
          (len(results), both, len(theirs_only), len(ours_only), len(neither)))
    unexplained = []
    for c, o, t in theirs_only:
        reason = REFUSED_BY_DESIGN.get(c.split("/")[0])
        if reason and "does not build" in o:
            print("  refused on ours by design:", c, "-", reason)
        else:
            print("  fails on ours only:", c, "-", o)
            unexplained.append(c)
    for c, o, t in ours_only:
        print("  fails on SDCC's chain only:", c, "-", t)
    print("every case's verdicts:", os.path.join(work, "results.txt"))
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
