#!/bin/bash
# Stand-in for the farm's feeder on a farm host: runs the jobs of the task file named by
# "--task", one after the other, each through "tvjob run" with its log file, then the task's
# "Execute" steps. Job lines are read by the shell, as the farm reads them.
task=
while [ $# -gt 0 ]; do
  case "$1" in --task) task=$2; shift ;; esac
  shift
done
[ -f "$task" ] || { echo "feeder: no task file '$task'" >&2; exit 2; }
tvjob() {
  shift  # "run"
  local dir=. file=job.log
  while [ $# -gt 0 ]; do
    case "$1" in
      --class) shift 2 ;;
      --log-file-dir) dir=$2; shift 2 ;;
      --log-file) file=$2; shift 2 ;;
      *) break ;;
    esac
  done
  mkdir -p "$dir" && "$@" > "$dir/$file" 2>&1
}
while IFS= read -r line; do
  words=${line#"${line%%[![:space:]]*}"}
  case "$words" in
    "tvjob run "*) eval "$words" ;;
    "Execute "*) eval "${words#Execute }" ;;
  esac
done < "$task"
echo "feeder: task $task done"
