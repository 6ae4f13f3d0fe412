/*
 * Forks a child whose output and error go to files in the Child's own temporary folder, unless a
 * descriptor is given for output. The constructor does not wait; waitExit polls for the end and
 * keeps the status in status_, which also tells signal and the destructor that the process is
 * already reaped and its pid must not be signalled. runLine takes a command line through these
 * steps, and runProgram puts the program's path in front.
 */
#include "tests/support/child.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "tests/support/files.h"

extern char** environ;

namespace demo3d::testing {

namespace {

std::vector<std::string> environmentFor(const ChildSetup& setup) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // An inherited entry goes if its name is dropped or set again: with A=1 inherited and A=2
        // in setup.env, only A=2 is passed on.
        bool keep = true;
        for (const std::string& d : setup.drop) keep = keep && d != name;
        for (const std::string& s : setup.env) keep = keep && s.substr(0, s.find('=')) != name;
        if (keep) env.push_back(entry);
    }
    env.insert(env.end(), setup.env.begin(), setup.env.end());
    return env;
}

// The pointers borrow the strings' buffers, so the strings must stay alive and unchanged until
// exec, which finds the end of the list by the null.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> v;
    for (std::string& s : strings) v.push_back(s.data());
    v.push_back(nullptr);
    return v;
}

// Death by SIGKILL, signal 9, comes out as 137.
int decode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

std::string programPath() { return DEMO3D_BINARY; }

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

Child::Child(const std::vector<std::string>& args, const ChildSetup& setup) {
    // Everything the child needs is made before fork: only async-signal-safe calls after it.
    std::vector<std::string> argv = args;
    std::vector<std::string> env = environmentFor(setup);
    std::vector<char*> a = pointers(argv);
    std::vector<char*> e = pointers(env);
    const std::string outPath = said_.file("stdout"), errPath = said_.file("stderr");
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    // A failed fork returns here too, with pid_ at -1: waitExit then gives nothing and the
    // destructor has nothing to kill.
    if (pid_ != 0) return;
    // A test killed for its time limit takes its children with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal will come; the changed parent
    // pid shows it.
    if (::getppid() != parent) ::_exit(127);
    if (!setup.dir.empty() && ::chdir(setup.dir.c_str()) != 0) ::_exit(127);
    // Opened after the chdir, so a relative input path is looked up in setup.dir.
    const int in = ::open(setup.input.c_str(), O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(setup.output >= 0 ? setup.output : out, 1);
    ::dup2(err, 2);
    // Ignored signals and the signal mask survive exec, so what the test runner set is undone
    // here.
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    for (int sig : setup.ignore) ::signal(sig, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Groups and gid go before the uid: once setuid has given up root, they could no longer be
    // changed.
    if (setup.user != 0 && ::getuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(setup.user) != 0 || ::setuid(setup.user) != 0))
        ::_exit(127);
    // A crash a test asks for leaves no core file among the files it looks at.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (setup.fileSizeLimit > 0) {
        const rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit), static_cast<rlim_t>(setup.fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (setup.memoryLimit > 0) {
        const rlimit limit{static_cast<rlim_t>(setup.memoryLimit), static_cast<rlim_t>(setup.memoryLimit)};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    ::execvpe(a[0], a.data(), e.data());
    ::_exit(127);
}

Child::~Child() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void Child::signal(int sig) {
    if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

std::optional<int> Child::waitExit(milliseconds limit) {
    if (status_ || pid_ <= 0) return status_;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = decode(status);
            diedOf_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            return status_;
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(milliseconds(2));
    }
}

std::string Child::out() const { return readFile(said_.file("stdout")); }
std::string Child::err() const { return readFile(said_.file("stderr")); }

ProgramOutput runProgram(const std::vector<std::string>& args, const ChildSetup& setup, milliseconds limit) {
    std::vector<std::string> argv = {programPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runLine(argv, setup, limit);
}

ProgramOutput runLine(const std::vector<std::string>& line, const ChildSetup& setup, milliseconds limit) {
    Child child(line, setup);
    ProgramOutput result;
    // When the limit passes the child still runs: out and err take what it has written so far, and
    // its destructor kills it on return.
    result.status = child.waitExit(limit).value_or(-1);
    result.out = child.out();
    result.err = child.err();
    return result;
}

}  // namespace demo3d::testing
