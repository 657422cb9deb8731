# Shared by the scripts here: finds the project, installs what is missing, builds.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(getconf _NPROCESSORS_ONLN)

has_command() { command -v "$1" >/dev/null; }
has_header() { "${CXX:-c++}" -std=c++20 -E -x c++ - <<<"#include <$1>" >/dev/null 2>&1; }

# Looks for what a Debian package provides, so that it counts wherever it came from.
is_present() {
  case $1 in
    g++) has_command "${CXX:-c++}" ;;
    clang) has_command clang++ ;;
    libclang-rt-dev) compgen -G "$(clang++ -print-runtime-dir 2>/dev/null)/libclang_rt.fuzzer*" >/dev/null ;;
    libbenchmark-dev) has_header benchmark/benchmark.h ;;
    libgmock-dev) has_header gmock/gmock.h ;;
    libpng-dev) has_header png.h ;;
    libturbojpeg0-dev) has_header turbojpeg.h ;;
    libzimg-dev) has_header zimg++.hpp ;;
    *) has_command "$1" ;;
  esac
}

# require PACKAGE...: these, and what every build needs.
require() {
  local package missing=() as_root=()
  for package in g++ make cmake "$@"; do
    is_present "$package" || missing+=("$package")
  done
  ((${#missing[@]} > 0)) || return 0

  ((EUID == 0)) || as_root=(sudo)
  if ! has_command apt-get || { ((EUID != 0)) && ! has_command sudo; }; then
    echo "Please install these (by their Debian names) and try again: ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -qq -y --no-install-recommends "${missing[@]}"
}

# build PRESET: into build/PRESET.
build() (
  cd "$root"
  echo "Building $1"
  cmake --preset "$1" --log-level=WARNING -DCMAKE_RULE_MESSAGES=OFF >/dev/null
  cmake --build --preset "$1" --parallel "$jobs"
)
