# Shared by the scripts in this folder: the project's root, its packages and its builds.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

build_packages=(g++ cmake ninja-build ccache libexpat1-dev libhwy-dev libcli11-dev libpng-dev
    libgtest-dev libgmock-dev libbenchmark-dev libopencv-imgproc-dev)
# The fuzz targets need clang with its fuzzer and sanitizer runtimes.
fuzz_packages=(clang-16 libclang-rt-16-dev)
tidy_packages=(clang-tidy-16)

# install_packages PACKAGE...: installs those that are missing.
install_packages() {
    local missing=() package as_root=()
    for package in "$@"; do
        [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
    done
    ((${#missing[@]} > 0)) || return 0
    ((EUID == 0)) || as_root=(sudo)
    echo "Installing ${missing[*]}" >&2
    "${as_root[@]}" apt-get update -qq >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# build PRESET [TARGET...]: shows the build's output only if it fails, or on a terminal.
build() {
    local preset=$1 log
    shift
    if [[ -t 2 ]]; then
        configure_and_build "$preset" "$@" >&2
    elif ! log=$(configure_and_build "$preset" "$@" 2>&1); then
        echo "$log" >&2
        return 1
    fi
}

configure_and_build() (
    local preset=$1
    shift
    cd "$root"
    [[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" || return
    cmake --build --preset "$preset" --target "${@:-all}"
)

# sources: every C++ file of the project, relative to its root.
sources() (
    cd "$root"
    find . \( -path ./build -o -path ./.git \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -printf '%P\n' | sort
)
