# Shared by the project's scripts: the root folder and installing missing Debian packages.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
JOBS="${M52600_JOBS:-$(nproc)}"

# Installs those of the named Debian packages that are not installed yet.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "[setup] installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

HOST_PACKAGES=(cmake ninja-build g++ clang googletest libgtest-dev libgmock-dev libbenchmark-dev valgrind liblua5.3-dev libasound2-dev
  libmpg123-dev libsndfile1-dev
  libzip-dev zip  # the update container: opened by libzip; the test containers are made by zip
  nlohmann-json3-dev  # the JSON reader and writer of the settings, set lists and calibrations
  libmd-dev  # libmd: the MD5 test's reference digest only
  libsamplerate0-dev  # libsamplerate: a reference of the resampler's measurements only
  libfluidsynth-dev  # FluidSynth: a benchmark peer of the tone generator only, never linked into it
  python3-mido midicsv)  # two MIDI file readers of their own: the song writer's cross-check only
CROSS_PACKAGES=(g++-arm-linux-gnueabihf qemu-user liblua5.3-dev:armhf libasound2-dev:armhf
  libmpg123-dev:armhf libsndfile1-dev:armhf libzip-dev:armhf libmd-dev:armhf)
# The fuzz harnesses: clang with libFuzzer and the sanitizers.
FUZZ_PACKAGES=(clang libclang-rt-dev)

# The board's libraries come from Debian's armhf packages (multiarch).
ensure_armhf_architecture() {
  dpkg --print-foreign-architectures | grep -qx armhf && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "[setup] adding the armhf architecture"
  $sudo dpkg --add-architecture armhf
}

# What scripts/run builds: the instrument, the host board kit, the fixture builders that
# tools/make-board runs and the host board's sound card.
RUN_TARGETS=(m52600 hostboard_cmd mkstylefix mkpresetfix mksoundfix mkfxfix mksmffix asound_module_pcm_m52600sink)

# build_targets DIR TARGET... -- [cmake options...]: configures DIR when it has no build yet
# (ninja configures again by itself when a CMakeLists.txt changes) and builds only the
# targets, with ninja's progress lines.
build_targets() {
  local dir="$1"; shift
  local targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  mkdir -p "$ROOT/$dir"
  if [ ! -f "$ROOT/$dir/build.ninja" ]; then
    echo "[build] configuring $dir"
    if ! cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" >"$ROOT/$dir/configure.log" 2>&1; then
      tail -n 40 "$ROOT/$dir/configure.log"
      return 1
    fi
  fi
  echo "[build] ${targets[*]} in $dir ($JOBS jobs; M52600_JOBS sets them)"
  ninja -C "$ROOT/$dir" -j "$JOBS" "${targets[@]}"
}

# configure_build DIR [cmake options...]
configure_build() {
  local dir="$1"; shift
  mkdir -p "$ROOT/$dir"
  local log="$ROOT/$dir/build.log"
  if ! { cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" && cmake --build "$ROOT/$dir" -j "$JOBS"; } >"$log" 2>&1; then
    grep -E 'error|Error' "$log" | head -n 40
    tail -n 40 "$log"
    return 1
  fi
  grep -E 'warning:' "$log" | sort -u | head -n 40 || true
}
