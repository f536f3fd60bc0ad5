#!/bin/bash
# The job array of tools/cluster on a real Slurm: a private single-node
# cluster (munged with its own socket and key, slurmctld, slurmd; Debian's
# slurm-wlm and munge) bound to 127.0.0.1 with all its state in a temporary
# folder, runs dsdnc-array.sbatch over 2 stations x 5 days, one of them bad.
# Guards against a task list, a job script or a dsdnc option that does not
# work under Slurm: the bad day must fail with its message and the others be
# ok; once the day is repaired, a rerun of the same array must skip the nine
# done and convert the one. The daemons are stopped by their pids, and
# nothing may listen on the cluster's ports afterwards. The same task list
# then runs with xargs -P and gives the same files.
#
#   tests/cluster/slurm_test.sh [DSDNC]
#
# DSDNC is the dsdnc to run (by default the release build's). Runs from any
# working folder. Without the packages it installs them through tools/setup
# where DSDEVAL_REQUIRE_CLIENTS is set (CI) and fails if that does not work;
# elsewhere it skips (exit status 77) with the reason.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dsdnc=${1:-$source_dir/build/release/src/nc/dsdnc}
dsdnc=$(realpath -- "$dsdnc")
array=$source_dir/tools/cluster/dsdnc-array.sbatch
make_list=$source_dir/tools/cluster/make_task_list.py

fail() {
  echo "slurm_test: FAIL: $*" >&2
  exit 1
}

programs=(munged mungekey slurmctld slurmd sbatch sinfo squeue ss)
have_all() {
  local p
  for p in "${programs[@]}"; do command -v "$p" > /dev/null || return 1; done
}
if ! have_all; then
  if [ -n "${DSDEVAL_REQUIRE_CLIENTS:-}" ]; then
    "$source_dir/tools/setup" || fail "tools/setup could not install slurm-wlm and munge"
    have_all || fail "slurm-wlm or munge is missing after tools/setup"
  else
    echo "slurm_test: SKIP: needs slurm-wlm and munge (tools/setup installs them)"
    exit 77
  fi
fi
[ -x "$dsdnc" ] || fail "no dsdnc at '$dsdnc'"

work=$(mktemp -d)
pids=()
stop_daemons() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  pids=()
}
trap 'stop_daemons; rm -rf -- "$work"' EXIT

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# Two free ports of 127.0.0.1, for slurmctld and slurmd.
read -r ctld_port slurmd_port < <(/usr/bin/python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')

# --- The archive: stations S1 and S2, 2024-06-01 to 2024-06-05; S2's third
# day has a header date that is no calendar date.
raw_day() { # DAY -> a raw minute file of 23 rain minutes
  printf 'station\nabout\n%38s%s\nhh mm\n' '' "$1  Jun  2024"
  local m
  for m in $(seq 10 32); do
    echo "10 $m 32 154 12 -100 0 3 8 15 22 30 25 19 14 10 7 5 3 2 1 1 0 0 0 0"
  done
}
for station in S1 S2; do
  mkdir -p "$work/archive/$station/2024"
  for day in 1 2 3 4 5; do
    raw_day " $day" > "$work/archive/$station/2024/2024-06-0$day.dsd"
  done
done
bad=$work/archive/S2/2024/2024-06-03.dsd
raw_day 31 > "$bad"
mkdir "$work/out"
"$make_list" "$work/archive" > "$work/tasks.tsv"
[ "$(wc -l < "$work/tasks.tsv")" -eq 2 ] || fail "expected 2 tasks: $(cat "$work/tasks.tsv")"

# --- The cluster.
started=$(now)
mkdir -p "$work/state" "$work/spool" "$work/logs"
mungekey --create --keyfile="$work/munge.key"
munged --foreground --force --socket="$work/munge.socket" --key-file="$work/munge.key" \
  --pid-file="$work/munged.pid" --log-file="$work/logs/munged.log" \
  --seed-file="$work/munged.seed" --num-threads=2 > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/munge.socket" ] && break; sleep 0.05; done
[ -S "$work/munge.socket" ] || fail "munged did not start: $(cat "$work/logs/munged.log")"

export SLURM_CONF=$work/slurm.conf
cat > "$SLURM_CONF" << CONF
ClusterName=dsdtest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
AuthType=auth/munge
AuthInfo=socket=$work/munge.socket
CredType=cred/munge
SlurmUser=$(id -un)
SlurmdUser=$(id -un)
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/logs/slurmctld.log
SlurmdLogFile=$work/logs/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
SlurmctldTimeout=30
SlurmdTimeout=30
NodeName=dsdnode NodeAddr=127.0.0.1 NodeHostname=localhost CPUs=2 RealMemory=1000 State=UNKNOWN
PartitionName=main Nodes=dsdnode Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -D -i -f "$SLURM_CONF" > "$work/logs/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -N dsdnode -f "$SLURM_CONF" > "$work/logs/slurmd.out" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  [ "$(sinfo -h -o %t 2> /dev/null)" = idle ] && break
  sleep 0.1
done
[ "$(sinfo -h -o %t 2> /dev/null)" = idle ] ||
  fail "the node did not come up: $(cat "$work"/logs/slurm*)"
start_time=$(seconds "$started" "$(now)")
listening=$(ss -Hltn "( sport = :$ctld_port or sport = :$slurmd_port )" | awk '{ print $4 }')
[ "$(sort <<< "$listening")" = "$(printf '127.0.0.1:%s\n' "$ctld_port" "$slurmd_port" | sort)" ] ||
  fail "the daemons listen on: $listening (slurmctld $ctld_port, slurmd $slurmd_port)"

# --- The job array, run twice.
run_array() { # -> sbatch's exit status; the job's tasks have ended
  sbatch --wait --quiet --array=1-2 --chdir="$work" --output="$work/logs/task-%a.out" \
    "$array" "$work/tasks.tsv" "$work/out" "$dsdnc" > /dev/null 2>&1
}
outcomes() { # the outcome column of both manifests, counted
  cut -f2 "$work/out/manifests/"task-*.tsv | sort | uniq -c | awk '{ printf "%s %s;", $1, $2 }'
}
ran=$(now)
status=0
run_array || status=$?
[ "$status" -ne 0 ] || fail "the array with a bad day succeeded"
[ "$(outcomes)" = "1 failed;9 ok;" ] || fail "first run: $(outcomes) $(cat "$work"/logs/task-*)"
line=$(grep -P '\tfailed\t' "$work/out/manifests/task-2.tsv")
expected_error="dsdnc: error: cannot date '$bad': the header's date (day 31, month 6, year 2024) is not a \
calendar date; give the day with --date YYYY-MM-DD"
[ "$(cut -f5 <<< "$line")" = "$expected_error" ] || fail "the bad day's line: $line"
grep -qF "$expected_error" "$work/logs/task-2.out" || fail "the bad day's error is not in its log"
for station in S1 S2; do
  count=$(find "$work/out/$station/2024" -name '*_c.0[15].nc' | wc -l)
  want=$([ "$station" = S1 ] && echo 10 || echo 8)
  [ "$count" -eq "$want" ] || fail "$station has $count day files, not $want"
done
first_run_time=$(seconds "$ran" "$(now)")

raw_day " 3" > "$bad"
ran=$(now)
run_array || fail "the rerun failed: $(cat "$work"/logs/task-*)"
[ "$(outcomes)" = "1 ok;9 skipped;" ] || fail "rerun: $(outcomes)"
grep -qP '^\Q'"$bad"'\E\tok\t' "$work/out/manifests/task-2.tsv" || fail "the repaired day is not ok"
[ "$(find "$work/out" -name '*_c.0[15].nc' | wc -l)" -eq 20 ] || fail "not 20 day files"
rerun_time=$(seconds "$ran" "$(now)")

# --- Stopping: by the daemons' pids; nothing listens on the ports then.
stopping=$(now)
stop_daemons
stop_time=$(seconds "$stopping" "$(now)")
if ss -Hltn "( sport = :$ctld_port or sport = :$slurmd_port )" | grep -q .; then
  fail "still listening: $(ss -Hltnp "( sport = :$ctld_port or sport = :$slurmd_port )")"
fi

# --- The same task list without Slurm, as docs/cluster.md runs it.
mkdir "$work/by-xargs"
status=0
seq 1 2 | xargs -P 2 -I % env SLURM_ARRAY_TASK_ID=% \
  bash "$array" "$work/tasks.tsv" "$work/by-xargs" "$dsdnc" > /dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the task list with xargs -P ended with $status"
[ "$(cut -f2 "$work/by-xargs/manifests/"task-*.tsv | sort | uniq -c | awk '{ print $1, $2 }')" = \
  "10 ok" ] || fail "xargs -P: $(cat "$work/by-xargs/manifests/"task-*.tsv)"
for f in $(cd "$work/out" && find . -name '*.nc'); do
  cmp -s "$work/out/$f" "$work/by-xargs/$f" || fail "$f differs between Slurm and xargs -P"
done

echo "slurm_test: ok: start ${start_time} s, run ${first_run_time} s, rerun ${rerun_time} s," \
  "stop ${stop_time} s"
