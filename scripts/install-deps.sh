#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Vadrel needs.
# Does nothing when all of them are already present.
set -euo pipefail

packages=(
    cmake ninja-build g++ lld pkg-config ccache clang-format
    qt6-base-dev qt6-declarative-dev qt6-svg-dev
    qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-layouts qml6-module-qtqml-workerscript
    qml6-module-qtquick qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtquick-window
    libmariadb-dev libxlsxwriter-dev
    mariadb-server-core mariadb-client-core
    openssh-server openssh-client
    python3 python3-openpyxl python3-xlrd # the Excel converter: .xlsx and .xls workbooks
    python3-xlwt # tests: makes .xls workbooks
    locales # the sources localedef builds a decimal-comma locale from for the export tests
    xvfb xauth
    mariadb-client bc # bench/run.sh: the mariadb-dump reference and its arithmetic
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" = 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
