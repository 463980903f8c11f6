#!/bin/bash
# Every export of the engine takes the engine's lock first, and every script
# function of the bridge holds that same lock for its whole call (BridgeCall,
# through LockEngine_D): a missing one would let two threads into the
# process-wide tables, or the bridge's result cache, at once.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
missing=$(
  awk '
    FNR == 1 { pending = ""; expect = 0 }
    expect { if ($0 !~ /const tavrin::ExportCall call;/) print FILENAME ": " pending; expect = 0; pending = "" }
    /^[A-Za-z].*[A-Za-z0-9]_D\(/ && $0 !~ /;$/ { pending = $0; sub(/\(.*/, "", pending); sub(/.* /, "", pending) }
    pending != "" && /\{$/ { expect = 1 }
  ' "$src"/engine/api/*_exports.cpp
  awk '
    expect { if ($0 !~ /const BridgeCall call;/) print FILENAME ": " name; expect = 0 }
    /^int [A-Za-z0-9_]+\(const DynVar& in, DynVar& out\) \{$/ { name = $2; sub(/\(.*/, "", name); expect = 1 }
  ' "$src"/bridge/*.cpp
)
engine=$(cat "$src"/engine/api/*_exports.cpp | grep -c 'const tavrin::ExportCall call;')
bridge=$(cat "$src"/bridge/*.cpp | grep -c 'const BridgeCall call;')
if [ -n "$missing" ]; then
  echo "exports without their lock:"
  echo "$missing"
  exit 1
fi
echo "engine exports locked: $engine; bridge script functions locked: $bridge"
