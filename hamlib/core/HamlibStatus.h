#pragma once

#include <string>
#include <string_view>

// The meaning of a status code of one of Hamlib's daemons ("RPRT n", n 0 or
// the negative error number), with `device` ("rotator", "rig") in the texts
// that name it: "invalid parameter" for -1, "command rejected by the rig"
// for -9, "function not available" for -11; "success" for 0.
std::string HamlibStatusMeaning(int code, std::string_view device);
