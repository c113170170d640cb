#!/bin/sh
# tovra-render as a Slurm array job on a one-node cluster made on this machine for the run:
# installs Debian's slurm-wlm and munge where missing, starts munged, slurmctld and slurmd with
# a configuration, key, state and logs of their own under a temporary folder (nothing of the
# system's is used or changed, no service is enabled), submits a 4-task array job of
# `tovra-render --shard $SLURM_ARRAY_TASK_ID/4`, waits for it, and checks that the four
# shards' files together are those of one single-process run, picture by picture
# (tovra-imgdiff). Every daemon is stopped and the folder removed at the end, whatever
# happens; every wait is bounded.
# Needs root (slurmd runs the tasks as root here).
#   scripts/ci-slurm.sh [BUILD_DIR]       (default build/; configured and built as needed)
# POSES (default 24) sets the length of the orbit rendered.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
poses=${POSES:-24}

if [ "$(id -u)" -ne 0 ]; then
    echo "ci-slurm: needs root, to run slurmd and munged" >&2
    exit 1
fi
scripts/install-deps.sh slurm

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DTOVRA_BUILD_TESTS=OFF -DTOVRA_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build" -j"${JOBS:-4}" --target tovra-render tovra-imgdiff
render=$(cd "$build" && pwd)/tovra-render
imgdiff=$(cd "$build" && pwd)/tovra-imgdiff

work=$(mktemp -d /tmp/tovra-slurm.XXXXXX)
chmod 755 "$work"
pids=""
munge_runner=""
status=1

# Waits up to 10 s for process $1 to end, then kills it.
gone() {
    tries=0
    while kill -0 "$1" 2>/dev/null && [ $tries -lt 50 ]; do
        sleep 0.2
        tries=$((tries + 1))
    done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

# Stops every daemon this script started (by the ids it recorded), waits a bounded time for
# each to go, prints the logs when the run failed, and removes the folder.
cleanup() {
    set +e
    [ -n "${SLURM_CONF:-}" ] && timeout 20 scancel --quiet --user=root >/dev/null 2>&1
    for pid in $pids; do
        kill -TERM "$pid" 2>/dev/null
    done
    for pid in $pids; do
        gone "$pid"
    done
    # munged last, by its own id; runuser, which started it, then ends by itself and reaps it.
    if [ -f "$work/munge/munged.pid" ]; then
        kill -TERM "$(cat "$work/munge/munged.pid")" 2>/dev/null
    fi
    [ -n "$munge_runner" ] && gone "$munge_runner"
    if [ "$status" -ne 0 ]; then
        for log in "$work"/*.log "$work"/*.out "$work"/munge/munged.log; do
            [ -f "$log" ] || continue
            echo "== $log" >&2
            tail -n 30 "$log" >&2
        done
    fi
    rm -rf "$work"
}
trap 'cleanup; exit $status' EXIT
trap 'exit 1' INT TERM HUP

# Waits up to $1 seconds for the command that follows to succeed.
within() {
    limit=$1
    shift
    waited=0
    until "$@" >/dev/null 2>&1; do
        waited=$((waited + 1))
        if [ $waited -gt $((limit * 5)) ]; then
            echo "ci-slurm: gave up after ${limit} s waiting for: $*" >&2
            return 1
        fi
        sleep 0.2
    done
}

# Two TCP ports nothing listens on, from Slurm's own.
free_ports() {
    busy=$(ss -Hltn 2>/dev/null | awk '{ n = split($4, a, ":"); print a[n] }')
    found=""
    port=6817
    while [ $port -lt 6999 ] && [ "$(echo "$found" | wc -w)" -lt 2 ]; do
        echo "$busy" | grep -qx "$port" || found="$found $port"
        port=$((port + 1))
    done
    echo "$found"
}

# munge, with a key of its own; munged runs as the munge user, which owns its folder.
mkdir -p "$work/munge"
mungekey --create --keyfile="$work/munge/munge.key" >/dev/null 2>&1 ||
    dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 2>/dev/null
chown -R munge:munge "$work/munge"
chmod 755 "$work/munge"
chmod 600 "$work/munge/munge.key"
socket="$work/munge/munge.socket"
runuser -u munge -- /usr/sbin/munged --foreground --force --socket="$socket" \
    --key-file="$work/munge/munge.key" --pid-file="$work/munge/munged.pid" \
    --log-file="$work/munge/munged.log" --seed-file="$work/munge/munged.seed" \
    >"$work/munged.out" 2>&1 &
munge_runner=$!
within 60 sh -c "munge -n -S '$socket' | unmunge -S '$socket'"

host=$(hostname -s)
set -- $(free_ports)
controller_port=$1
node_port=$2
mkdir -p "$work/state" "$work/spool" "$work/shards" "$work/whole"
cat >"$work/slurm.conf" <<CONF
ClusterName=tovra-ci
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MailProg=/bin/true
ReturnToService=2
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=ci Nodes=$host Default=YES MaxTime=30 State=UP
CONF
export SLURM_CONF="$work/slurm.conf"

/usr/sbin/slurmctld -D -i -f "$SLURM_CONF" >"$work/slurmctld.out" 2>&1 &
pids="$pids $!"
within 120 scontrol ping
/usr/sbin/slurmd -D -f "$SLURM_CONF" >"$work/slurmd.out" 2>&1 &
pids="$pids $!"
within 120 sh -c "sinfo -h -N -o %t | grep -qx idle"
echo "== ci-slurm: one-node cluster up on $host (ports $controller_port, $node_port)"

# The README's recipe: one task per shard, each writing its poses under their own numbers.
job=$(timeout 600 sbatch --parsable --wait --array=0-3 --time=10 \
    --output="$work/task-%a.out" --chdir="$root" \
    --wrap="env -u DISPLAY '$render' --orbit $poses --size 160x90 --out '$work/shards' --shard \$SLURM_ARRAY_TASK_ID/4") || {
    echo "ci-slurm: the array job failed or did not end within 600 s" >&2
    exit 1
}
echo "== ci-slurm: array job $job done"
cat "$work"/task-*.out

env -u DISPLAY "$render" --orbit "$poses" --size 160x90 --out "$work/whole"

whole=$(cd "$work/whole" && ls)
shards=$(cd "$work/shards" && ls)
if [ "$whole" != "$shards" ] || [ "$(echo "$whole" | wc -l)" -ne "$poses" ]; then
    echo "ci-slurm: the shards wrote other files than the single run:" >&2
    echo "single run: $whole" >&2
    echo "shards: $shards" >&2
    exit 1
fi
# The rule farms use, here with no tolerance: one machine renders the same pixels every time.
for name in $whole; do
    "$imgdiff" "$work/whole/$name" "$work/shards/$name" --tolerance 0 --max-share 0 \
        >"$work/imgdiff.out" 2>&1 || {
        echo "ci-slurm: $name of the shards differs from the single run's:" >&2
        cat "$work/imgdiff.out" >&2
        exit 1
    }
done
echo "== ci-slurm: $poses pictures from 4 array tasks equal the single run's (tovra-imgdiff)"
status=0
