# Sourced by every script in .ci, once it has changed to the top of the repository.
#
#   need COMMAND-OR-PATH PACKAGE   the command is found (or, for a path, the file is there), else
#                                  fails naming the Debian package that gives it; it installs
#                                  nothing: .ci/run installs every package CI needs, at its top
#   ok TEXT...                     prints "ok   TEXT" and counts it in $passed
#   fail TEXT...                   prints "FAIL TEXT" on standard error and exits with status 1
#   quietly WHAT COMMAND...        runs COMMAND with its output kept aside, and where it fails,
#                                  shows that output and fails saying WHAT failed
#   smoke TOOL WHAT                TOOL restores examples/hello.lst as grep -v '^@' does, or
#                                  fails saying WHAT did not
#   build_emulator BUILD           prints the command that runs BUILD's binaries: its end-to-end
#                                  tests' emulator for a cross build, nothing for a native one
#   package_smoke BUILD BIN DIR    the packaged binary BIN, run in the new folder DIR under
#                                  BUILD's emulator, restores a listing and gives its messages
#   architectures                  prints the Debian names of cmake/architectures, in its order
#   architecture ARCH              sets kind (release or port), triplet, qemu, rpm and cpu (empty
#                                  for "-") and the array models from ARCH's entry in
#                                  cmake/architectures, or fails
#   native_architecture            prints this machine's Debian architecture
#   suites_under BUILD COMMAND     runs BUILD's unit tests and end-to-end suites, their binaries
#                                  under COMMAND, a prefix of words (verbose, so that every skip
#                                  shows its reason)
#   package_build BUILD [CMAKE_ARG...]
#                                  configures BUILD as Debian builds a package, unless it is
#                                  configured already (.ci/buildflags.sh, which the caller
#                                  sources), builds it with its output shown only on failure, and
#                                  checks the flags of each compile line
#   forced_copy BUILD COPY [CMAKE_ARG...]
#                                  configures BUILD with QUILLARN_COPY=COPY and the CMAKE_ARGs,
#                                  builds the tool and the unit tests, and runs under BUILD's
#                                  emulator the smoke run and the dispatch test, which finds
#                                  COPY chosen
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

quietly() {
  local what=$1 log
  shift
  log=$(mktemp)
  "$@" >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; fail "$what failed"; }
  rm -f "$log"
}

smoke() {
  local tool=$1 what=$2
  shift 2
  [[ $("$@" "$tool" - examples/hello.lst) == "$(grep -v '^@' examples/hello.lst)" ]] ||
    fail "$what does not restore examples/hello.lst"
}

build_emulator() {
  sed -n 's/^QUILLARN_TEST_EMULATOR:STRING=//p' "$1/CMakeCache.txt" | tr ';' ' '
}

# The entries of cmake/architectures, as its reader checks them, read here once: a fault in the
# list stops the script that sources this file, and not a pipeline inside it.
architecture_entries=$(sh cmake/read-architectures) ||
  fail "cmake/architectures: fix the entry named above"

architectures() {
  cut -d '|' -f 1 <<<"$architecture_entries"
}

architecture() {
  local name list
  while IFS='|' read -r name kind triplet qemu rpm cpu list; do
    [[ $name == "$1" ]] || continue
    read -r -a models <<<"$list"
    return 0
  done <<<"$architecture_entries"
  fail "no architecture $1 in cmake/architectures (it has: $(architectures | paste -sd ' '))"
}

native_architecture() {
  dpkg --print-architecture
}

suites_under() {
  local build=$1 command=$2
  echo "== $build under $command"
  # shellcheck disable=SC2086 # the prefix is words
  $command "$build/tests/unit_tests" --gtest_brief=1 </dev/null
  # The end-to-end suites that the build's ctest runs, as its configure step lists them.
  local suites
  mapfile -t suites <"$build/tests/end-to-end-suites"
  (cd tests/e2e && QUILLARN="$PWD/../../$build/quillarn" QUILLARN_EMULATOR="$command" \
    python3 -m unittest -v "${suites[@]}" </dev/null)
}

package_build() {
  local build=$1
  shift
  configure_with_buildflags "$build" "$@"
  quietly "the build in $build" cmake --build "$build" -j 4
  [[ -x $build/quillarn ]] || fail "$build/quillarn was not built"
  check_buildflags "$build"
}

forced_copy() {
  local build=$1 copy=$2 log
  shift 2
  local -a emulator
  quietly "configuring $build with QUILLARN_COPY=$copy" \
    cmake -S . -B "$build" -DQUILLARN_COPY="$copy" "$@"
  quietly "building $build with QUILLARN_COPY=$copy" \
    cmake --build "$build" -j "$(nproc)" --target quillarn unit_tests
  read -r -a emulator <<<"$(build_emulator "$build")"
  smoke "$build/quillarn" "the tool with QUILLARN_COPY=$copy" "${emulator[@]}"
  # A filter that finds no test fails too.
  log=$(mktemp)
  "${emulator[@]}" "$build/tests/unit_tests" --gtest_brief=1 --gtest_filter='CopyDispatch.*' \
    >"$log" 2>&1 </dev/null && grep -q 'PASSED  \] [1-9]' "$log" ||
    { cat "$log" >&2; rm -f "$log"; fail "the dispatch test fails with QUILLARN_COPY=$copy"; }
  rm -f "$log"
  ok "QUILLARN_COPY=$copy${emulator[*]:+ under ${emulator[*]}}: the tool restores the sample" \
    "with that build, and the dispatch test finds it chosen"
}

# The listing: annotation lines go with their line feeds, everything else stays byte for byte
# (CR, NUL, bytes 128-255, "@" inside a line and at its end, a line across the 1024-byte blocks, a
# last line without a line feed). The messages: one line on standard output, exit status 0.
package_smoke() {
  local build=$1 bin=$2 run=$3 long entry name command output got
  local -a emulator
  read -r -a emulator <<<"$(build_emulator "$build")"
  mkdir "$run"
  [[ -x $bin ]] || fail "the packaged binary is not executable"
  run_tool() { "${emulator[@]}" "$bin" "$@"; }
  long=$(head -c 1500 /dev/zero | tr '\0' 'x')
  {
    printf '@ annotation first\n'
    printf 'int main() {\r\n'
    printf '@\n'
    printf '  char s[] = "a\0b\200\377"; // @\n'
    printf '  x = y; // mail@example\n'
    printf '@@ two markers\n'
    printf '%s\n' "$long"
    printf '\n'
    printf '@ annotation before the last line\n'
    printf '}'
  } >"$run/LISTING"
  {
    printf 'int main() {\r\n'
    printf '  char s[] = "a\0b\200\377"; // @\n'
    printf '  x = y; // mail@example\n'
    printf '%s\n' "$long"
    printf '\n'
    printf '}'
  } >"$run/expected"

  # name | command line, run in the folder of the listing | file holding the source
  local -a cases=(
    "file to file|run_tool out.c LISTING|out.c"
    "default listing LISTING|run_tool out.c|out.c"
    "filter - -|run_tool - - <LISTING >out.c|out.c"
    "hyphen names are files|cp -- LISTING -l && run_tool -s -l && mv -- -s out.c|out.c"
  )
  for entry in "${cases[@]}"; do
    IFS='|' read -r name command output <<<"$entry"
    rm -f "$run/out.c"
    got=$(cd "$run" && eval "$command" 2>&1) || fail "$name: the packaged binary failed"
    [[ -z $got ]] || fail "$name: the packaged binary printed '$got'"
    cmp -s "$run/expected" "$run/$output" || fail "$name: the source differs from the expected bytes"
  done
  ok "packaged binary restores a listing byte for byte (${#cases[@]} ways of naming the files)"

  # The messages: the end-to-end tests of README.md's failure table, their own oracle, on the
  # packaged binary.
  (cd tests/e2e && QUILLARN=$bin QUILLARN_EMULATOR="${emulator[*]}" python3 -m unittest \
    test_documents.Messages </dev/null) >"$run/messages.log" 2>&1 ||
    { cat "$run/messages.log" >&2; fail "the packaged binary's messages are not README.md's"; }
  ok "packaged binary prints the messages of README.md's failure table, with exit status 0"
}
