# Sourced by the release tests that check on after a failure, so that one run reports every failure at once:
# `check RC MESSAGE` counts a failure where RC is not 0 and says MESSAGE; the test ends failed where $failures > 0.
failures=0
check() {
    local rc=$1 message=$2
    if [ "$rc" -ne 0 ]; then
        echo "FAILED: $message" >&2
        failures=$((failures + 1))
    fi
}
