/*
 * Decodes WSJT-X datagrams into typed messages and encodes the Replay request. ParseWsjtxDatagram
 * reads the header through a Reader and passes the same Reader on to the function for the message
 * type, so position and error carry over and fields must be read in wire order. A datagram that
 * ends between fields leaves the remaining ones empty, whereas one that ends inside a field sets
 * an error that stops further reading. The parser checks for that error after the header and again
 * after the body.
 */
#include "wsjtx/core/WsjtxMessage.h"

namespace {

// Reads the data-stream fields in order. A field may be absent only as a
// whole, at the datagram's end; one cut in the middle is an error.
class Reader {
public:
    // The Reader only views the bytes, so the datagram must outlive it.
    explicit Reader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
    {
    }

    bool AtEnd() const { return at_ == bytes_.size(); }
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

    std::optional<std::uint64_t> Unsigned(std::size_t size, const char* field)
    {
        // After a failure each read returns nothing and the position stays put, so the first error
        // is the one reported. At the end of the data the result is also nothing, but without an
        // error: the field is absent.
        if (Failed() || AtEnd())
            return std::nullopt;
        // Subtracting from the size cannot wrap, as the position never passes the end; adding an
        // untrusted length to the position could.
        if (bytes_.size() - at_ < size) {
            Fail(field);
            return std::nullopt;
        }
        std::uint64_t value = 0;
        // The first byte is the most significant: 01 02 becomes 1 × 256 + 2 = 258.
        for (std::size_t i = 0; i < size; ++i)
            value = value << 8 | bytes_[at_ + i];
        at_ += size;
        return value;
    }

    std::optional<std::uint32_t> U32(const char* field)
    {
        const std::optional<std::uint64_t> value = Unsigned(4, field);
        return value ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value)) : std::nullopt;
    }
    std::optional<std::uint8_t> U8(const char* field)
    {
        const std::optional<std::uint64_t> value = Unsigned(1, field);
        return value ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*value)) : std::nullopt;
    }
    std::optional<bool> Bool(const char* field)
    {
        const std::optional<std::uint8_t> value = U8(field);
        return value ? std::optional<bool>(*value != 0) : std::nullopt;
    }

    // A null string reads as an empty one.
    std::optional<std::string> Utf8(const char* field)
    {
        const std::optional<std::uint32_t> length = U32(field);
        if (!length)
            return std::nullopt;
        // Must come before the bounds check, which a length of 0xffffffff would fail. The result
        // is an empty string, not nothing, so a null field stays distinct from an absent one.
        if (*length == WsjtxNotApplicable)
            return std::string();
        if (bytes_.size() - at_ < *length) {
            Fail(field);
            return std::nullopt;
        }
        // The text is copied, so the message does not depend on the datagram's buffer afterwards.
        std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), *length);
        at_ += *length;
        return text;
    }

private:
    void Fail(const char* field) { error_ = std::string("cut short in ") + field; }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    std::string error_;
};

WsjtxHeartbeat ReadHeartbeat(Reader& reader)
{
    WsjtxHeartbeat heartbeat;
    heartbeat.MaxSchema = reader.U32("maximum schema");
    heartbeat.Version = reader.Utf8("version");
    heartbeat.Revision = reader.Utf8("revision");
    return heartbeat;
}

WsjtxStatus ReadStatus(Reader& reader)
{
    // The order of these statements is the wire format: nothing in the datagram names a field, so
    // moving or dropping one shifts the meaning of all that follow. An early end needs no test
    // here, since the remaining reads simply return nothing.
    WsjtxStatus status;
    status.DialFrequencyHz = reader.Unsigned(8, "dial frequency");
    status.Mode = reader.Utf8("mode");
    status.DxCall = reader.Utf8("DX call");
    status.Report = reader.Utf8("report");
    status.TxMode = reader.Utf8("Tx mode");
    status.TxEnabled = reader.Bool("Tx enabled");
    status.Transmitting = reader.Bool("transmitting");
    status.Decoding = reader.Bool("decoding");
    status.RxDf = reader.U32("Rx DF");
    status.TxDf = reader.U32("Tx DF");
    status.DeCall = reader.Utf8("DE call");
    status.DeGrid = reader.Utf8("DE grid");
    status.DxGrid = reader.Utf8("DX grid");
    status.TxWatchdog = reader.Bool("Tx watchdog");
    status.SubMode = reader.Utf8("sub-mode");
    status.FastMode = reader.Bool("fast mode");
    status.SpecialOperation = reader.U8("special operation mode");
    status.FrequencyTolerance = reader.U32("frequency tolerance");
    status.TrPeriodSeconds = reader.U32("T/R period");
    status.ConfigurationName = reader.Utf8("configuration name");
    return status;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Writes the high byte first, the order Unsigned reads: 3 becomes 00 00 00 03.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

std::optional<WsjtxMessage> ParseWsjtxDatagram(std::span<const std::uint8_t> datagram, std::string& error)
{
    Reader reader(datagram);
    const std::optional<std::uint32_t> magic = reader.U32("magic number");
    // A datagram shorter than four bytes ends here too, with the same text as a wrong number.
    if (!magic || *magic != WsjtxMagic) {
        error = "not a WSJT-X message (no magic number)";
        return std::nullopt;
    }
    WsjtxMessage message;
    const std::optional<std::uint32_t> schema = reader.U32("schema");
    const std::optional<std::uint32_t> type = reader.U32("message type");
    const std::optional<std::string> id = reader.Utf8("id");
    // A null id passes as an empty string; only an absent or cut one is refused. Without a reader
    // error, the datagram ended exactly between two header fields.
    if (!schema || !type || !id) {
        error = "WSJT-X message " + (reader.Failed() ? reader.Error() : std::string("ends before its id"));
        return std::nullopt;
    }
    message.Schema = *schema;
    message.Id = *id;
    // The enumeration has a fixed underlying type, so casting any 32-bit number is well defined.
    // Unknown numbers and the named types without a case here, such as Decode, both go to the
    // default with their number kept.
    switch (static_cast<WsjtxType>(*type)) {
    case WsjtxType::Heartbeat: message.Body = ReadHeartbeat(reader); break;
    case WsjtxType::Status: message.Body = ReadStatus(reader); break;
    case WsjtxType::Close: message.Body = WsjtxClose{}; break;
    default: message.Body = WsjtxOther{*type}; break;
    }
    // A body cut inside a field is dropped whole, so no caller sees a half-read Status. On success
    // the caller's error string is left untouched.
    if (reader.Failed()) {
        error = WsjtxTypeName(*type) + " " + reader.Error();
        return std::nullopt;
    }
    return message;
}

std::vector<std::uint8_t> BuildWsjtxReplay(const std::string& id)
{
    std::vector<std::uint8_t> out;
    PutU32(out, WsjtxMagic);
    PutU32(out, WsjtxSchema);
    PutU32(out, static_cast<std::uint32_t>(WsjtxType::Replay));
    // The length counts bytes, not characters. A six-byte id makes a datagram of 4 × 4 + 6 = 22
    // bytes.
    PutU32(out, static_cast<std::uint32_t>(id.size()));
    out.insert(out.end(), id.begin(), id.end());
    return out;
}

std::string WsjtxTypeName(std::uint32_t type)
{
    // There is no default label, so a compiler can warn about an enumerator added without a name;
    // other numbers leave the switch and are printed below.
    switch (static_cast<WsjtxType>(type)) {
    case WsjtxType::Heartbeat: return "Heartbeat";
    case WsjtxType::Status: return "Status";
    case WsjtxType::Decode: return "Decode";
    case WsjtxType::Clear: return "Clear";
    case WsjtxType::Reply: return "Reply";
    case WsjtxType::QsoLogged: return "QSO Logged";
    case WsjtxType::Close: return "Close";
    case WsjtxType::Replay: return "Replay";
    }
    return "type " + std::to_string(type);
}
