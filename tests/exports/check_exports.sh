#!/usr/bin/env bash
# Checks that every shared library of the build exports its API and nothing else, and prints each
# name that should not be there. An export is the API when it is
#   - a C name: the Windows calls of the layer, the vek... calls and the C globals;
#   - a C++ function in the global namespace: the Winsock calls, which have C++ linkage here;
#   - one of the library's own C++ classes or namespaces that its users build on (given below);
#   - for a library of the layer, a C++ name that another library of the layer (its Qt half, the
#     test hooks) calls into it.
# Usage: check_exports.sh LIBRARY-FOLDER
set -uo pipefail
lib_dir=${1:?usage: check_exports.sh LIBRARY-FOLDER}

# library | demangled prefixes of its C++ API | libraries of the layer that may call its insides
libraries=(
  "libplatform.so||libplatform-qt.so,libvektest.so,libvektest-qt.so"
  "libplatform-qt.so||libvektest-qt.so"
  "libvektest.so||"
  "libvektest-qt.so||"
  "libvekapi.so||"
  "libvekmp3.so||"
  "libvekimage.so|vekimage::|"
  "vekquake2.so|CGameQuery::,typeinfo for CGameQuery,typeinfo name for CGameQuery,vtable for CGameQuery|"
  "vektestctrl.so||"
  "vektestplug.so||"
  "vektestmodule.so||"
)

failures=0
# A library the list does not name would go unchecked: it has to be added first.
listed=" ${libraries[*]%%|*} "
for lib in "$lib_dir"/*.so; do
  [[ -e $lib ]] || continue
  name=${lib##*/}
  if [[ $listed != *" $name "* ]]; then
    echo "not in the list of check_exports.sh: $name"
    failures=$((failures + 1))
  fi
done

for entry in "${libraries[@]}"; do
  IFS='|' read -r name prefixes callers <<<"$entry"
  lib=$lib_dir/$name
  if [[ ! -f $lib ]]; then
    echo "missing: $lib"
    failures=$((failures + 1))
    continue
  fi
  # Names the layer's other libraries take from this one.
  wanted=$(for caller in ${callers//,/ }; do
             nm -D --undefined-only --format=posix "$lib_dir/$caller" | awk '{print $1}' | sed 's/@.*//'
           done | sort -u)
  count=0
  while read -r symbol; do
    count=$((count + 1))
    [[ $symbol != _* ]] && continue
    [[ $symbol =~ ^_Z[0-9] ]] && continue
    if [[ -n $wanted ]] && grep -qxF -- "$symbol" <<<"$wanted"; then continue; fi
    readable=$(c++filt -- "$symbol")
    allowed=0
    IFS=',' read -ra api <<<"$prefixes"
    for prefix in "${api[@]}"; do
      [[ -n $prefix && $readable == "$prefix"* ]] && allowed=1
    done
    ((allowed)) && continue
    echo "$name exports an internal name: $readable"
    failures=$((failures + 1))
  done < <(nm -D --defined-only --format=posix "$lib" | awk '{print $1}' | sed 's/@.*//')
  echo "$name: $count names exported"
done

if ((failures)); then
  echo "$failures problem(s)"
  exit 1
fi
echo "every library exports its API only"
