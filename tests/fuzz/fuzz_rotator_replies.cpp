// Feeds arbitrary bytes as the rotator daemon's replies into the tracker, the
// way a session does: each command the tracker asks for is started in the
// reply assembler, the bytes arrive in chunks of the input's choosing, the
// reply goes to the tracker, and the next tick takes a Moon position read
// from the input (any double, NaN and infinities included). A move must
// never be sent unless the limits read are usable, must lie within them, and
// its text must carry the number computed.
#include "tracking/core/RotctldProtocol.h"
#include "tracking/core/Tracker.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// The input, taken from the front.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : bytes_(reinterpret_cast<const char*>(data), size)
    {
    }

    bool Empty() const { return bytes_.empty(); }
    std::uint8_t Byte()
    {
        if (bytes_.empty())
            return 0;
        const auto byte = static_cast<std::uint8_t>(bytes_.front());
        bytes_.remove_prefix(1);
        return byte;
    }
    std::string_view Take(std::size_t count)
    {
        const std::string_view taken = bytes_.substr(0, count);
        bytes_.remove_prefix(taken.size());
        return taken;
    }
    double Real()
    {
        double value = 0;
        const std::string_view taken = Take(sizeof value);
        std::memcpy(&value, taken.data(), taken.size());
        return value;
    }

private:
    std::string_view bytes_;
};

// A command as it would go out, checked against the tracker's limits.
void CheckCommand(const RotatorCommand& command, const Tracker& tracker)
{
    const std::string text = CommandText(command);
    if (command.Kind != CommandKind::SetPosition)
        return;
    Check(tracker.Limits().has_value());
    Check(!tracker.LimitsUnusable());
    const RotatorLimits limits = *tracker.Limits();
    Check(!LimitsProblem(limits).has_value());
    const AzEl& target = command.Target;
    Check(std::isfinite(target.Azimuth) && std::isfinite(target.Elevation));
    Check(target.Azimuth >= limits.MinAzimuth - 1e-9 && target.Azimuth <= limits.MaxAzimuth + 1e-9);
    if (limits.AzimuthOnly)
        Check(target.Elevation == 0);
    else
        Check(target.Elevation >= limits.MinElevation && target.Elevation <= limits.MaxElevation);

    // "P az el": both numbers read back to the target within the rounding.
    Check(text.size() < 40);
    Check(text.rfind("P ", 0) == 0);
    const std::size_t space = text.find(' ', 2);
    Check(space != std::string::npos);
    const std::optional<double> azimuth = ParseProtocolNumber(std::string_view(text).substr(2, space - 2));
    const std::optional<double> elevation = ParseProtocolNumber(std::string_view(text).substr(space + 1));
    Check(azimuth && elevation);
    Check(std::fabs(*azimuth - target.Azimuth) <= 0.005 + 1e-9);
    Check(std::fabs(*elevation - target.Elevation) <= 0.005 + 1e-9);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    TrackerSettings settings;
    settings.DeadbandDeg = input.Byte() / 64.0;
    settings.MinElevationDeg = static_cast<double>(input.Byte() % 181) - 90;
    if (input.Byte() % 2 == 1)
        settings.Park = AzEl{static_cast<double>(input.Byte()) * 2 - 180, static_cast<double>(input.Byte() % 91)};
    Tracker tracker(settings);
    ReplyAssembler assembler;
    std::optional<RotatorCommand> command = tracker.Connected();
    double now = 0;

    for (int step = 0; step < 200 && !input.Empty(); ++step) {
        if (!command) {
            // A tick with a Moon from the input, else a reading of the position.
            now += 1 + input.Byte();
            const AzEl moon{input.Real(), input.Real()};
            command = tracker.Tick(now, moon);
            if (!command)
                command = tracker.Poll(now);
            if (!command)
                continue;
        }
        CheckCommand(*command, tracker);
        for (const RotatorCommand& exit : tracker.ExitCommands(true))
            CheckCommand(exit, tracker);

        assembler.Start(command->Kind);
        std::optional<RotatorReply> reply;
        while (!reply && !input.Empty())
            reply = assembler.Feed(input.Take(1 + input.Byte() % 64));
        if (!reply)
            break;
        command = tracker.Reply(*reply, now);
        for (const TrackerEvent& event : tracker.TakeEvents()) {
            Check(!event.Message.empty());
            if (event.Kind == TrackerEventKind::ProtocolError) {
                // As the session does: a new connection.
                assembler.Reset();
                tracker.Disconnected();
                command = tracker.Connected();
            }
        }
    }
    return 0;
}
