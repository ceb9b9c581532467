#!/usr/bin/env bash
# ruvy_score_path, as run.sh uses it: each case is FOLDER, PATH and what run.sh must open.
set -uo pipefail
source "$1/scripts/setup.sh"
fail=0
while IFS='|' read -r folder path expected; do
  got=$(ruvy_score_path "$folder" "$path")
  [ "$got" = "$expected" ] || { echo "$folder + $path: got $got, want $expected"; fail=1; }
done <<'CASES'
/home/a|noty/x.xml|/home/a/noty/x.xml
/home/a|x.xml|/home/a/x.xml
/home/a|../b/x.xml|/home/a/../b/x.xml
/home/a|/srv/x.xml|/srv/x.xml
/home/a|-|-
/home/my folder|a b.xml|/home/my folder/a b.xml
CASES
exit $fail
