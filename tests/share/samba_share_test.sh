#!/usr/bin/env bash
# A database on a real file server: Samba on the loopback of a network
# namespace of this test's own (no other traffic), the share mounted twice
# with the smbnetfs FUSE client, two clients as two workstations would be.
# Against the database on the share it
#   - shows what the share gives for locks, exclusive creates, renames, fsync;
#   - runs writers at once through both mounts, each adding and deleting its
#     own contacts: none may be lost or doubled; meanwhile a reader through
#     the second mount reads the database over and over and must never find
#     a change half done;
#   - kills a writer at random moments through one mount and checks that the
#     database holds the contacts before or after the operation that was
#     under way, as both workstations find it.
# Bounded in count and time; everything it started ends with it.
#   tests/share/samba_share_test.sh BUILD_DIR    (BUILD_DIR/tests/share/share_writer)
# With --wine, the Windows program beside the Linux one: the first mount
# becomes the network drive Y: of the Wine prefix WINEPREFIX, where the
# writer WINDOWS_WRITER (share_writer.exe) runs under Wine through
# windows/wine-run.sh while the Linux writer works through the second
# mount, both at once on the same database; then no contact may be lost or
# doubled. 200 contacts each by default (SHARE_CONTACTS), no probe and no
# kills there (the Linux run has them).
#   tests/share/samba_share_test.sh --wine WINDOWS_WRITER BUILD_DIR
set -euo pipefail

wine_writer=
if [[ "${1:-}" == --wine ]]; then
    wine_writer=${2:?usage: $0 --wine WINDOWS_WRITER BUILD_DIR}
    shift 2
fi
writers=${SHARE_WRITERS:-2}
# Under Wine a change costs some 160 ms there, four times a Linux one.
contacts=${SHARE_CONTACTS:-$([[ -n "$wine_writer" ]] && echo 200 || echo 500)}
kills=${SHARE_KILLS:-40}
kill_seconds=${SHARE_KILL_SECONDS:-15}
what="samba share test${wine_writer:+ (Wine)}"

skip() {
    echo "$what: skipped: $*"
    exit 0
}

if [[ -z "${SHARE_TEST_INSIDE:-}" ]]; then
    build=$(cd "${1:?usage: $0 [--wine WINDOWS_WRITER] BUILD_DIR}" && pwd)
    writer=$build/tests/share/share_writer
    [[ -x "$writer" ]] || skip "no $writer (built with the tests)"
    for program in smbd smbclient smbnetfs fusermount unshare ip; do
        command -v "$program" > /dev/null || skip "$program is not installed (scripts/setup.sh installs samba, smbclient, smbnetfs)"
    done
    [[ -c /dev/fuse && -w /dev/fuse ]] || skip "no usable /dev/fuse"
    unshare -mn --propagation private true 2> /dev/null || skip "cannot make a network and mount namespace (unshare -mn)"
    if [[ -n "$wine_writer" ]]; then
        wine_writer=$(realpath "$wine_writer")
        [[ -f "$wine_writer" ]] || skip "no $wine_writer"
        [[ -n "${WINEPREFIX:-}" && -d "$WINEPREFIX/dosdevices" ]] || skip "WINEPREFIX names no Wine prefix"
        export PATH=/usr/lib/wine:$PATH
        command -v wineserver > /dev/null || skip "wine is not installed"
        # Wine's server must see the mounts, which only this test's mount
        # namespace has: one started before is ended, and the first Wine
        # program inside starts another there.
        wineserver -k 2> /dev/null || true
        wineserver -w 2> /dev/null || true
    fi
    # A namespace of our own: only loopback, and the mounts vanish with it.
    SHARE_TEST_INSIDE=1 SHARE_WRITER=$writer SHARE_WINE_WRITER=$wine_writer SHARE_CONTACTS=$contacts \
        exec timeout -k 5 300 unshare -mn --propagation private "$0"
fi

writer=$SHARE_WRITER
wine_writer=${SHARE_WINE_WRITER:-}
wine_run=$(cd "$(dirname "$0")/../.." && pwd)/windows/wine-run.sh
wine_drive=${WINEPREFIX:-}/dosdevices/y:
start=$(date +%s)
work=$(mktemp -d)
smbd_pid=
cleanup() {
    set +e
    jobs -p | xargs -r kill -9 2> /dev/null
    if [[ -n "$wine_writer" ]]; then
        wine64 reg delete 'HKLM\Software\Wine\Drives' /v y: /f > /dev/null 2>&1
        wineserver -k 2> /dev/null
        wineserver -w 2> /dev/null
        [[ -L "$wine_drive" ]] && rm -f "$wine_drive"
    fi
    for m in "$work"/client1 "$work"/client2; do
        mountpoint -q "$m" && fusermount -u -z "$m"
    done
    [[ -n "$smbd_pid" ]] && kill "$smbd_pid" 2> /dev/null
    sleep 0.2
    rm -rf "$work"
}
trap cleanup EXIT

ip link set lo up
mkdir -p "$work"/share "$work"/server "$work"/journals
chmod 777 "$work"/share
# Every client works as one account on the server, as a share of an office
# often is (as the guest alone, smbnetfs is refused every new file).
cat > "$work"/smb.conf << CONF
[global]
interfaces = 127.0.0.1
bind interfaces only = yes
disable netbios = yes
server role = standalone server
server min protocol = SMB2
map to guest = Bad User
state directory = $work/server
lock directory = $work/server
cache directory = $work/server
pid directory = $work/server
private dir = $work/server
ncalrpc dir = $work/server/ncalrpc
log file = $work/server/log.%m
[office]
path = $work/share
guest ok = yes
read only = no
force user = root
CONF
smbd -D -s "$work"/smb.conf
for _ in $(seq 50); do
    [[ -s "$work"/server/smbd.pid ]] && smbclient -N -s "$work"/smb.conf //127.0.0.1/office -c ls > /dev/null 2>&1 && break
    sleep 0.1
done
smbd_pid=$(cat "$work"/server/smbd.pid)

for c in 1 2; do
    mkdir -p "$work"/client$c "$work"/home$c/.smb
    printf 'auth "guest" ""\n' > "$work"/home$c/.smb/smbnetfs.conf
    chmod 600 "$work"/home$c/.smb/smbnetfs.conf
    HOME=$work/home$c smbnetfs "$work"/client$c -o config="$work"/home$c/.smb/smbnetfs.conf,direct_io,attr_timeout=0,entry_timeout=0
done
one=$work/client1/127.0.0.1/office
two=$work/client2/127.0.0.1/office
for _ in $(seq 50); do [[ -d "$one" && -d "$two" ]] && break; sleep 0.1; done
export PHONEBOOK_JOURNAL_FOLDER=$work/journals XDG_STATE_HOME=$work/state

if [[ -n "$wine_writer" ]]; then
    # The first mount as a network drive of Wine's, as a Windows desk maps
    # an office share: Wine takes a drive's type from this key.
    ln -sfn "$one" "$wine_drive"
    wine64 reg add 'HKLM\Software\Wine\Drives' /v y: /t REG_SZ /d network /f > /dev/null
    # Wine's mount manager reads the drives when it starts.
    wineserver -k
    wineserver -w
    echo "== a Windows writer under Wine on drive Y: (the first mount), a Linux writer on the second, $contacts contacts each == ($(( $(date +%s) - start )) s)"
    : > "$one"/office.dat
    "$writer" watch "$two"/office.dat 2 "$contacts" "$work"/stop-reading > "$work"/reader.out &
    reader=$!
    wine_start=$(date +%s)
    # The journals of the Windows program are its own, under %ProgramData%.
    env -u PHONEBOOK_JOURNAL_FOLDER "$wine_run" "$(dirname "$wine_writer")" "$wine_writer" \
        add-delete 'Y:\office.dat' 1 "$contacts" > "$work"/wine.out 2>&1 &
    wine_pid=$!
    # Paced to take about as long as the Windows writer, so that both
    # write at once throughout.
    "$writer" add-delete "$two"/office.dat 2 "$contacts" 200 &
    linux_pid=$!
    failed=0
    wait "$linux_pid" || failed=1
    wait "$wine_pid" || failed=1
    wine_seconds=$(( $(date +%s) - wine_start ))
    touch "$work"/stop-reading
    wait "$reader" || true
    tr -d '\r' < "$work"/wine.out
    # The rewrite in place of the Windows program (no rename works under
    # Wine there) may be read half done by a reader that takes no lock.
    cat "$work"/reader.out
    (( failed == 0 )) || { echo "FAILED: a writer stopped with an error"; exit 1; }
    grep -q "a network folder" "$work"/wine.out || { echo "FAILED: drive Y: is no network drive to the Windows writer"; exit 1; }
    set +e
    "$writer" expect "$two"/office.dat 2 "$contacts" > "$work"/expect.out; result=$?
    set -e
    cat "$work"/expect.out
    lost=$(sed -n 's/.*lost \([0-9]*\).*/\1/p' "$work"/expect.out)
    doubled=$(sed -n 's/.*doubled \([0-9]*\).*/\1/p' "$work"/expect.out)
    echo "$what: writers 2 (Linux 1, Wine 1), contacts $contacts each, lost $lost, doubled $doubled, the writers' run $wine_seconds s ($(( $(date +%s) - start )) s)"
    exit "$result"
fi

echo "== what the share gives (Samba $(smbd -V | cut -d' ' -f2), smbnetfs client) == ($(( $(date +%s) - start )) s)"

"$writer" probe "$one"/probe.dat "$two"/probe.dat

echo "== $writers writers at once, $contacts contacts each, a reader on the second client == ($(( $(date +%s) - start )) s)"
: > "$one"/office.dat
"$writer" watch "$two"/office.dat "$writers" "$contacts" "$work"/stop-reading &
reader=$!
pids=()
for w in $(seq "$writers"); do
    mount=$one
    (( w % 2 == 0 )) && mount=$two
    "$writer" add-delete "$mount"/office.dat "$w" "$contacts" &
    pids+=($!)
done
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=1; done
touch "$work"/stop-reading
torn_reads=0
wait "$reader" || torn_reads=1
(( failed == 0 )) || { echo "FAILED: a writer stopped with an error"; exit 1; }
lost_writers=0
"$writer" expect "$two"/office.dat "$writers" "$contacts" || lost_writers=1

echo "== kill -9 of a writer at random moments == ($(( $(date +%s) - start )) s)"
rounds=0 torn=0 seen_torn=0 next=1
"$writer" base "$one"/crash.dat
deadline=$(( $(date +%s) + kill_seconds ))
while (( rounds < kills && $(date +%s) < deadline )); do
    "$writer" crash "$one"/crash.dat "$next" > "$work"/done 2> "$work"/crash.err &
    p=$!
    sleep "0.$(( RANDOM % 300 + 20 ))"
    kill -9 $p 2> /dev/null || true
    wait $p 2> /dev/null || true
    if grep -q . "$work"/crash.err; then cat "$work"/crash.err; echo "FAILED: the writer stopped with an error"; exit 1; fi
    done_ops=$(tail -n 1 "$work"/done); done_ops=${done_ops:-$(( next - 1 ))}
    # The other workstation sees no journal of this one: it must find the
    # old or the new file as it stands, which the rename gives.
    set +e
    "$writer" check "$two"/crash.dat "$done_ops" > /dev/null
    (( $? == 2 )) && seen_torn=$(( seen_torn + 1 ))
    "$writer" check "$one"/crash.dat "$done_ops"; result=$?
    set -e
    case $result in
        0) next=$(( done_ops + 1 )) ;;
        1) next=$(( done_ops + 2 )) ;;
        *) torn=$(( torn + 1 )); echo "round $rounds: neither before nor after operation $(( done_ops + 1 ))"; break ;;
    esac
    rounds=$(( rounds + 1 ))
done
echo "kills $rounds, operations done $(( next - 1 )), torn $torn; torn as the other client saw it before this one opened it again: $seen_torn"

echo "samba share test: writers $writers, contacts $contacts each, kills $rounds, lost $(( lost_writers + torn > 0 ? 1 : 0 )), torn reads $(( torn_reads + seen_torn )) ($(( $(date +%s) - start )) s)"
(( lost_writers == 0 && torn == 0 && torn_reads == 0 && seen_torn == 0 ))
