# Sourced by every script in .ci, once it has changed to the top of the repository.
#
#   need COMMAND-OR-PATH PACKAGE   the command is found (or, for a path, the file is there), else
#                                  fails naming the Debian package that gives it; it installs
#                                  nothing: .ci/run installs every package CI needs, at its top
#   ok TEXT...                     prints "ok   TEXT" and counts it in $passed
#   fail TEXT...                   prints "FAIL TEXT" on standard error and exits with status 1
#   smoke TOOL WHAT                TOOL restores examples/hello.lst as grep -v '^@' does, or
#                                  fails saying WHAT did not
passed=0

need() {
  if [[ $1 == /* ]]; then [[ -e $1 ]] && return 0; else command -v "$1" >/dev/null && return 0; fi
  fail "$1 not found: install Debian's package $2 (.ci/run installs all that CI needs)"
}

ok() {
  passed=$((passed + 1))
  printf 'ok   %s\n' "$*"
}

fail() {
  printf 'FAIL %s\n' "$*" >&2
  exit 1
}

smoke() {
  [[ $("$1" - examples/hello.lst) == "$(grep -v '^@' examples/hello.lst)" ]] ||
    fail "$2 does not restore examples/hello.lst"
}
