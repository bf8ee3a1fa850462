#!/usr/bin/env bash
# The layer check: passes on the real tree, and on a small tree fails for each
# include that runs against the layers, naming the file, the line and the include.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
check="$here/scripts/check-layers"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail=0

expect_rc() {  # what, expected rc, tree
  local out rc
  out="$("$check" "$3" 2>&1)"; rc=$?
  if [ "$rc" -ne "$2" ]; then echo "FAIL $1: rc $rc, expected $2"; echo "$out"; fail=1; fi
  printf '%s' "$out"
}

expect_rc "the real tree" 0 "$here" >/dev/null

tree="$tmp/tree"
mkdir -p "$tree"/{platform,shell,claims/x12,transfer,inbox,remittance,autopost,app,tests}
echo '#include <QString>'                  > "$tree/platform/Money.h"
echo '#include "platform/Money.h"'         > "$tree/shell/Vorland.h"
echo '#include "transfer/TfrmFtp.h"'       > "$tree/claims/x12/Writer.cpp"
echo '#include "inbox/TfrmPostTransmit.h"' > "$tree/transfer/TfrmFtp.h"
echo '#include "remittance/Tfrm835View.h"' > "$tree/inbox/TfrmPostTransmit.h"
echo '#include "remittance/Tfrm835View.h"' > "$tree/autopost/Tfrm835Autopost.h"
echo '#include "claims/Tfrm837.h"'         > "$tree/app/TfrmMain.cpp"
echo '#include "app/TfrmMain.h"'           > "$tree/tests/test_main.cpp"
expect_rc "a tree that keeps the layers" 0 "$tree" >/dev/null

broken="$tmp/broken"
cp -r "$tree" "$broken"
printf '#include <QString>\n#include "claims/Tfrm837.h"\n' > "$broken/shell/TfrmSetup.cpp"
echo '#include "transfer/TfrmFtp.h"'          > "$broken/inbox/Intake.cpp"
echo '#include "autopost/Tfrm835Autopost.h"'  > "$broken/remittance/Tfrm835View.cpp"
echo '#include "app/Startup.h"'               > "$broken/claims/x12/Envelope.cpp"
echo '#include "tests/support/TestEnv.h"'     > "$broken/platform/Database.cpp"
out="$(expect_rc "a tree with includes against the layers" 1 "$broken")"
for line in 'shell/TfrmSetup.cpp:2: includes "claims/Tfrm837.h"' \
            'inbox/Intake.cpp:1: includes "transfer/TfrmFtp.h"' \
            'remittance/Tfrm835View.cpp:1: includes "autopost/Tfrm835Autopost.h"' \
            'claims/x12/Envelope.cpp:1: includes "app/Startup.h"' \
            'platform/Database.cpp:1: includes "tests/support/TestEnv.h"'; do
  case "$out" in *"$line"*) ;; *) echo "FAIL: no line naming $line"; echo "$out"; fail=1 ;; esac
done
if printf '%s' "$out" | grep -q 'app/TfrmMain.cpp\|tests/test_main.cpp\|transfer/TfrmFtp.h:'; then
  echo "FAIL: an allowed include was reported"; echo "$out"; fail=1
fi
exit $fail
