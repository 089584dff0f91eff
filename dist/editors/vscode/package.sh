#!/bin/sh
# Packages this folder as vexlor-rules-<version>.vsix with @vscode/vsce from
# npm; the grammar is copied in from its one place, dist/editors. Nothing of
# the C++ build depends on this.
set -eu
cd "$(dirname "$0")"
mkdir -p syntaxes
cp ../vexlor-rules.tmLanguage.json syntaxes/
cp ../../../LICENSE LICENSE
npx --yes @vscode/vsce package --allow-missing-repository --skip-license "$@"
rm -rf syntaxes LICENSE
