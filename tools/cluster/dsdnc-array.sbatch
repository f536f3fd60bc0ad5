#!/bin/bash
# One task of a job array of dsdnc over a network's archive: line
# $SLURM_ARRAY_TASK_ID of the task list (make_task_list.py) is converted.
#
#   sbatch --array=1-N tools/cluster/dsdnc-array.sbatch TASKS OUT [DSDNC]
#
# The task's raw files go through one call of dsdnc, their day files into
# OUT/{station}/{year}/ (made as needed), and the task's
# manifest is OUT/manifests/task-N.tsv. --skip-existing makes a rerun of the
# same array redo only the days that failed or whose raw files changed. The
# task's exit status is dsdnc's: 1 when a day failed, so that Slurm marks
# the task FAILED. The same script runs the list on one machine without
# Slurm:
#
#   seq 1 N | xargs -P 8 -I % env SLURM_ARRAY_TASK_ID=% bash tools/cluster/dsdnc-array.sbatch TASKS OUT
#
# DSDNC is the dsdnc to run (by default the one in PATH).
#SBATCH --job-name=dsdnc
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --mem=200M
#SBATCH --time=01:00:00
set -eu

if [ "$#" -lt 2 ] || [ "$#" -gt 3 ]; then
  echo "usage: sbatch --array=1-N dsdnc-array.sbatch TASKS OUT [DSDNC]" >&2
  exit 2
fi
tasks=$1
out=$2
dsdnc=${3:-dsdnc}
task=${SLURM_ARRAY_TASK_ID:?"dsdnc-array.sbatch: error: SLURM_ARRAY_TASK_ID is not set"}
case $task in
  '' | *[!0-9]*)
    echo "dsdnc-array.sbatch: error: cannot run task '$task': not a task number" >&2
    exit 2
    ;;
esac

line=$(sed -n "${task}p" -- "$tasks")
if [ -z "$line" ]; then
  echo "dsdnc-array.sbatch: error: cannot run task $task: '$tasks' has no line $task" >&2
  exit 1
fi
IFS=$'\t' read -r -a fields <<<"$line"
station=${fields[0]}
mkdir -p -- "$out/manifests"
exec "$dsdnc" --skip-existing --manifest "$out/manifests/task-$task.tsv" \
  --station "$station" --output-dir "$out/{station}/{year}" -- "${fields[@]:1}"
