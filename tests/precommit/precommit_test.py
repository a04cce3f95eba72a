#!/usr/bin/env python3
"""The pre-commit hook of .pre-commit-hooks.yaml with Debian's pre-commit,
offline, in scratch git repositories: `pre-commit try-repo` fails on a
configuration with warnings (the --brief lines in its log) and passes on a
clean one, and a hook installed with `pre-commit install` stops a commit
of the first and lets the second through. pre-commit checks only the files
git tracks: an untracked zp5.ini is not looked at.

Usage: precommit_test.py PROJECT_SOURCE ZP5_CHECK_FOLDER"""
import os
import shutil
import subprocess
import sys
import tempfile

FAILED = False


def check(holds, what, output=""):
    global FAILED
    FAILED = FAILED or not holds
    print(("ok   " if holds else "FAIL ") + what)
    if not holds and output:
        print("    " + output.replace("\n", "\n    "))


def run(args, cwd):
    done = subprocess.run(args, cwd=cwd, capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout + done.stderr


def main(scratch):
    source, tools = sys.argv[1:3]
    env = os.environ
    env["PATH"] = tools + os.pathsep + env["PATH"]
    env["PRE_COMMIT_HOME"] = os.path.join(scratch, "cache")  # nothing of the user's
    env.update(GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.org", GIT_COMMITTER_NAME="t",
               GIT_COMMITTER_EMAIL="t@example.org", GIT_CONFIG_NOSYSTEM="1",
               HOME=scratch)
    # The hook repository: the project's hook file, committed.
    hooks = os.path.join(scratch, "hooks")
    os.mkdir(hooks)
    shutil.copy(os.path.join(source, ".pre-commit-hooks.yaml"), hooks)
    for args in (["git", "init", "-q"], ["git", "add", "."], ["git", "commit", "-qm", "hooks"]):
        run(args, hooks)
    rev = run(["git", "rev-parse", "HEAD"], hooks)[1].strip()

    work = os.path.join(scratch, "work")
    os.mkdir(work)
    run(["git", "init", "-q"], work)
    ini = os.path.join(work, "tables", "zp5.ini")
    os.mkdir(os.path.dirname(ini))
    with open(ini, "w") as f:
        f.write("OutFile=t.c\nmaxZP5=2,5\nminZP5 = 0\n")
    status, log = run(["pre-commit", "try-repo", hooks, "zp5-check", "--all-files"], work)
    check(status == 0 and "(no files to check)Skipped" in log,
          "try-repo: an untracked zp5.ini is not checked", log)
    run(["git", "add", "tables/zp5.ini"], work)
    status, log = run(["pre-commit", "try-repo", hooks, "zp5-check", "--all-files"], work)
    check(status == 1 and "zp5-check" in log and "Failed" in log and
          "tables/zp5.ini:2:9: warning: " in log and "[number-trailing]" in log and
          "tables/zp5.ini:3:1: warning: " in log,
          "try-repo fails on the warnings, with the --brief lines", log)

    with open(os.path.join(work, ".pre-commit-config.yaml"), "w") as f:
        f.write("repos:\n- repo: %s\n  rev: %s\n  hooks:\n  - id: zp5-check\n" % (hooks, rev))
    run(["git", "add", ".pre-commit-config.yaml"], work)
    status, log = run(["pre-commit", "install"], work)
    check(status == 0, "pre-commit install", log)
    status, log = run(["git", "commit", "-qm", "a table"], work)
    check(status != 0 and "[number-trailing]" in log, "the hook stops the commit", log)

    with open(ini, "w") as f:
        f.write("OutFile=t.c\nmaxZP5=2.5\nminZP5=0\n")
    run(["git", "add", "tables/zp5.ini"], work)
    status, log = run(["pre-commit", "try-repo", hooks, "zp5-check", "--all-files"], work)
    check(status == 0 and "Passed" in log, "try-repo passes a clean configuration", log)
    status, log = run(["git", "commit", "-qm", "a table"], work)
    check(status == 0 and run(["git", "log", "--oneline"], work)[1].count("\n") == 1,
          "the hook lets the commit through", log)
    return 1 if FAILED else 0


if __name__ == "__main__":
    SCRATCH = tempfile.mkdtemp(prefix="zp5-precommit-")
    try:
        sys.exit(main(SCRATCH))
    finally:
        shutil.rmtree(SCRATCH, ignore_errors=True)
