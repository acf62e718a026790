#!/usr/bin/env bash
# Runs check_exports.sh on libraries that export internal names (fixture/leaky_library.cpp) and
# checks, case by case, that it names each internal one, lets the API through, and fails.
# Usage: check_exports_test.sh CHECK-SCRIPT FIXTURE-FOLDER
set -uo pipefail
check=${1:?usage: check_exports_test.sh CHECK-SCRIPT FIXTURE-FOLDER}
fixtures=${2:?usage: check_exports_test.sh CHECK-SCRIPT FIXTURE-FOLDER}

# what | library | name as the check prints it | named (an internal name) or passed (API)
cases=(
  "a layer function|libplatform.so|platform::clockNowMs()|named"
  "a vtable of the layer|libplatform.so|vtable for platform::EntryHolder|named"
  "a helper of the global namespace|libplatform.so|halveValue(int)|named"
  "a Winsock call of the core|libplatform.so|htons(unsigned short)|passed"
  "a C call|libplatform.so|GetTickCount|passed"
  "a Winsock call outside the core|libvektest.so|htons(unsigned short)|named"
  "a layer function in a hook library|libvektest.so|platform::clockNowMs()|named"
)

failures=0
declare -A output status
for library in libplatform.so libvektest.so; do
  output[$library]=$(bash "$check" "$fixtures" "$library")
  status[$library]=$?
  if ((status[$library] == 0)); then
    echo "FAIL: the check passed $library, which exports internal names"
    failures=$((failures + 1))
  fi
done

for entry in "${cases[@]}"; do
  IFS='|' read -r what library name expected <<<"$entry"
  line="$library exports an internal name: $name"
  if grep -qxF -- "$line" <<<"${output[$library]}"; then found=named; else found=passed; fi
  if [[ $found == "$expected" ]]; then
    echo "ok: $what"
  else
    echo "FAIL: $what: expected $expected, the check's output was:"
    echo "${output[$library]}"
    failures=$((failures + 1))
  fi
done

if ((failures)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every case passed"
