/*
 * Runs a small TCP server on a background thread so that client code can be tested against
 * scripted replies. The constructor binds, listens and starts the thread; Serve accepts a client
 * and hands it to Talk, which splits the bytes into lines, records each and sends what the script
 * returns. A pipe is polled beside the sockets, and the destructor writes to it to end the thread.
 * The recorded lines are shared with the test thread under a mutex. IdealRotator is a ready-made
 * set of answers a script can delegate to.
 */
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A stand-in for the rotator daemon on 127.0.0.1: it takes one connection at
// a time, reads command lines and answers each as the test's script says.
class FakeDaemon {
public:
    // The script's answer to one line: the bytes to write ("" for silence),
    // or nothing to drop the connection.
    using Script = std::function<std::optional<std::string>(int connection, const std::string& line)>;

    // port 0: a free port of the system's choice.
    explicit FakeDaemon(Script script, int port = 0) : script_(std::move(script))
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Set before bind, so a fixed port can be taken again while connections from an earlier
        // daemon are still winding down.
        const int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_, 4) != 0) {
            ::close(listen_);
            // Marks the failure for Listening() and keeps the destructor from closing the
            // descriptor twice. No thread has been started, and Port() stays 0.
            listen_ = -1;
            return;
        }
        // With port 0 the system picks the number during bind, so it has to be asked for
        // afterwards.
        socklen_t length = sizeof address;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        [[maybe_unused]] int piped = ::pipe2(wake_, O_CLOEXEC);
        // Started last, because Serve uses the listening socket and the pipe at once.
        thread_ = std::thread([this] { Serve(); });
    }

    ~FakeDaemon()
    {
        if (thread_.joinable()) {
            const char byte = 1;
            // The thread waits without a timeout, so this byte is what wakes it. The join must
            // come before the descriptors are closed and the members destroyed, since the thread
            // uses them until it returns.
            [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
            thread_.join();
            ::close(wake_[0]);
            ::close(wake_[1]);
        }
        if (listen_ >= 0)
            ::close(listen_);
    }

    bool Listening() const { return listen_ >= 0; }
    int Port() const { return port_; }

    // The lines received, per connection.
    std::vector<std::vector<std::string>> Lines() const
    {
        // Returns a copy made under the lock, so the caller can examine it while the thread goes
        // on recording.
        std::lock_guard lock(mutex_);
        return lines_;
    }
    int Connections() const
    {
        // An entry is added per accepted client and never removed, so closed connections count
        // too.
        std::lock_guard lock(mutex_);
        return static_cast<int>(lines_.size());
    }

    // A port that nothing listens on (bound, read, closed again).
    static int UnusedPort()
    {
        FakeDaemon probe([](int, const std::string&) { return std::optional<std::string>(); });
        // The port is read before the probe's destructor closes the socket, which frees the
        // number.
        return probe.Port();
    }

private:
    void Serve()
    {
        for (;;) {
            pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            // Checked before accepting, so a stop request wins over a waiting client. The byte is
            // never read from the pipe, which therefore stays readable.
            if (fds[1].revents)
                return;
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            int connection = 0;
            {
                std::lock_guard lock(mutex_);
                lines_.emplace_back();
                connection = static_cast<int>(lines_.size()) - 1;
            }
            const bool stopped = Talk(client, connection);
            ::close(client);
            if (stopped)
                return;
        }
    }

    // true when the test is over.
    bool Talk(int client, int connection)
    {
        // Holds an unfinished line between reads: after "p\nS" the p is answered and S waits for
        // its newline.
        std::string buffer;
        char bytes[512];
        for (;;) {
            pollfd fds[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                return true;
            const ssize_t n = ::recv(client, bytes, sizeof bytes, 0);
            // Zero means the client closed and a negative value is an error; both end this
            // connection only, and Serve waits for the next.
            if (n <= 0)
                return false;
            buffer.append(bytes, static_cast<std::size_t>(n));
            std::size_t newline;
            while ((newline = buffer.find('\n')) != std::string::npos) {
                const std::string line = buffer.substr(0, newline);
                buffer.erase(0, newline + 1);
                {
                    // Recorded before the script runs, so a test that has received the answer will
                    // find the line in Lines(). The lock is released first, which lets a script
                    // call Lines() or Connections() without blocking itself.
                    std::lock_guard lock(mutex_);
                    lines_[static_cast<std::size_t>(connection)].push_back(line);
                }
                std::optional<std::string> answer = script_(connection, line);
                if (!answer)
                    return false;
                // MSG_NOSIGNAL turns a write to a client that has gone into an error return
                // instead of a SIGPIPE that would end the test process.
                if (!answer->empty())
                    ::send(client, answer->data(), answer->size(), MSG_NOSIGNAL);
            }
        }
    }

    Script script_;
    int listen_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex mutex_;
    // The outer index is the connection number given to the script, counted from 0; guarded by
    // mutex_.
    std::vector<std::vector<std::string>> lines_;
};

// A well-behaved rotator: limits -180..450 and 0..90, moves at once.
inline std::optional<std::string> IdealRotator(const std::string& line, double& azimuth, double& elevation)
{
    if (line == "\\dump_state")
        return std::string("1\n1\nmin_az=-180.000000\nmax_az=450.000000\nmin_el=0.000000\nmax_el=90.000000\n"
                           "south_zero=0\nrot_type=AzEl\ndone\n");
    // The position lives in the caller's variables, so a P command shows up in the next answer
    // here; 123.5 is sent as 123.500000.
    if (line == "p")
        return std::to_string(azimuth) + "\n" + std::to_string(elevation) + "\n";
    if (line.rfind("P ", 0) == 0) {
        std::sscanf(line.c_str(), "P %lf %lf", &azimuth, &elevation);
        return std::string("RPRT 0\n");
    }
    if (line == "S")
        return std::string("RPRT 0\n");
    // Commands not handled above get a negative code, in contrast to the 0 that reports success.
    return std::string("RPRT -4\n");
}
