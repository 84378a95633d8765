# Sourced by the scripts of the clone. install_missing PACKAGE... installs the
# Debian packages named (none: nothing to do) with apt-get when run as root;
# otherwise it names them and ends the script.
install_missing() {
  [ $# -gt 0 ] || return 0
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"
  else
    echo "Missing: $* (run as root to install them with apt-get)" >&2
    exit 1
  fi
}
