// The maker's web address: the link button opens it, its caption and the
// help text name it.
#pragma once

namespace gridlet::app {

inline constexpr char MakerAddress[] = "https://gridlet.example.org";
// The same address written as a host name.
inline constexpr const char* MakerHost = MakerAddress + sizeof("https://") - 1;

}  // namespace gridlet::app
