# Sourced by the scripts in .ci: `need COMMAND-OR-FILE PACKAGE` installs the Debian package when
# the command is not found (or, for a path, the file is missing), updating the package lists once
# when an install fails.
need() {
  if [[ $1 == /* ]]; then [ -e "$1" ] && return 0; else command -v "$1" >/dev/null && return 0; fi
  echo "installing $2" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y "$2" >/dev/null </dev/null ||
    { apt-get update >/dev/null </dev/null &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y "$2" >/dev/null </dev/null; }
}
