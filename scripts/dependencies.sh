# Installs what a fresh Debian machine lacks to build, test and package
# spiegel. Sourced by run-sample (the program alone), run-tests (the tests
# too), run-fuzz and the checks in scripts/.

# apt-get install of the packages named, if any, with sudo unless root.
install_packages() {
  [ $# -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing $*" >&2
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "$@"
}

# What the program alone needs: a compiler, CMake, Ninja, pkg-config and
# PCRE2 (the regular expressions of the search).
install_missing_build_tools() {
  local missing=()
  command -v cmake >/dev/null || missing+=(cmake)
  command -v g++ >/dev/null || missing+=(g++)
  command -v ninja >/dev/null || missing+=(ninja-build)
  command -v pkg-config >/dev/null || missing+=(pkg-config)
  [ -f /usr/include/pcre2.h ] || missing+=(libpcre2-dev)
  install_packages "${missing[@]}"
}

# The program, its tests and its benchmarks.
install_missing_dependencies() {
  install_missing_build_tools
  local missing=()
  [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  [ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
  [ -f /usr/include/vterm.h ] || missing+=(libvterm-dev)
  # The memory checker of the end-to-end session without leaks.
  command -v valgrind >/dev/null || missing+=(valgrind)
  # The install test renders the manual page.
  command -v man >/dev/null || missing+=(man-db)
  command -v groff >/dev/null || missing+=(groff-base)
  # Real Pascal for the end-to-end tests and the benchmarks.
  [ -d /usr/share/fpcsrc ] || missing+=(fpc-source)
  # GNU screen, which the end-to-end tests run the program in.
  command -v screen >/dev/null || missing+=(screen)
  # The locale sources, for the tests of terminals without UTF-8 and of the
  # system's reasons in German.
  [ -f /usr/share/i18n/locales/de_DE ] || missing+=(locales)
  [ -f /usr/share/locale/de/LC_MESSAGES/libc.mo ] || missing+=(libc-l10n)
  install_packages "${missing[@]}"
  install_missing_locales
}

# The German locales the end-to-end tests run the program in.
install_missing_locales() {
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  locale -a 2>/dev/null | grep -qx 'de_DE.utf8' ||
    $sudo localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 || true
  locale -a 2>/dev/null | grep -qx 'de_DE.iso88591' ||
    $sudo localedef -i de_DE -c -f ISO-8859-1 de_DE.ISO-8859-1 || true
  locale -a 2>/dev/null | grep -qx 'de_DE.iso885915@euro' ||
    $sudo localedef -i de_DE@euro -c -f ISO-8859-15 de_DE.ISO-8859-15@euro || true
}

# The fuzz targets need clang and its runtimes (libFuzzer and the sanitizers);
# only run-fuzz and the clang test run (run-tests --clang) ask for them, so
# the default test run does without clang. clang uses GCC's libstdc++.
install_missing_fuzz_tools() {
  local missing=()
  command -v clang++ >/dev/null || missing+=(clang)
  compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
    missing+=(libclang-rt-14-dev)
  install_packages "${missing[@]}"
}

# The Debian package: dpkg-shlibdeps computes its dependencies, lintian
# checks it.
install_missing_package_tools() {
  local missing=()
  command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
  command -v lintian >/dev/null || missing+=(lintian)
  install_packages "${missing[@]}"
}

# clang-format, for the check of the tree's format.
install_missing_format_tool() {
  command -v clang-format >/dev/null || install_packages clang-format
}
