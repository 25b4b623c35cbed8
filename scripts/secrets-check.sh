#!/usr/bin/env bash
# make secrets-check BUILD: runs the whole suite (fuzz targets aside) with every temporary folder
# kept, then searches everything the run left behind for the secrets of the simulated platform:
# the account and IM passwords, the proctor password, the cloud tokens and the enc values it
# handed out (the simulator and the fixtures write them to TAVRO_SECRETS_FILE as they go).
# Searched: the run's temporary folders, the tests' application-data folders and the logs beside
# the executable. Not searched: the servers' own account stores (prosody's accounts/ folders).
# Lists every file that holds a secret and fails when there is one.
set -uo pipefail
BUILD=${1:-build}
JOBS=${JOBS:-$(nproc)}
cd "$(dirname "$0")/.."

work=$(mktemp -d "${TMPDIR:-/tmp}/tavro-secrets-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp"
# The suite's temporary folder is like /tmp: the tests that run the program as an ordinary account
# must reach their folders in it (the run's own folder may be passed through, not listed).
chmod 0711 "$work"
chmod 1777 "$work/tmp"
stamp="$work/started"
touch "$stamp"

TMPDIR="$work/tmp" TAVRO_KEEP_TEMP=1 TAVRO_SECRETS_FILE="$work/secrets.tsv" \
  ctest --test-dir "$BUILD" -LE fuzz -j "$JOBS" --timeout 600 --output-on-failure > "$work/ctest.txt" 2>&1
suite=$?
if [ "$suite" != 0 ]; then
  tail -40 "$work/ctest.txt"
  echo "secrets-check: the suite failed, nothing searched"
  exit 1
fi
if [ ! -s "$work/secrets.tsv" ]; then
  echo "secrets-check: the run recorded no secrets (is TAVRO_SECRETS_FILE passed on?)"
  exit 1
fi

# Values of six characters or more (shorter ones would match by chance), longest first.
cut -f2- "$work/secrets.tsv" | awk 'length($0) >= 6' | sort -u | awk '{ print length($0) "\t" $0 }' |
  sort -rn | cut -f2- > "$work/values.txt"
echo "secrets-check: $(wc -l < "$work/values.txt") secrets of the run"

# Files of the run: kept temporary folders, and what the suite wrote into the build folder.
{
  find "$work/tmp" -type f -not -path '*/data/*/accounts/*' -print0
  for dir in "$BUILD/test-appdata" "$BUILD/bin/log"; do
    [ -d "$dir" ] && find "$dir" -type f -newer "$stamp" -print0
  done
} > "$work/files"

found=0
while IFS= read -r -d '' file; do
  hits=$(grep -aoFf "$work/values.txt" -- "$file" 2>/dev/null | sort -u)
  [ -n "$hits" ] || continue
  found=1
  while IFS= read -r hit; do
    kind=$(awk -F'\t' -v v="$hit" '$2 == v { print $1; exit }' "$work/secrets.tsv")
    echo "FOUND ${kind:-secret} in ${file#"$work/tmp/"}"
  done <<< "$hits"
done < "$work/files"

if [ "$found" = 1 ]; then
  echo "secrets-check: secrets found outside the servers' account stores (above)"
  exit 1
fi
echo "secrets-check: no secret in $(tr -cd '\0' < "$work/files" | wc -c) files of the run"
