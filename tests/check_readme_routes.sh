#!/usr/bin/env bash
# Takes the README's ways of using the library as a new host would, with a home folder of its own
# and nothing in LD_LIBRARY_PATH: its shell commands as they stand, and its CMake blocks as the
# whole CMakeLists.txt of a program. Every command and file comes out of the README; the program,
# main.cpp, runs the README's code.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
require pkg-config
cd "$root"

fail() {
  echo "$*" >&2
  exit 1
}

# The one block of language $1 in the README that contains the text $2.
readme_block() {
  awk -v language="$1" -v text="$2" '
    $0 == "```" language { inside = 1; block = ""; next }
    inside && $0 == "```" { inside = 0; if (index(block, text)) { found++; printf "%s", block } }
    inside { block = block $0 "\n" }
    END { exit found != 1 }' "$root/README.md" || fail "README: no one $1 block with '$2'"
}

# Runs blocks in folder $1 in one shell, as a reader pastes them one after the other.
run_in() {
  local folder=$1 script=""
  shift
  for text in "$@"; do script+=$(readme_block sh "$text")$'\n'; done
  (cd "$folder" && bash -euxo pipefail -c "$script")
}

# A folder with a program, main.cpp, and the CMakeLists.txt that is the README's CMake block with
# the text $2, if any. Its cache starts with what -Werror=dev records, so that the README's own
# configure command takes developer warnings for errors.
new_host() {
  mkdir -p "$1"
  cp tests/consumer/main.cpp "$1"
  cmake -DREADME=README.md -DHEADER="$1/readme_snippet.h" -P cmake/ReadmeSnippet.cmake
  if (($# > 1)); then
    readme_block cmake "$2" >"$1/CMakeLists.txt"
    mkdir "$1/build"
    echo "CMAKE_SUPPRESS_DEVELOPER_ERRORS:INTERNAL=FALSE" >"$1/build/CMakeCache.txt"
  fi
}

export HOME=$root/build/readme-home
rm -rf "$HOME" && mkdir -p "$HOME"
unset LD_LIBRARY_PATH PKG_CONFIG_PATH CMAKE_PREFIX_PATH CXXFLAGS

# This repository's files, as a checkout has them.
checkout() { git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$1"; }

# The library, built and installed in a checkout, where a program is then built with the encoder in
# support/ as the README says.
new_host "$HOME/checkout"
checkout "$HOME/checkout"
run_in "$HOME/checkout" "cmake --install build/release --prefix ~/.local"

new_host "$HOME/find-package" "find_package(Zenthra"
run_in "$HOME/find-package" "-DCMAKE_PREFIX_PATH="

new_host "$HOME/pkg-config"
run_in "$HOME/pkg-config" "export PKG_CONFIG_PATH" '-Wl,-rpath,$HOME/.local/lib'

# The dlopen code and the README's code, in a program that links nothing of the library's, built
# as the README says and clean under the warnings that it names: by path, and by soname from the
# search path and from nowhere else.
host=$HOME/dlopen
new_host "$host"
readme_block cpp "dlopen(" >"$host/load_zenthra.h"
sed -i '1i #define LOAD_ZENTHRA' "$host/main.cpp"
run_in "$host" '-I$HOME/.local/include -o player'
c++ -std=c++17 -Wall -Wextra -Wpedantic -Werror -I"$HOME/.local/include" "$host/main.cpp" -o /dev/null
"$host/player" "$HOME/.local/lib/libzenthra.so.1"
LD_LIBRARY_PATH=$HOME/.local/lib "$host/player" libzenthra.so.1
status=0
errors=$("$host/player" libzenthra.so.1 2>&1) || status=$?
((status == 1)) && [[ $errors == *"libzenthra.so.1: cannot open shared object file"* ]] ||
  fail "libzenthra.so.1 outside the search path should not be found, but the program said" \
    "'$errors' and exited with $status"

cp tests/consumer/try.cpp "$HOME/checkout"
run_in "$HOME/checkout" "try.cpp support/"
"$HOME/checkout/try"

host=$HOME/add-subdirectory
new_host "$host" "add_subdirectory(zenthra)"
mkdir "$host/zenthra"
checkout "$host/zenthra"
run_in "$host" "bin/player"
# The library's folder brought nothing but the library, and the program installed nothing to build
# against.
folders=$(cd "$host/build/zenthra" && find . -mindepth 1 -maxdepth 1 -type d ! -name CMakeFiles)
[[ $folders == ./src ]] || fail "add_subdirectory brought $folders"
installed=$(cd "$HOME/opt/player" && find . ! -type d | sort | xargs)
[[ $installed == "./bin/player ./lib/libzenthra.so ./lib/libzenthra.so.1 ./lib/libzenthra.so.1."* ]] ||
  fail "The host installed $installed"
# Configured for /usr, Debian's library folder is lib/x86_64-linux-gnu, and the rpath line follows.
cmake -S "$host" -B "$host/build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$host/build" --parallel "$jobs"
DESTDIR=$HOME/stage cmake --install "$host/build" >/dev/null
test -L "$HOME/stage/usr/lib/x86_64-linux-gnu/libzenthra.so.1"
"$HOME/stage/usr/bin/player"

# The example, built without its script, writes in the folder that it runs in the picture that it
# writes where it is told to.
rm -f zenthra.png
run_in . "cmake --preset demo"
build/demo/examples/zenthra_example "$HOME/example.png" >/dev/null
cmp zenthra.png "$HOME/example.png"
rm zenthra.png
