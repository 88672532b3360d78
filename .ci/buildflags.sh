# Sourced by .ci/package, .ci/rpm and .ci/cross, after .ci/lib.sh. The packages are built as Debian
# builds its own: with the flags of dpkg-buildflags (hardening=+all: relro, bindnow, PIE, the stack
# protector, _FORTIFY_SOURCE) and CMAKE_BUILD_TYPE=None, which adds no flag of its own, so that no
# Release -O3 overrides Debian's -O2. CMake reads CXXFLAGS and LDFLAGS; the preprocessor's flags go
# with the compiler's.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all

# buildflags_cxx, buildflags_ld: print the package build's CXXFLAGS (the compiler's and the
# preprocessor's) and LDFLAGS. bench/builds.py takes them from here too.
buildflags_cxx() { echo "$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"; }
buildflags_ld() { dpkg-buildflags --get LDFLAGS; }

# configure_with_buildflags BUILD_DIR [CMAKE_ARG...]: configures BUILD_DIR so, unless it is
# configured already.
configure_with_buildflags() {
  local build=$1
  shift
  [[ -f $build/CMakeCache.txt ]] && return 0
  quietly "configuring $build" env CXXFLAGS="$(buildflags_cxx)" LDFLAGS="$(buildflags_ld)" \
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None "$@"
}

# check_buildflags BUILD_DIR: every compile line of the tool's sources in BUILD_DIR's
# compile_commands.json carries each of dpkg-buildflags' flags, and no optimisation level but
# theirs.
check_buildflags() {
  local build=$1 flags line flag levels want count=0
  read -r -a flags <<<"$(buildflags_cxx)"
  want=$(printf '%s\n' "${flags[@]}" | grep -x -- '-O.*' | sort -u)
  while IFS= read -r line; do
    count=$((count + 1))
    for flag in "${flags[@]}"; do
      [[ " $line " == *" $flag "* ]] || fail "a compile line lacks $flag: $line"
    done
    levels=$(tr ' ' '\n' <<<"$line" | grep -x -- '-O.*' | sort -u)
    [[ $levels == "$want" ]] || fail "a compile line has optimisation $(echo $levels), not $want: $line"
  done < <(grep -o '"command": "[^"]*/sys/[^"]*\.cpp"' "$build/compile_commands.json")
  ((count > 0)) || fail "$build/compile_commands.json has no compile line of sys/"
}
