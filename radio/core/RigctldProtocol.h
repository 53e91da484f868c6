#pragma once

#include "radio/core/DopplerPlan.h"

#include <optional>
#include <string>
#include <string_view>

// The text protocol of the rig daemon (default port 4532), without I/O, as
// far as Doppler tuning needs it. One command at a time, each reply ended by
// '\n':
//   F hz, I hz, S 1 VFOB, V VFOA -> "RPRT 0" or "RPRT -n"
//   f, i                         -> the frequency in Hz ("1296000000", some
//                                   versions with decimals), or "RPRT -n"
//   s                            -> "0"/"1" and the transmit VFO, or "RPRT -n"
//   t                            -> "0" receiving, "1" to "3" transmitting, or "RPRT -n"
//   \chk_vfo                     -> "0"/"1" (4.5) or "CHKVFO 0"/"CHKVFO 1" (older)
// A daemon started with --vfo ("VFO mode") wants a VFO as the first argument
// of every command but \chk_vfo: "f currVFO", "F currVFO 1296000000".

inline constexpr int DefaultRigctldPort = 4532;

enum class RigCommandKind {
    CheckVfo,          ///< "\chk_vfo": whether the daemon is in VFO mode
    GetFrequency,      ///< "f"
    SetFrequency,      ///< "F hz"
    GetSplitFrequency, ///< "i"
    SetSplitFrequency, ///< "I hz"
    GetSplit,          ///< "s"
    SetSplit,          ///< "S 1 VFOB" (split on, transmitting on VFO B)
    SetVfo,            ///< "V VFOA"
    GetPtt,            ///< "t"
};

struct RigCommand {
    RigCommandKind Kind = RigCommandKind::GetFrequency;
    Hertz Frequency = 0;  ///< for SetFrequency and SetSplitFrequency, Hz
    bool VfoMode = false; ///< the daemon wants the VFO argument
};

enum class RigReplyKind {
    Status,  ///< "RPRT n": Code holds n
    Value,   ///< a number: a frequency (Hz), the PTT or the VFO mode (0 or 1)
    Split,   ///< the answer to "s": Value 0 or 1, Text the transmit VFO
    Garbage, ///< bytes that are no reply to the command in flight; Text holds them
};

struct RigReply {
    RigReplyKind Kind = RigReplyKind::Status;
    int Code = 0;        ///< for Status: 0 success, negative an error
    std::int64_t Value = 0; ///< for Value and Split
    std::string Text;    ///< for Split: the transmit VFO; for Garbage: the offending line
};

// "F 1296000000\n", "S currVFO 1 VFOB\n" and so on.
std::string EncodeRigCommand(const RigCommand& command);
// The command as the messages name it: the encoded text without the newline.
std::string RigCommandText(const RigCommand& command);
// The meaning of a status code: "function not available" for -11.
std::string RigStatusMeaning(int code);

// Collects the bytes of one reply, as ReplyAssembler does for the rotator.
class RigReplyAssembler {
public:
    void Start(RigCommandKind command);
    std::optional<RigReply> Feed(std::string_view bytes);
    void Reset();

private:
    std::optional<RigReply> TryComplete();

    RigCommandKind command_ = RigCommandKind::GetFrequency;
    std::string buffer_;
};
