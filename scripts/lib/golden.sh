# The golden set (sourced, not run): the headless runs whose captures and
# recordings must come out byte-identical wherever the program is built, be
# it a release, Windows or another processor.
#   golden_runs
# prints one line a run: a folder's name, then the program's arguments. Each
# run is made in its folder, which it writes its files into by relative names.
. "$(dirname "${BASH_SOURCE[0]}")/jobs.sh"
golden_runs() {
    local seed shape k captures
    for seed in 1 4660 12345 40000 65535; do
        for shape in vga ega; do
            # The pages, every 100th frame and the whole run.
            captures="--capture title=title.png --capture final=final.png"
            for k in 1 100 200 300 400 500 600 700 800 900 1000; do captures+=" --capture $k=$k.png"; done
            echo "$seed-$shape --backend headless --seed $seed --frames 1000$([ $shape = ega ] && echo " --ega") $captures --record run.gif"
        done
    done
    # A recording with its own page hold, more objects and the frame rate shown.
    echo "hold --backend headless --seed 7 --frames 300 --page-hold 0.5 --objects 29 --delay 0 --fps --record hold.gif"
}

# golden_make OUT MOST PROGRAM...: makes the golden set into OUT/<folder>/,
# MOST runs at once, with PROGRAM (an absolute path, after an emulator and
# its words where there is one). Fails if a run does.
golden_make() {
    golden_out=$1
    local most=$2 lines
    shift 2
    golden_program=("$@")
    mapfile -t lines < <(golden_runs)
    run_jobs "$most" golden_one "${lines[@]}"
    ((jobs_failed == 0))
}

golden_one() {
    local name args
    read -r name args <<<"$1"
    mkdir -p "$golden_out/$name"
    # shellcheck disable=SC2086 # the arguments are words
    (cd "$golden_out/$name" && "${golden_program[@]}" $args >/dev/null) ||
        { echo "golden: the run $name of ${golden_program[*]} failed" >&2; return 1; }
}
