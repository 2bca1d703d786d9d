#!/usr/bin/env bash
# The one-host-per-room example (contrib/ansible/rooms) as it is, with Debian's ansible-core,
# against eight simulated modules with a device each, inside scripts/ns-run:
#   run_rooms_test.sh KM_CONFIG SOURCE_DIR
# Forks 8 change every room, a second run changes none and sends only queries, --check --diff
# shows the one device that changed on its own and sends it nothing, batches of 3 (serial)
# change every room again, and the inventory script lists the modules the search finds.
# Exit status: 0 when all of that holds; 77 when ansible-playbook is missing (1 when CI=true).
set -euo pipefail
source "$(dirname "$0")/ansible_env.sh"
export PATH=$(dirname "$km_config"):$PATH
ctl=$source_dir/scripts/sim-control
rooms=$source_dir/contrib/ansible/rooms

fail() { echo "FAIL: $*" >&2; exit 1; }

# One run of the example; its output in $work/$1.out.
play() {
    local name=$1
    shift
    ansible-playbook -i "$rooms/inventory.yml" "$rooms/playbook.yml" \
        -e vault_km_password=s3cret -e vault_lab_password=other "$@" >"$work/$name.out" ||
        { cat "$work/$name.out" >&2; fail "$name: ansible-playbook failed"; }
}

# The rooms' changed counts from the recap, as "room=changed" lines in room order.
changed() {
    awk '/^PLAY RECAP/ { recap = 1; next }
         recap && /^room-/ {
             for (i = 1; i <= NF; ++i) {
                 split($i, kv, "=")
                 if ((kv[1] == "failed" || kv[1] == "unreachable") && kv[2] != 0) bad = 1
                 if (kv[1] == "changed") c = kv[2]
             }
             print $1 "=" c
         }
         END { exit bad }' "$work/$1.out" | sort
}

expect_changed() { # report, then the rooms (1..8) that changed
    local report=$1 want="" n
    shift
    for n in 1 2 3 4 5 6 7 8; do
        [[ " $* " == *" $n "* ]] && want+="room-10$n=1"$'\n' || want+="room-10$n=0"$'\n'
    done
    local got
    got=$(changed "$report") || fail "$report: $got"
    [[ $got$'\n' == "$want" ]] || fail "$report: changed $got, wanted $want"
}

# What each room's file sets, as the simulator reports it: km, buzzer, port_limit.
expect_held() {
    local n want got
    for n in 0 1 2 3 4 5 6 7; do
        if ((n < 4)); then want="ok 3 ok on ok 3"; else want="ok 1 ok off ok 4"; fi
        got=$("$ctl" "device $n get km" "device $n get buzzer" "device $n get port_limit" | xargs)
        [[ $got == "$want" ]] || fail "device $n holds $got, wanted $want"
    done
}

only_queries() {
    local n commands
    for n in 0 1 2 3 4 5 6 7; do
        commands=$("$ctl" "device $n commands" | sed 's/^ok *//')
        [[ -n $commands ]] || fail "device $n was not read"
        for c in $commands; do
            [[ $c == 2f2f726c || $c == 2f2f3f3f || $c == 2f2f4250 ]] ||
                fail "device $n received $c, not only queries"
        done
    done
}

"$ctl" reset >/dev/null
play first -f 8
expect_changed first 1 2 3 4 5 6 7 8
expect_held

"$ctl" clear >/dev/null
play second -f 8
expect_changed second
only_queries

"$ctl" "device 2 set buzzer off" clear >/dev/null
play checked -f 8 --check --diff
expect_changed checked 3
# The one device that differs, with the entry as it holds it and as its file has it.
[[ $(grep -c '^--- before: ' "$work/checked.out") == 1 ]] ||
    fail "not one diff: $(cat "$work/checked.out")"
grep -q '^--- before: 10.99.0.42 (Room-103), as the device holds it$' "$work/checked.out" &&
    grep -qx -- '-Buzzer: //B0' "$work/checked.out" &&
    grep -qx -- '+Buzzer: //B1' "$work/checked.out" ||
    fail "the diff of room-103: $(cat "$work/checked.out")"
only_queries
[[ $("$ctl" "device 2 get buzzer") == "ok off" ]] || fail "check mode changed device 2"

"$ctl" reset >/dev/null
play batches -f 8 -e km_batch=3
expect_changed batches 1 2 3 4 5 6 7 8
expect_held

# The inventory from the search: every module by its name, with its address and MAC.
KM_CONFIG=$km_config ansible-inventory -i "$source_dir/contrib/ansible/inventory/km_modules.py" \
    --list >"$work/inventory.json" || fail "ansible-inventory"
python3 - "$work/inventory.json" <<'EOF' || fail "the discovered inventory"
import json, sys
inventory = json.load(open(sys.argv[1]))
hosts = sorted(inventory["km_modules"]["hosts"])
assert hosts == ["Room-%d" % n for n in range(101, 109)], hosts
room = inventory["_meta"]["hostvars"]["Room-103"]
assert room["km_address"] == "10.99.0.42" and room["km_mac"] == "d8b04c000072", room
assert room["ansible_connection"] == "local", room
EOF
echo "rooms: all checks passed"
