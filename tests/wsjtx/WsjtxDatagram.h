#pragma once

// Writes WSJT-X datagrams for the tests, field by field, and keeps where
// each field ends (the places a datagram may end early and still be read).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class WsjtxDatagram {
public:
    // The header: magic, schema, type and the id.
    WsjtxDatagram(std::uint32_t type, std::optional<std::string> id = "WSJT-X", std::uint32_t schema = 3,
                  std::uint32_t magic = 0xadbccbda)
    {
        U32(magic);
        U32(schema);
        U32(type);
        Utf8(id);
        headerEnd_ = bytes_.size();
    }

    WsjtxDatagram& U32(std::uint32_t value) { return Put(value, 4); }
    WsjtxDatagram& U64(std::uint64_t value) { return Put(value, 8); }
    WsjtxDatagram& U8(std::uint8_t value) { return Put(value, 1); }
    WsjtxDatagram& Bool(bool value) { return Put(value ? 1 : 0, 1); }
    // Nothing: a null string (length 0xffffffff).
    WsjtxDatagram& Utf8(const std::optional<std::string>& text)
    {
        if (!text)
            return Put(0xffffffff, 4);
        PutRaw(static_cast<std::uint32_t>(text->size()), 4);
        bytes_.insert(bytes_.end(), text->begin(), text->end());
        ends_.push_back(bytes_.size());
        return *this;
    }
    // A string length with fewer bytes behind it than it says.
    WsjtxDatagram& Length(std::uint32_t length) { return Put(length, 4); }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::string Text() const { return std::string(bytes_.begin(), bytes_.end()); }
    std::size_t HeaderEnd() const { return headerEnd_; }
    // Whether a datagram cut to `size` bytes ends where a field ends.
    bool EndsField(std::size_t size) const
    {
        for (std::size_t end : ends_)
            if (end == size)
                return true;
        return false;
    }

private:
    WsjtxDatagram& Put(std::uint64_t value, int size)
    {
        PutRaw(value, size);
        ends_.push_back(bytes_.size());
        return *this;
    }
    void PutRaw(std::uint64_t value, int size)
    {
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
            bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
    }

    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> ends_;
    std::size_t headerEnd_ = 0;
};

struct StatusFields {
    std::string Mode = "JT65";
    std::optional<std::string> DxCall = "DL7APA";
    std::optional<std::string> DxGrid = "JO62";
    bool TxEnabled = false;
    bool Transmitting = false;
    std::uint32_t TrPeriod = 0xffffffff;
};

// A Status as WSJT-X 2.6 sends it (through the configuration name).
inline WsjtxDatagram StatusDatagram(const StatusFields& f = {}, const std::string& id = "WSJT-X")
{
    WsjtxDatagram d(1, id);
    d.U64(144'120'000).Utf8(f.Mode).Utf8(f.DxCall).Utf8("-21").Utf8(f.Mode).Bool(f.TxEnabled).Bool(f.Transmitting);
    d.Bool(false).U32(1200).U32(1500).Utf8("PA3ABC").Utf8("JO32kt").Utf8(f.DxGrid).Bool(false).Utf8("B");
    d.Bool(false).U8(0).U32(0xffffffff).U32(f.TrPeriod).Utf8("EME");
    return d;
}

inline WsjtxDatagram HeartbeatDatagram(const std::string& id = "WSJT-X")
{
    WsjtxDatagram d(0, id);
    d.U32(3).Utf8("2.6.1").Utf8("abc123");
    return d;
}
