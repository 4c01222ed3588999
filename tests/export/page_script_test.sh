#!/usr/bin/env bash
# The map page's script as a file: Node.js parses it (node --check) and
# ESLint, pinned and installed from npm into the build directory on first
# use, finds nothing in it (src/export/page/eslint.config.mjs: the
# recommended rules, no function over 60 lines).
#
#   tests/export/page_script_test.sh PAGE_DIR CACHE_DIR
set -euo pipefail
page=$1
cache=$2
eslint_version=9.39.1
node --check "$page/page.js"
if [[ ! -x $cache/node_modules/.bin/eslint ]] ||
   [[ $("$cache/node_modules/.bin/eslint" --version) != "v$eslint_version" ]]; then
  mkdir -p "$cache"
  npm install --silent --no-audit --no-fund --prefix "$cache" "eslint@$eslint_version"
fi
# The configuration imports ESLint's own rules: it runs beside the installed modules.
cp "$page/eslint.config.mjs" "$page/page.js" "$cache/"
(cd "$cache" && node_modules/.bin/eslint --max-warnings 0 page.js)
echo "page script: node --check and eslint $eslint_version found nothing"
