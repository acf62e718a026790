#!/usr/bin/env bash
# Checks that every shared library of the build exports its API and nothing else, and prints each
# name that should not be there. An export is the API when it is
#   - a C name: the Windows calls of the layer, the vek... calls (among them the one call through
#     which each half of the layer hands out its entry table) and the C globals;
#   - for libplatform.so, a Winsock call declared in winsock.h: those have C++ linkage here, so
#     they are C++ functions of the global namespace;
#   - one of the library's own C++ classes or namespaces that its users build on (given below).
# Any other C++ name (platform::..., a vtable, a helper in the global namespace) is an internal one.
# Usage: check_exports.sh LIBRARY-FOLDER [LIBRARY...]
#   With library names, only those are checked (each must be one the list below names).
set -uo pipefail
lib_dir=${1:?usage: check_exports.sh LIBRARY-FOLDER [LIBRARY...]}
shift
winsock_header=$(dirname "$0")/../../platform/include/winsock.h

# library | demangled prefixes of its C++ API | "winsock" when it exports the Winsock calls
libraries=(
  "libplatform.so||winsock"
  "libplatform-qt.so||"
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
listed=" ${libraries[*]%%|*} "
if (($#)); then
  only=" $* "
  for name in "$@"; do
    if [[ $listed != *" $name "* ]]; then
      echo "not in the list of check_exports.sh: $name"
      failures=$((failures + 1))
    fi
  done
else
  only=$listed
  # A library the list does not name would go unchecked: it has to be added first.
  for lib in "$lib_dir"/*.so; do
    [[ -e $lib ]] || continue
    name=${lib##*/}
    if [[ $listed != *" $name "* ]]; then
      echo "not in the list of check_exports.sh: $name"
      failures=$((failures + 1))
    fi
  done
fi

# The names of the Winsock calls: "int WINAPI send(SOCKET s, ...".
winsock_calls=" $(sed -nE 's/.*WINAPI[[:space:]]+([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*\(.*/\1/p' \
                    "$winsock_header" | tr '\n' ' ') "
if [[ $winsock_calls == "  " ]]; then
  echo "no Winsock calls found in $winsock_header"
  failures=$((failures + 1))
fi

for entry in "${libraries[@]}"; do
  IFS='|' read -r name prefixes winsock <<<"$entry"
  [[ $only == *" $name "* ]] || continue
  lib=$lib_dir/$name
  if [[ ! -f $lib ]]; then
    echo "missing: $lib"
    failures=$((failures + 1))
    continue
  fi
  IFS=',' read -ra api <<<"$prefixes"
  count=0
  while read -r symbol; do
    count=$((count + 1))
    [[ $symbol != _* ]] && continue
    readable=$(c++filt -- "$symbol")
    # A function of the global namespace: _Z, then the length of its name.
    if [[ -n $winsock && $symbol =~ ^_Z[0-9] && $winsock_calls == *" ${readable%%(*} "* ]]; then
      continue
    fi
    allowed=0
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
