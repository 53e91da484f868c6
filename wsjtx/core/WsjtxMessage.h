#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

// WSJT-X's UDP messages (also spoken by JTDX and MSHV), read without I/O.
// A datagram is big-endian in Qt's data-stream layout: the magic number,
// the schema number, the message type, the sender's id, then the type's
// fields. Strings are a 32-bit length and UTF-8 bytes; a length of
// 0xffffffff is a null string. Fields a newer schema appends are skipped;
// every length is checked against the datagram's end.

inline constexpr std::uint32_t WsjtxMagic = 0xadbccbda;
// The schema written in the messages Quelmar sends (Qt 5.4's data stream).
inline constexpr std::uint32_t WsjtxSchema = 3;
// A quint32 field that does not apply (the T/R period of some modes).
inline constexpr std::uint32_t WsjtxNotApplicable = 0xffffffff;

enum class WsjtxType : std::uint32_t {
    Heartbeat = 0,
    Status = 1,
    Decode = 2,
    Clear = 3,
    Reply = 4,
    QsoLogged = 5,
    Close = 6,
    Replay = 7,
};

struct WsjtxHeartbeat {
    std::optional<std::uint32_t> MaxSchema; ///< absent from senders older than schema 3
    std::optional<std::string> Version;
    std::optional<std::string> Revision;
};

// A Status message. Senders with fewer trailing fields (JTDX, MSHV, older
// WSJT-X) end early: every field past the end is empty ("unknown"). A
// string field that is present but null is empty as well.
struct WsjtxStatus {
    std::optional<std::uint64_t> DialFrequencyHz;
    std::optional<std::string> Mode;
    std::optional<std::string> DxCall;
    std::optional<std::string> Report;
    std::optional<std::string> TxMode;
    std::optional<bool> TxEnabled;
    std::optional<bool> Transmitting;
    std::optional<bool> Decoding;
    std::optional<std::uint32_t> RxDf;
    std::optional<std::uint32_t> TxDf;
    std::optional<std::string> DeCall;
    std::optional<std::string> DeGrid;
    std::optional<std::string> DxGrid;
    std::optional<bool> TxWatchdog;
    std::optional<std::string> SubMode;
    std::optional<bool> FastMode;
    std::optional<std::uint8_t> SpecialOperation;
    std::optional<std::uint32_t> FrequencyTolerance; ///< WsjtxNotApplicable when it does not apply
    std::optional<std::uint32_t> TrPeriodSeconds;    ///< WsjtxNotApplicable when it does not apply
    std::optional<std::string> ConfigurationName;
};

struct WsjtxClose {};

// A message of a type Quelmar does not read: its number only.
struct WsjtxOther {
    std::uint32_t Type = 0;
};

struct WsjtxMessage {
    std::uint32_t Schema = 0;
    std::string Id; ///< the sender's unique key (empty when null)
    std::variant<WsjtxHeartbeat, WsjtxStatus, WsjtxClose, WsjtxOther> Body;
};

// The datagram's message, or why it cannot be read ("not a WSJT-X message",
// "Status cut short in DX call"), in error.
std::optional<WsjtxMessage> ParseWsjtxDatagram(std::span<const std::uint8_t> datagram, std::string& error);

// The Replay message to the sender with this id: it answers with its old
// decodes and then a Status, so a late start learns the state at once.
std::vector<std::uint8_t> BuildWsjtxReplay(const std::string& id);

// The message type's name ("Heartbeat", "Status", "type 12").
std::string WsjtxTypeName(std::uint32_t type);
