#!/usr/bin/env python3
# slips_check.py <scripts/slips>
# Runs the slips tool on two small repositories made here, in a temporary
# folder. The first it only lists: lines of C++, shell, Python and CMake, and
# among them lines the slips must leave alone. The second it builds. Its
# change since BASE is committed, uncommitted and not yet added; its slips: a
# compile-time check whose two slips do not build; a statement without which
# the test hangs, until it is stopped; a comparison that the folder's own test
# catches; a comparison that only a folder two links away tests, so that no
# entry the tool runs sees it; a sum that the folder's own test misses and the
# test of the folder that links it catches; a line of a script that an entry
# runs through another script; a header of the tests, which the programs
# built from it exercise. An entry of the folder fails unslipped, and is
# left out; a script that no entry runs is named, untried.
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BASE_FILES = {
    ".gitignore": "/build/\n",
    "CMakeLists.txt": """cmake_minimum_required(VERSION 3.16)
project(Tiny CXX)
enable_testing()
foreach(folder limit report app)
  add_subdirectory(${folder})
  add_subdirectory(tests/${folder})
endforeach()
""",
    "limit/CMakeLists.txt": """add_library(tiny_limit STATIC Limit.cpp Previous.cpp Twice.cpp)
target_include_directories(tiny_limit PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
""",
    "limit/Limit.h": """#pragma once

constexpr int kLimit = 3;

int previous(int n);
int lower(int n);
bool withinLimit(int n);
bool limitReached(int n);
int twice(int n);
""",
    "limit/Previous.cpp": '#include "Limit.h"\n\nint previous(int n)\n{\n    return n - 1;\n}\n',
    "limit/Limit.cpp": '#include "Limit.h"\n\nstatic_assert(kLimit > 0, "a limit");\n',
    "report/CMakeLists.txt": """add_library(tiny_report STATIC Report.cpp)
target_include_directories(tiny_report PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tiny_report PUBLIC tiny_limit)
""",
    "report/Report.h": "int reportedLimit();\n",
    "report/Report.cpp": """#include "Report.h"
#include "Limit.h"

int reportedLimit()
{
    return twice(kLimit);
}
""",
    # Links the limit directly, and through the report.
    "app/CMakeLists.txt": """add_library(tiny_app STATIC App.cpp)
target_link_libraries(tiny_app PUBLIC tiny_report tiny_limit)
""",
    "app/App.cpp": "int appVersion()\n{\n    return 1;\n}\n",
    "tests/limit/CMakeLists.txt": """add_executable(tst_limit_limit tst_limit.cpp)
target_link_libraries(tst_limit_limit tiny_limit)
# Before the entry that hangs, which the tool must name though it is not first.
add_test(NAME limit.tool COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tool-check ${PROJECT_SOURCE_DIR})
add_test(NAME limit.limit COMMAND tst_limit_limit)
add_test(NAME limit.unfinished COMMAND ${CMAKE_COMMAND} -E false)
""",
    # Names the script it runs only in its text.
    "tests/limit/tool-check": 'test "$(sh "$1/scripts/tool")" = hello\n',
    "tests/limit/tst_limit.cpp": """#include "../LimitTesting.h"
#include "Limit.h"
#include <cstdio>

static int failures = 0;

static void check(bool passed, const char* function, const char* row)
{
    if (failed(passed)) {
        std::printf("FAIL!  : LimitTest::%s(%s) the check failed\\n", function, row);
        ++failures;
    }
}

int main()
{
    check(!withinLimit(kLimit + 1), "withinLimit", "past the limit");
    check(withinLimit(kLimit), "withinLimit", "at the limit");
    int steps = 0;
    for (int n = kLimit; n; n = lower(n))
        ++steps;
    check(steps == kLimit, "lower", "to nothing");
    check(twice(0) == 0, "twice", "nothing");
    return failures;
}
""",
    "tests/report/CMakeLists.txt": """add_executable(tst_report_report tst_report.cpp)
target_link_libraries(tst_report_report tiny_report)
add_test(NAME report.report COMMAND tst_report_report)
""",
    "tests/report/tst_report.cpp": """#include "Reported.h"

int main()
{
    return reportedLimit() == 6 ? 0 : 3;
}
""",
    "tests/app/CMakeLists.txt": """add_executable(tst_app_app tst_app.cpp)
target_link_libraries(tst_app_app tiny_app)
add_test(NAME app.app COMMAND tst_app_app)
""",
    "tests/app/tst_app.cpp": '#include "Limit.h"\n\nint main()\n{\n    return limitReached(kLimit) ? 0 : 1;\n}\n',
}
# Between changed lines, a line the change leaves alone.
COMMITTED = """#include "Limit.h"

static_assert(kLimit == 3, "the tests count on it");
static_assert(kLimit > 0, "a limit");
"""
UNCOMMITTED = COMMITTED + """
int lower(int n)
{
    if (n)
        n = previous(n);
    return n;
}

bool withinLimit(int n)
{
    return n <= kLimit;
}

bool limitReached(int n)
{
    return n == kLimit;
}
"""
TOOL = "#!/bin/sh\necho hello\n"
# A script no entry runs.
SETUP = "#!/bin/sh\necho set up\n"
UNTRACKED = '#include "Limit.h"\n\nint twice(int n)\n{\n    return n + n;\n}\n'
# A header of the tests, known by the programs built from it.
TESTING = "#pragma once\n\ninline bool failed(bool passed)\n{\n    return !passed;\n}\n"

EXPECTED = [
    "NOT BUILT limit/Limit.cpp:3 == -> !=",
    "NOT BUILT limit/Limit.cpp:3 3 -> 4",
    "CAUGHT limit/Limit.cpp:9 assignment dropped — limit.limit (timed out)",
    "CAUGHT limit/Limit.cpp:15 <= -> < — limit.limit (withinLimit, at the limit)",
    "MISSED limit/Limit.cpp:20 == -> !=",
    "CAUGHT limit/Twice.cpp:5 + -> - — report.report (exit 3)",
    "CAUGHT scripts/tool:2 command dropped — limit.tool (exit 1)",
    "CAUGHT tests/LimitTesting.h:5 ! dropped — limit.limit (withinLimit, past the limit)",
]
LEFT_OUT = "left out: limit.unfinished, which fails unslipped (exit 1)"
NOT_TRIED = "not tried: 1 slip of scripts/setup, which no entry runs"
LAST = "5 of 8 caught (1 missed, 2 not built)"
REPORT_ROWS = [
    "| NOT BUILT | `limit/Limit.cpp:3` | `== -> !=` |  |",
    "| CAUGHT | `limit/Limit.cpp:9` | `assignment dropped` | limit.limit (timed out) |",
    "| CAUGHT | `limit/Limit.cpp:15` | `<= -> <` | limit.limit (withinLimit, at the limit) |",
    "| MISSED | `limit/Limit.cpp:20` | `== -> !=` |  |",
    "| CAUGHT | `limit/Twice.cpp:5` | `+ -> -` | report.report (exit 3) |",
]

# Lines the slips must leave alone beside lines they slip: comments,
# strings, includes, templates, shifts and redirections; a declaration, a
# class's name alone, a statement over two lines, a here-document's end. And
# code the lexers must see through to: after a comment's end, a digit
# separator, a raw string after code, and one that opens a line and closes
# at the start of the next, a quote's escape (in a shell's double quotes
# too, and a string of them), a string over lines, two short strings on a
# line, `$#`, an empty here-document.
LISTED_FILES = {
    "limit/Parse.cpp": """#include <vector>
// a < b
bool parse(const std::vector<int>& v, int* out)
{
    const char* text = "a < b", *raw = R"(c > d)";
    if (!v.empty() && v.size() >= 2)
        return false;
    *out = v[0] + 1;
    out[1] = compute(v,
                     3);
    Widget(v);
    update(v.size() << 1);
    const bool ok = v.empty() ||
                    check(v);
    each(v, [&](int x) {
        total += x;
    });
    return true;
}
/* a comment over two lines,
*/ int limit = 2;
const int big = 1'000 + 1;
const char* delimited = R"x(c > d)x", *after = delimited + 1;
const char* lines =
R"x(a < b
)x" + 1;
""",
    # A name with a blank, which git's diff ends with a tab (committed below).
    "limit/Spaced Name.cpp": "int spaced = 1;\n",
    "scripts/tool": """#!/usr/bin/env bash
set -euo pipefail
# -gt 1 || x
if [ $# -gt 2 ]; then
  echo 'at 2 || 3' >&2
fi
make 2>/dev/null || exit 1
python3 - <<'PY'
count = 2
PY
echo "$(seq $((3 + 1)) 5)"
greet()
{
  echo hello
  local word
}
cat <<EOF
EOF
test "\\"" = "$1" || exit 4
exit 3
echo \\"$((2 + 1))
echo "at 1 -gt 2 || 3"
""",
    "scripts/helper": '''#!/usr/bin/env python3
"""Says < 3."""
def f(x):
    if x is not None and x < 3:
        return not x
    values = [
        f(x)
    ]
    print('x < 3', not x)
    return x
def g(x):
    """Says
    x < 3."""
    return x - 1
print('a', 'b < 3')
''',
    "tests/Check.cmake": """# NOT a command(x)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "NOT EQUAL")
endif()
set(list a
    b)
if(text STREQUAL "\\\\" OR NOT result EQUAL 1)
endif()
if(NOT text MATCHES "a OR b")
endif()
""",
    # Known by its name alone.
    "tests/own-display": "#!/bin/sh\nexit 0\n",
    # Neither code nor a script: no slips.
    "notes.txt": "a < b\n",
    "bench/Bench.cpp": "int runs = 1;\n",
}
LISTED = """limit/Parse.cpp:6 ! dropped => if (v.empty() && v.size() >= 2)
limit/Parse.cpp:6 && -> || => if (!v.empty() || v.size() >= 2)
limit/Parse.cpp:6 >= -> > => if (!v.empty() && v.size() > 2)
limit/Parse.cpp:6 2 -> 3 => if (!v.empty() && v.size() >= 3)
limit/Parse.cpp:7 return dropped => ;
limit/Parse.cpp:7 false -> true => return true;
limit/Parse.cpp:8 assignment dropped => ;
limit/Parse.cpp:8 0 -> 1 at column 14 => *out = v[1] + 1;
limit/Parse.cpp:8 + -> - => *out = v[0] - 1;
limit/Parse.cpp:8 1 -> 2 at column 19 => *out = v[0] + 2;
limit/Parse.cpp:9 1 -> 2 => out[2] = compute(v,
limit/Parse.cpp:10 3 -> 4 => 4);
limit/Parse.cpp:12 call dropped => ;
limit/Parse.cpp:12 1 -> 2 => update(v.size() << 2);
limit/Parse.cpp:13 || -> && => const bool ok = v.empty() &&
limit/Parse.cpp:16 assignment dropped => ;
limit/Parse.cpp:18 true -> false => return false;
limit/Parse.cpp:21 2 -> 3 => */ int limit = 3;
limit/Parse.cpp:22 + -> - => const int big = 1'000 - 1;
limit/Parse.cpp:22 1 -> 2 => const int big = 1'000 + 2;
limit/Parse.cpp:23 + -> - => const char* delimited = R"x(c > d)x", *after = delimited - 1;
limit/Parse.cpp:23 1 -> 2 => const char* delimited = R"x(c > d)x", *after = delimited + 2;
limit/Parse.cpp:26 + -> - => )x" - 1;
limit/Parse.cpp:26 1 -> 2 => )x" + 2;
limit/Spaced Name.cpp:1 1 -> 2 => int spaced = 2;
scripts/helper:4 and -> or => if x is not None or x < 3:
scripts/helper:4 < -> <= => if x is not None and x <= 3:
scripts/helper:4 3 -> 4 => if x is not None and x < 4:
scripts/helper:5 return dropped => pass
scripts/helper:5 not dropped => return x
scripts/helper:9 call dropped => pass
scripts/helper:9 not dropped => print('x < 3', x)
scripts/helper:14 - -> + => return x + 1
scripts/helper:14 1 -> 2 => return x - 2
scripts/helper:15 call dropped => pass
scripts/tool:2 command dropped => :
scripts/tool:2 pipefail dropped => set -eu
scripts/tool:4 -gt -> -ge => if [ $# -ge 2 ]; then
scripts/tool:4 2 -> 3 => if [ $# -gt 3 ]; then
scripts/tool:5 command dropped => :
scripts/tool:7 command dropped => :
scripts/tool:7 || ... dropped => make 2>/dev/null
scripts/tool:7 1 -> 2 => make 2>/dev/null || exit 2
scripts/tool:9 assignment dropped => pass
scripts/tool:9 2 -> 3 => count = 3
scripts/tool:11 command dropped => :
scripts/tool:11 3 -> 4 at column 16 => echo "$(seq $((4 + 1)) 5)"
scripts/tool:11 + -> - => echo "$(seq $((3 - 1)) 5)"
scripts/tool:11 1 -> 2 at column 20 => echo "$(seq $((3 + 2)) 5)"
scripts/tool:11 5 -> 6 at column 24 => echo "$(seq $((3 + 1)) 6)"
scripts/tool:14 command dropped => :
scripts/tool:19 command dropped => :
scripts/tool:19 || ... dropped => test "\\"" = "$1"
scripts/tool:19 4 -> 5 => test "\\"" = "$1" || exit 5
scripts/tool:20 command dropped => :
scripts/tool:20 3 -> 4 => exit 4
scripts/tool:21 command dropped => :
scripts/tool:21 2 -> 3 at column 11 => echo \\"$((3 + 1))
scripts/tool:21 + -> - => echo \\"$((2 - 1))
scripts/tool:21 1 -> 2 at column 15 => echo \\"$((2 + 2))
scripts/tool:22 command dropped => :
tests/Check.cmake:2 NOT dropped => if(result EQUAL 0)
tests/Check.cmake:2 EQUAL -> LESS => if(NOT result LESS 0)
tests/Check.cmake:3 command dropped =>
tests/Check.cmake:7 OR -> AND => if(text STREQUAL "\\\\" AND NOT result EQUAL 1)
tests/Check.cmake:7 NOT dropped => if(text STREQUAL "\\\\" OR result EQUAL 1)
tests/Check.cmake:7 EQUAL -> LESS => if(text STREQUAL "\\\\" OR NOT result LESS 1)
tests/Check.cmake:9 NOT dropped => if(text MATCHES "a OR b")
tests/own-display:2 command dropped => :
tests/own-display:2 0 -> 1 => exit 1
70 of 70 slips""".split("\n")

failures = []


def check(passed, what):
    if not passed:
        failures.append(what)


def write(repo, path, text):
    full = os.path.join(repo, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as stream:
        stream.write(text)


def git(repo, *arguments):
    environment = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL=os.devnull)
    subprocess.run(["git", "-C", repo, "-c", "user.name=Slips", "-c", "user.email=slips@localhost"]
                   + list(arguments), check=True, stdout=subprocess.DEVNULL, env=environment)


running = []


def slips(tool, repo, *arguments, unset=()):
    # A hang is stopped 5 s past three times the entries' time unslipped.
    environment = dict(os.environ, SLIPS_SPARE_SECONDS="5")
    for name in unset:
        environment.pop(name, None)
    tool = subprocess.Popen([tool, "BASE", "--repo", repo, "--jobs", "2"] + list(arguments),
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=environment)
    running.append(tool)
    try:
        # A listing takes a second; one that hangs fails, not the whole entry.
        output = tool.communicate(timeout=120 if "--list" in arguments else None)[0].decode()
    except subprocess.TimeoutExpired:
        tool.kill()
        output = tool.communicate()[0].decode() + "(stopped after 120 s)\n"
    running.remove(tool)
    sys.stdout.write("$ slips %s\n%s" % (" ".join(arguments), output))
    lines = [line for line in output.splitlines() if not line.startswith("slips: ")]
    return tool.returncode, lines


def stopped(number, frame):
    # The tool ends before its folder goes.
    for tool in running:
        tool.terminate()
        tool.wait()
    sys.exit(128 + number)


def stop_running_from(folder):
    """Stops the processes whose programs lie in the folder, and names them."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            program = os.readlink("/proc/%s/exe" % pid)
        except OSError:
            continue
        if program.startswith(folder + os.sep):
            found.append(program)
            os.kill(int(pid), signal.SIGKILL)
    return found


def make_repo(repo, files):
    for path, text in files.items():
        write(repo, path, text)
    git(repo, "init", "-q")
    git(repo, "add", "-A")
    git(repo, "commit", "-q", "--allow-empty", "-m", "base")
    git(repo, "tag", "BASE")


def main():
    tool = os.path.realpath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="slips-check.") as folder:
        repo = os.path.join(folder, "listed")
        os.makedirs(repo)
        make_repo(repo, {})
        for path, text in LISTED_FILES.items():
            write(repo, path, text)
        # Committed since BASE, so that the diff names it.
        git(repo, "add", "limit/Spaced Name.cpp")
        git(repo, "commit", "-q", "-m", "spaced")
        status, lines = slips(tool, repo, "--list")
        check(status == 0 and [line.rstrip() for line in lines] == LISTED, "--list gives the slips it should")
        status, lines = slips(tool, os.path.join(repo, "limit"), "--list")
        check(status == 0 and [line.rstrip() for line in lines] == LISTED, "--repo takes the repository of a folder")
        # --only keeps a file, or a folder's files, and no other that begins alike.
        status, lines = slips(tool, repo, "--list", "--only", "limit/Parse.cpp", "--only", "scripts/",
                              "--only", "tests/Che")
        only = [line for line in LISTED if line.startswith(("limit/Parse.cpp:", "scripts/"))]
        only.append("%d of %d slips" % (len(only), len(only)))
        check(status == 0 and [line.rstrip() for line in lines] == only, "--only keeps the slips of what it names")
        # The middles of the three thirds of 70.
        status, lines = slips(tool, repo, "--list", "--max", "3")
        check(status == 0 and [line.rstrip() for line in lines] == [LISTED[11], LISTED[35], LISTED[58], "3 of 70 slips"],
              "--max 3 spreads its slips: %s" % lines)

        repo = os.path.join(folder, "built")
        os.makedirs(repo)
        make_repo(repo, BASE_FILES)
        # The copy the tool builds keeps links.
        os.symlink("Report.h", os.path.join(repo, "report", "Reported.h"))
        write(repo, "limit/Limit.cpp", COMMITTED)
        git(repo, "commit", "-q", "-am", "check")
        write(repo, "limit/Limit.cpp", UNCOMMITTED)
        write(repo, "limit/Twice.cpp", UNTRACKED)
        write(repo, "scripts/tool", TOOL)
        write(repo, "scripts/setup", SETUP)
        write(repo, "tests/LimitTesting.h", TESTING)
        # A folder that becomes a link before the last run.
        write(repo, "notes/plan.txt", "slips\n")

        status, lines = slips(tool, repo)
        check(status == 1, "a missed slip gives status 1, not %d" % status)
        results = [line for line in lines if line.startswith(("CAUGHT ", "MISSED ", "NOT BUILT "))]
        check(results == EXPECTED, "the slips' lines are\n  %s" % "\n  ".join(results))
        check(LEFT_OUT in lines, "the entry that fails unslipped is left out and named")
        check(NOT_TRIED in lines, "the script no entry runs is named")
        check(lines[-1:] == [LAST], "the last line is %s" % lines[-1:])
        left = stop_running_from(folder)
        check(not left, "the hang is stopped, yet runs: %s" % left)
        report = os.path.join(repo, "build", "slips", "report.md")
        check(os.path.isfile(report), "report.md is written")
        report = open(report).read() if os.path.isfile(report) else ""
        for row in REPORT_ROWS + [LAST]:
            check(row in report, "report.md holds %s" % row)

        # One slip, from the middle of the list; the same each time. The first
        # run has a bound of as many seconds as the clock has counted and a
        # minute more, which no run takes, but which the clock's reading added
        # to the start's passes at once. The second has no display: the tool
        # starts its own.
        bound = "%d" % (time.monotonic() + 60)
        for arguments, unset in ((["--seconds", bound], ()), ([], ("DISPLAY",))):
            status, lines = slips(tool, repo, "--max", "1", "--only", "limit", *arguments, unset=unset)
            check(status == 0, "nothing missed gives status 0, not %d" % status)
            check(lines[-2:] == [EXPECTED[3], "1 of 1 caught (0 missed, 0 not built)"],
                  "--max 1 gives %s" % lines[-2:])

        # The tree is copied again, the test as changed.
        with open(os.path.join(repo, "tests/limit/tst_limit.cpp")) as stream:
            test = stream.read()
        write(repo, "tests/limit/tst_limit.cpp", test.replace("twice(0) == 0", "twice(0) == 1"))
        shutil.rmtree(os.path.join(repo, "notes"))
        os.symlink("report", os.path.join(repo, "notes"))
        status, lines = slips(tool, repo, "--seconds", "0")
        check(status == 0 and lines[-2:] == ["not made: 8 slips, as 0 seconds had passed",
                                             "0 of 0 caught (0 missed, 0 not built)"],
              "--seconds 0 makes no slip and says so: %s" % lines[-2:])
        check("left out: limit.limit, which fails unslipped (twice, nothing)" in lines,
              "the test as changed fails unslipped")

        status, _ = slips(tool, repo, "--max", "0")
        check(status == 2, "bad usage gives status 2, not %d" % status)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, stopped)
    sys.exit(main())
