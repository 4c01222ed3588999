#!/usr/bin/env bash
# A page's script as a file (the map page's page.js, the workbench's
# edit.js): Node.js parses it (node --check) and ESLint, pinned and installed
# from npm into the build directory on first use, finds nothing in it (the
# eslint.config.mjs beside it: the recommended rules, no function over 60
# lines).
#
#   tests/export/page_script_test.sh PAGE_DIR CACHE_DIR [SCRIPT]
set -euo pipefail
page=$1
cache=$2
script=${3:-page.js}
eslint_version=9.39.1
node --check "$page/$script"
if [[ ! -x $cache/node_modules/.bin/eslint ]] ||
   [[ $("$cache/node_modules/.bin/eslint" --version) != "v$eslint_version" ]]; then
  mkdir -p "$cache"
  npm install --silent --no-audit --no-fund --prefix "$cache" "eslint@$eslint_version"
fi
# The configuration imports ESLint's own rules: it runs beside the installed modules.
cp "$page/eslint.config.mjs" "$page/$script" "$cache/"
(cd "$cache" && node_modules/.bin/eslint --max-warnings 0 "$script")
echo "$script: node --check and eslint $eslint_version found nothing"
