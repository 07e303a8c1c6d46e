#!/usr/bin/env bash
# Checks that every C++ file of the repository is as the project's .clang-format lays it out
# (clang-format 14, Debian 12's), and names each file it would change. Nothing is rewritten: run
#   git ls-files '*.cpp' '*.h' | xargs clang-format-14 -i
# to lay the files out.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"

ensure_packages clang-format-14

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! clang-format-14 --dry-run --Werror "${files[@]}"; then
    echo "clang-format would change the files above: lay them out with clang-format-14 -i" >&2
    exit 1
fi
echo "All ${#files[@]} C++ files are laid out as .clang-format says."
