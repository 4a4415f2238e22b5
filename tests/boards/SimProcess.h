// The simulator as its own process on a pseudo-terminal, printing each
// packet it receives on a pipe that the test hands on (to whoever watches
// the board's traffic). Killed, stopped or not, when the test ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace calvex::test {

class SimProcess {
public:
    // `options`: the simulator's options after its program name.
    explicit SimProcess(const std::vector<std::string>& options) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<std::string> args{QTX_SIM_PROGRAM, "--pty"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        packets_ = out[0];
        pty_ = ReadLine(kPty);
        if (std::find(options.begin(), options.end(), "--tcp") != options.end()) {
            const std::string tcp = ReadLine(kTcp);
            const size_t colon = tcp.rfind(':');
            if (colon != std::string::npos) tcpPort_ = std::atoi(tcp.c_str() + colon + 1);
        }
    }
    ~SimProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (packets_ >= 0) ::close(packets_);
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Empty when the simulator did not start.
    const std::string& Pty() const { return pty_; }
    // With "--tcp" among the options: the loopback port it listens on; 0 when it does not.
    int TcpPort() const { return tcpPort_; }
    // The simulator's output from the line after its pseudo-terminal's on.
    int Packets() const { return packets_; }

private:
    static constexpr char kPty[] = "pty: ";
    static constexpr char kTcp[] = "tcp: ";
    // Byte by byte, so that no packet line is read ahead of its watcher.
    std::string ReadLine(const std::string& prefix) {
        std::string line;
        char c = 0;
        while (::read(packets_, &c, 1) == 1 && c != '\n') line += c;
        return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
    }

    pid_t pid_ = -1;
    int tcpPort_ = 0;
    int packets_ = -1;
    std::string pty_;
};

}  // namespace calvex::test
