/*
 * Runs the listen command as a child process and checks what it prints, what it sends back and the
 * status it ends with. In each test the port from FreeUdpPort goes both into the command's address
 * and to the side that sends or competes for it. The first listener must report that it is
 * listening before anything else happens, because UDP keeps nothing for a socket that is not yet
 * bound. Listeners that got their port run until a signal ends them, with status 0 expected; one
 * refused its port must end by itself.
 */
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "../cli/CliRun.h"
#include "CliProcess.h"
#include "../wsjtx/WsjtxDatagram.h"
#include "../wsjtx/WsjtxSender.h"
#include "wsjtx/core/WsjtxMessage.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A stand-in WSJT-X sends each message type, and datagrams that cannot be
// read; listen prints a line for each, answers the Heartbeat with a Replay
// and ends on SIGINT with status 0.
TEST(ListenCommandTest, PrintsEachMessageAndGoesOnAfterBadOnes)
{
    CliSandbox sandbox;
    const std::uint16_t port = FreeUdpPort();
    CliProcess listen(sandbox, {"listen", "--wsjtx", "127.0.0.1:" + std::to_string(port)});
    ASSERT_TRUE(listen.Started());
    ASSERT_TRUE(listen.WaitFor(true, "listening for WSJT-X", 5s)) << listen.Err();

    WsjtxSender wsjtx;
    // Only three fields change here; the DX call and grid keep their defaults, so they read the
    // same in the expected lines of both this case and the plain status. The period of 60 prints
    // as "60 s", where the default prints as "n/a".
    StatusFields tx;
    tx.Transmitting = true;
    tx.Mode = "Q65";
    tx.TrPeriod = 60;
    // An absent string and an empty one are different values in the message, yet both must print
    // as "none".
    StatusFields nulls;
    nulls.DxCall = std::nullopt;
    nulls.DxGrid = "";
    // The expected text is a fragment: most start at the Z that closes the time stamp, so the
    // changing time stays out of the comparison. The garbage line stops before the sender's port,
    // which is not known beforehand.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* line;
    };
    const Case cases[] = {
        {"heartbeat", HeartbeatDatagram().Bytes(), "Z  Heartbeat  id WSJT-X  schema 3  version 2.6.1\n"},
        {"status", StatusDatagram().Bytes(),
         "Z  Status  id WSJT-X  mode JT65  DX call DL7APA  DX grid JO62  transmitting no  T/R period n/a\n"},
        {"status transmitting", StatusDatagram(tx).Bytes(),
         "Z  Status  id WSJT-X  mode Q65  DX call DL7APA  DX grid JO62  transmitting yes  T/R period 60 s\n"},
        {"status null and empty", StatusDatagram(nulls).Bytes(),
         "Z  Status  id WSJT-X  mode JT65  DX call none  DX grid none  transmitting no  T/R period n/a\n"},
        {"garbage", {'h', 'e', 'l', 'l', 'o'}, "Z  unreadable datagram of 5 bytes from 127.0.0.1:"},
        {"cut short", WsjtxDatagram(1).U64(1).Length(40).Bytes(), "Status cut short in mode\n"},
        {"decode", WsjtxDatagram(2, "JTDX").Bool(true).Bytes(), "Z  Decode  id JTDX\n"},
        {"close", WsjtxDatagram(6).Bytes(), "Z  Close  id WSJT-X\n"},
    };
    // Each line is awaited before the next datagram goes out. No expected text occurs in another
    // case's line, so an earlier line cannot satisfy a later wait, and a listener that stopped at
    // the garbage would fail at the case after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(wsjtx.Send(c.bytes, port));
        EXPECT_TRUE(listen.WaitFor(false, c.line, 5s)) << listen.Out();
        if (std::string(c.name) == "heartbeat") {
            // The Replay must come back to the socket that sent the Heartbeat, carrying the same
            // id.
            const auto replay = wsjtx.Receive(5s);
            ASSERT_TRUE(replay) << "no Replay";
            EXPECT_EQ(*replay, BuildWsjtxReplay("WSJT-X"));
        }
    }
    // One line per datagram, each with the UTC time first.
    const std::string out = listen.Out();
    // Eight cases must give eight newlines, which also catches a datagram reported twice.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), static_cast<long>(std::size(cases))) << out;
    EXPECT_EQ(out.substr(0, 2), "20");
    EXPECT_EQ(listen.Stop(SIGINT), 0) << listen.Err();
}

// A port another program holds: the message says so and how to share it.
TEST(ListenCommandTest, TakenPortIsToldWithTheWayOut)
{
    CliSandbox sandbox;
    const std::uint16_t port = FreeUdpPort();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    CliProcess first(sandbox, {"listen", "--wsjtx", address});
    ASSERT_TRUE(first.WaitFor(true, "listening for WSJT-X", 5s)) << first.Err();

    CliSandbox other;
    CliProcess second(other, {"listen", "--wsjtx", address});
    // No signal is sent here: the second run must give up by itself, while the first keeps the
    // port and still ends normally below.
    EXPECT_EQ(second.Wait(), 1);
    const std::string err = second.Err();
    EXPECT_NE(err.find("port " + std::to_string(port) + " on 127.0.0.1 is taken by another program"), std::string::npos)
        << err;
    EXPECT_NE(err.find("multicast group"), std::string::npos) << err;
    EXPECT_EQ(first.Stop(SIGTERM), 0);
}

// A multicast group is shared: two listeners joined on loopback both get
// every message.
TEST(ListenCommandTest, MulticastGroupIsShared)
{
    CliSandbox a;
    CliSandbox b;
    const std::uint16_t port = FreeUdpPort();
    const std::string group = "239.255.73.1:" + std::to_string(port);
    CliProcess first(a, {"listen", "--wsjtx", group});
    CliProcess second(b, {"listen", "--wsjtx", group, "--interface", "lo"});
    // Both must have joined before the single datagram is sent, since a late member would never
    // see it.
    ASSERT_TRUE(first.WaitFor(true, "listening for WSJT-X", 5s)) << first.Err();
    ASSERT_TRUE(second.WaitFor(true, "listening for WSJT-X", 5s)) << second.Err();

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Sends the datagram out through loopback instead of the interface the routing table would
    // pick, so that it reaches the interface the second listener names.
    in_addr loopback{htonl(INADDR_LOOPBACK)};
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
    const std::vector<std::uint8_t> bytes = WsjtxDatagram(6, "group").Bytes();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "239.255.73.1", &to.sin_addr);
    ASSERT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    EXPECT_TRUE(first.WaitFor(false, "Close  id group", 5s)) << first.Out() << first.Err();
    EXPECT_TRUE(second.WaitFor(false, "Close  id group", 5s)) << second.Out() << second.Err();
    EXPECT_EQ(first.Stop(SIGINT), 0);
    EXPECT_EQ(second.Stop(SIGINT), 0);
}

} // namespace
