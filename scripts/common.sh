# Shared set-up of the project's scripts: package checks and the build folder.
# Sourced, not run.

# The repository root, whatever the caller's current directory.
VIDEODVD_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Installs the Debian packages given that are missing: with apt-get when running
# as root, otherwise prints the command to run and fails.
need_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    if [ -z "${VIDEODVD_APT_UPDATED:-}" ]; then
      apt-get update -qq >/dev/null || return 1
      export VIDEODVD_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || return 1
  else
    echo "Missing packages. Run: sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
}

# Packages every build needs; help2man makes the manual page (without it the
# build warns and goes without).
BUILD_PACKAGES=(cmake g++ make libgtest-dev googletest libboost-dev nlohmann-json3-dev libcli11-dev help2man libburn-dev pkg-config)
# Peers used by the integration tests (they skip with a reason when absent).
PEER_PACKAGES=(ffmpeg dvdauthor libdvdread-dev libdvdnav-dev genisoimage xorriso udftools librsvg2-bin libxml2-utils p7zip-full)
# The locale sources that the progress test compiles a German locale from.
PEER_PACKAGES+=(locales)

jobs_count() {
  local n
  n=$(nproc 2>/dev/null || echo 2)
  [ "$n" -gt 8 ] && n=8
  echo "$n"
}

# disc_plan_expected TOOL FOLDER: what examples/disc-plan must print for FOLDER, taken
# from the tool's own plan and check: "start sectors name" per row of VIDEO_TS, then
# the counts of files, filler sectors and findings (the tool warns once per finding).
disc_plan_expected() {
  local tool="$1" folder="$2" summary warnings
  "$tool" plan "$folder" | awk '$1 != "-" && $1 != "start" { print $1, $2, $4 }'
  summary="$("$tool" check "$folder" 2>/dev/null)"
  warnings="$("$tool" check "$folder" 2>&1 >/dev/null | grep -c '^videodvd: warning:' || true)"
  printf '%s\n' "$summary" |
    sed -E "s/^valid DVD-Video: [0-9]+ title sets?, ([0-9]+) files?, ([0-9]+) filler sectors?$/\1 files, \2 filler sectors, $warnings files not where named/"
}
