# The job pool the scripts share (sourced, not run):
#   run_jobs MOST COMMAND ITEM...
# runs `COMMAND ITEM` for each ITEM in the background, at most MOST at once,
# the next as soon as a place is free, and waits for them all. It sets
# jobs_failed to how many failed; COMMAND (usually a function of the script)
# reports its own failure. Call it as a statement of its own: inside a
# condition (if, ||) bash would let a job run on past its errors (set -e).
run_jobs() {
    local most=$1 command=$2
    shift 2
    local item running=0
    jobs_failed=0
    for item in "$@"; do
        if ((running >= most)); then
            wait -n || jobs_failed=$((jobs_failed + 1))
            running=$((running - 1))
        fi
        "$command" "$item" &
        running=$((running + 1))
    done
    while ((running > 0)); do
        wait -n || jobs_failed=$((jobs_failed + 1))
        running=$((running - 1))
    done
}
