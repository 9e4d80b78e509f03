#!/usr/bin/env bash
# Fails when a source includes a folder above its own (the subsystem order of the libraries), or when
# the store or the synchronisation include Qt Widgets. Prints every offending line.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Folders each library may include, its own among them. <folder>/main/ holds executables, which are
# not part of the library and link whatever they need.
declare -A allowed=(
  [platform]="platform"
  [kit]="platform kit"
  [soap]="platform kit soap"
  [store]="platform kit soap store"
  [sync]="platform kit soap store sync"
  [app]="platform kit soap store sync app"
  [updater]="platform kit soap store sync app updater"
  [kit_extras]="platform kit soap store kit_extras"
)
layers="platform kit soap store sync app updater kit_extras"

status=0
for folder in $layers; do
  [ -d "$folder" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/^[^"]*"([^"/]+)\/.*/\1/' <<<"${rest#*:}")
    case " $layers " in *" $target "*) ;; *) continue ;; esac
    # app/assembly/ is a library of its own that joins the application with the updater above it.
    library=$folder
    case $file in app/assembly/*) library=updater ;; esac
    case " ${allowed[$library]} " in
      *" $target "*) ;;
      *) echo "$file:$line: $folder/ must not include $target/ (a higher layer)"; status=1 ;;
    esac
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"/]+/' "$folder" --include='*.h' --include='*.cpp' --include='*.c' --exclude-dir=main || true)
done

for folder in store sync; do
  [ -d "$folder" ] || continue
  if grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(QtWidgets|QtWidgets/[^>]*|Q(Widget|MainWindow|Dialog|MessageBox|Application)(>|\.h>))' \
       "$folder" --include='*.h' --include='*.cpp'; then
    echo "$folder/ must not include Qt Widgets"
    status=1
  fi
done

[ $status -eq 0 ] && echo "Layers: no include goes up, store/ and sync/ are free of Qt Widgets."
exit $status
