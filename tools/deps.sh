#!/usr/bin/env bash
# Installs the Debian packages that are missing for the groups asked for:
#   build    building and running vrn and vrn-cli (tools/run.sh)
#   test     the tests, the sanitizer and fuzz builds, the desktop smoke test (tools/test.sh)
#   wine     the tests that run merge batch files under Wine's cmd (some 650 MB)
#   package  the Debian package and its checks (tools/package.sh, .ci/run)
# Without arguments: build, test and wine.
set -euo pipefail

build_packages=(
    cmake ninja-build g++ pkg-config gettext
    qt6-base-dev qt6-qpa-plugins qt6-translations-l10n fonts-ipafont-gothic libgl-dev
    libcli11-dev libssl-dev libgf-complete-dev zlib1g-dev libxcb1-dev
)
test_packages=(
    libgtest-dev libgmock-dev
    clang libclang-rt-14-dev clang-format
    xvfb xauth x11-utils xdotool openbox
    strace
    par2
    locales
    e2fsprogs dosfstools
)
wine_packages=(wine)
# devscripts brings hardening-check.
package_packages=(
    dpkg-dev file lintian devscripts desktop-file-utils appstream shared-mime-info libglib2.0-bin
)

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(build test wine)
packages=()
for group in "${groups[@]}"; do
    case $group in
        build) packages+=("${build_packages[@]}") ;;
        test) packages+=("${build_packages[@]}" "${test_packages[@]}") ;;
        wine) packages+=("${wine_packages[@]}") ;;
        package) packages+=("${build_packages[@]}" "${package_packages[@]}") ;;
        *)
            echo "deps.sh: unknown group $group (build, test, wine, package)" >&2
            exit 2
            ;;
    esac
done

# The locales the translation tests run under (English, Japanese, and two whose case folding and
# decimal separator differ from C's); made when missing and we may, skipped by the tests if not.
test_locales=(en_US en_GB ja_JP tr_TR de_DE)
make_test_locales() {
    local wanted=()
    local name
    for name in "${test_locales[@]}"; do
        locale -a 2>/dev/null | grep -qix "$name.utf-\?8" || wanted+=("$name")
    done
    [ ${#wanted[@]} -gt 0 ] || return 0
    if [ "$(id -u)" -ne 0 ] || ! command -v localedef >/dev/null 2>&1; then
        echo "deps.sh: locales ${wanted[*]} (UTF-8) are missing; their tests are skipped" >&2
        return 0
    fi
    for name in "${wanted[@]}"; do
        localedef -i "$name" -c -f UTF-8 "$name.UTF-8" ||
            echo "deps.sh: could not make the locale $name.UTF-8" >&2
    done
}
want_locales=false
for group in "${groups[@]}"; do
    [ "$group" = test ] && want_locales=true
done

missing=()
for p in "${packages[@]}"; do
    case " ${missing[*]:-} " in *" $p "*) continue ;; esac
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    if $want_locales; then make_test_locales; fi
    exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root (apt-get install ${missing[*]}) and run this again." >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
if $want_locales; then make_test_locales; fi
